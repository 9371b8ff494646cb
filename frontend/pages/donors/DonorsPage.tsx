// The donor directory with each donor's giving in the topbar's year, and the
// form that registers a donor.
import type { DonorForm } from "../../ground/constants";
import { formatMoney } from "../../ground/money";
import { inYear } from "../../ground/navigation";
import type { Donation, Donor, Language } from "../../ground/types";
import { DataTable, ErrorLine, Field, PanelHeader, SelectField, formSubmit, type DataColumn } from "../../kit";
import { ReadOnlyPanel } from "../donations/ReadOnlyPanel";
import { statusText } from "../../kit/catalog";
import { fundsLabels } from "../funds/labels";
import { donorsLabels } from "./labels";

export interface DonorsPageProps {
  language: Language;
  donorError: string;
  donors: readonly Donor[];
  donations: readonly Donation[];
  selectedYear: number;
  newDonor: DonorForm;
  onDonorChange: (form: DonorForm) => void;
  onSubmit: () => void;
  onNavigate: (section: string) => void;
  canEdit: boolean;
}

/** The cents each donor gave in the year, by donor id. */
export function yearTotals(donations: readonly Donation[], year: number): Map<number | null, number> {
  const totals = new Map<number | null, number>();
  const dated = inYear(year);
  for (const donation of donations) {
    if (dated(donation)) totals.set(donation.donorId, (totals.get(donation.donorId) ?? 0) + donation.amountCents);
  }
  return totals;
}

export function donorLanguageText(preferred: string, language: Language): string {
  if (language !== "Spanish") return preferred;
  return preferred === "Spanish" ? donorsLabels.Spanish.spanish : donorsLabels.Spanish.english;
}

export function DonorsPage(props: DonorsPageProps) {
  const { language, donors, newDonor, canEdit } = props;
  const labels = donorsLabels[language];
  const totals = yearTotals(props.donations, props.selectedYear);
  const columns: DataColumn<Donor>[] = [
    { header: labels.name, cell: (donor) => donor.name },
    { header: labels.email, cell: (donor) => donor.email },
    { header: labels.phone, nowrap: true, cell: (donor) => donor.phone },
    { header: labels.language, cell: (donor) => donorLanguageText(donor.preferredLanguage, language) },
    {
      header: labels.yearTotal.replace("{year}", String(props.selectedYear)),
      // Money, though its header ("2026 Total") is not among the shared table's money words.
      amount: true,
      cell: (donor) => formatMoney(totals.get(donor.id) ?? 0),
    },
    { header: labels.status, cell: (donor) => statusText(donor.status, language, fundsLabels[language]) },
  ];
  const submit = formSubmit(props.onSubmit);
  const change = (field: keyof DonorForm) => (value: string) => props.onDonorChange({ ...newDonor, [field]: value });

  return (
    <div className="content-grid donations-layout">
      <section className="panel page-panel">
        <PanelHeader eyebrow={labels.peopleAndFamilies} title={labels.donorDirectory} />
        <DataTable
          columns={columns}
          rows={donors}
          rowKey={(donor, index) => donor.id ?? `row-${index}`}
          emptyMessage={labels.noDonorsSavedYet}
          language={language}
        />
        <div className="panel-footer-actions">
          <button type="button" onClick={() => props.onNavigate("Donations")}>
            {labels.recordDonation}
          </button>
          <button type="button" onClick={() => props.onNavigate("Annual Statements")}>
            {labels.generateAnnualStatement}
          </button>
        </div>
      </section>
      {canEdit ? (
        <section className="panel form-panel">
          <PanelHeader eyebrow={labels.directory} title={labels.newDonor} />
          {/* The e-mail field keeps the web view's own check of a malformed address. */}
          <form className="stacked-form" onSubmit={submit}>
            <Field
              label={labels.nameRequired}
              name="donorName"
              value={newDonor.name}
              onChange={change("name")}
              required
              errorId={props.donorError ? "donor-error" : undefined}
            />
            <Field label={labels.email} type="email" name="donorEmail" value={newDonor.email} onChange={change("email")} />
            <Field label={labels.phone} name="donorPhone" value={newDonor.phone} onChange={change("phone")} />
            <SelectField
              label={labels.preferredLanguage}
              name="donorLanguage"
              value={newDonor.preferredLanguage}
              onChange={change("preferredLanguage")}
              options={[
                { value: "English", label: labels.english },
                { value: "Spanish", label: labels.spanish },
              ]}
            />
            <ErrorLine id="donor-error" text={props.donorError} />
            <button type="submit" className="primary full-width">
              {labels.saveDonor}
            </button>
          </form>
        </section>
      ) : (
        <ReadOnlyPanel language={language} note={labels.viewerNote} />
      )}
    </div>
  );
}
