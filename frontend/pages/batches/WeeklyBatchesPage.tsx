// The weekly donation batches with their registered and counted totals, and
// the form that opens a new batch.
import type { WeeklyBatchForm } from "../../ground/constants";
import { formatDisplayDate, invalidDateMessage, parseDisplayDate } from "../../ground/dates";
import { formatMoney } from "../../ground/money";
import type { Language, WeeklyBatch } from "../../ground/types";
import { DataTable, DateInput, ErrorLine, Field, PanelHeader, formSubmit, type DataColumn } from "../../kit";
import { ReadOnlyPanel } from "../donations/ReadOnlyPanel";
import { statusLabel } from "./derive";
import { weeklyBatchesLabels } from "./labels";

export interface WeeklyBatchesPageProps {
  language: Language;
  dateFormat: string;
  weeklyBatchError: string;
  weeklyBatches: readonly WeeklyBatch[];
  newWeeklyBatch: WeeklyBatchForm;
  onWeeklyBatchChange: (form: WeeklyBatchForm) => void;
  onSubmit: () => void;
  onCloseBatch: (batch: WeeklyBatch) => void;
  onReopenBatch: (batch: WeeklyBatch) => void;
  canEdit: boolean;
}

/** The counted total and difference are shown only while the batch is closed. */
export function closedAmount(batch: WeeklyBatch, cents: number | null): string {
  return batch.status === "closed" ? formatMoney(cents ?? 0) : "—";
}

export function WeeklyBatchesPage(props: WeeklyBatchesPageProps) {
  const { language, dateFormat, newWeeklyBatch: form, canEdit } = props;
  const labels = weeklyBatchesLabels[language];
  const shownDate = (date: string) => formatDisplayDate(date, dateFormat, language);
  const columns: DataColumn<WeeklyBatch>[] = [
    { header: labels.title, cell: (batch) => batch.title },
    { header: labels.weekStart, cell: (batch) => shownDate(batch.weekStartDate) },
    { header: labels.weekEnd, cell: (batch) => shownDate(batch.weekEndDate) },
    { header: labels.depositDate, cell: (batch) => (batch.depositDate === "" ? "-" : shownDate(batch.depositDate)) },
    { header: labels.status, cell: (batch) => statusLabel(batch.status, language) },
    { header: labels.registeredTotal, amount: true, cell: (batch) => formatMoney(batch.totalCents) },
    { header: labels.countedTotal, amount: true, cell: (batch) => closedAmount(batch, batch.countedTotalCents) },
    { header: labels.difference, amount: true, cell: (batch) => closedAmount(batch, batch.differenceCents) },
    {
      header: labels.action,
      cell: (batch) =>
        !canEdit ? (
          labels.readOnly
        ) : (
          <div className="row-actions">
            {batch.status === "closed" ? (
              <button type="button" className="compact-button" onClick={() => props.onReopenBatch(batch)}>
                {labels.reopen}
              </button>
            ) : (
              <button type="button" className="primary compact-button" onClick={() => props.onCloseBatch(batch)}>
                {labels.close}
              </button>
            )}
          </div>
        ),
    },
  ];
  const submit = formSubmit(props.onSubmit);
  const change = (field: keyof WeeklyBatchForm) => (value: string) =>
    props.onWeeklyBatchChange({ ...form, [field]: value });
  // A date message speaks of the first date that does not read (a blank deposit date is allowed).
  const dateFault =
    props.weeklyBatchError === invalidDateMessage(dateFormat, language)
      ? (["weekStartDate", "weekEndDate", "depositDate"] as const).find(
          (field) =>
            !(field === "depositDate" && form[field].trim() === "") && parseDisplayDate(form[field], dateFormat, language) === null,
        )
      : undefined;
  const dateField = (field: "weekStartDate" | "weekEndDate" | "depositDate", label: string, required = false) => (
    <DateInput
      label={label}
      name={field}
      required={required}
      errorId={dateFault === field ? "weekly-batch-error" : undefined}
      dateFormat={dateFormat}
      language={language}
      value={form[field]}
      onChange={change(field)}
    />
  );

  return (
    <div className="content-grid donations-layout">
      <section className="panel page-panel">
        <PanelHeader eyebrow={labels.weeklyGiving} title={labels.donationBatches} />
        <ErrorLine id="weekly-batch-error" text={props.weeklyBatchError} />
        <DataTable
          columns={columns}
          rows={props.weeklyBatches}
          rowKey={(batch, index) => batch.id ?? `row-${index}`}
          emptyMessage={labels.noWeeklyBatchesSavedYet}
          language={language}
          tableClassName="batches-table"
        />
      </section>
      {canEdit ? (
        <section className="panel form-panel">
          <PanelHeader eyebrow={labels.weeklyRegister} title={labels.newWeeklyBatch} />
          <form className="stacked-form" onSubmit={submit} noValidate>
            <Field
              label={labels.title}
              name="batchTitle"
              placeholder={labels.weekTitlePlaceholder}
              value={form.title}
              onChange={change("title")}
            />
            {dateField("weekStartDate", `${labels.weekStart} *`, true)}
            {dateField("weekEndDate", `${labels.weekEnd} *`, true)}
            {dateField("depositDate", labels.depositDate)}
            <Field label={labels.notes} name="batchNotes" value={form.notes} onChange={change("notes")} />
            <button type="submit" className="primary full-width">
              {labels.saveWeeklyBatch}
            </button>
          </form>
        </section>
      ) : (
        <ReadOnlyPanel language={language} note={labels.viewerNote} />
      )}
    </div>
  );
}
