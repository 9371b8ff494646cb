// The Annual Statements page: the filters, the generation and one giving
// letter per donor on the church's letterhead. The page's own texts follow
// the interface language; the letters follow the letter language of the
// filter, read at every drawing, so changing it re-renders the letters shown.
import { formatDisplayDate } from "../../ground/dates";
import { logoImageUrl } from "../../ground/logo";
import { formatMoney } from "../../ground/money";
import type { AnnualDonorStatement, ChurchProfile, Donor, Language } from "../../ground/types";
import { ErrorLine, Field, SelectField, TableScroll, languageOf } from "../../kit";
import type { StatementFilters } from "../../state";
import { annualStatementsLabels, letterLabels } from "./labels";
import { letterGiftSlices } from "./printedLetter";
import "./statements.css";

export interface AnnualStatementsPageProps {
  language: Language;
  dateFormat: string;
  churchProfile: ChurchProfile | null;
  donors: readonly Donor[];
  filters: StatementFilters;
  statements: readonly AnnualDonorStatement[];
  error: string;
  onFiltersChange: (filters: StatementFilters) => void;
  onGenerate: () => void;
  onExportSummaryCsv: () => void;
  onExportDetailCsv: () => void;
  onPrint: () => void;
}

export function grandTotalCents(statements: readonly AnnualDonorStatement[]): number {
  return statements.reduce((sum, statement) => sum + statement.totalCents, 0);
}

/** The number of statements, their grand total and the filter's year, in the interface language. */
export function StatementSummary({
  statements,
  year,
  language,
}: {
  statements: readonly AnnualDonorStatement[];
  year: number;
  language: Language;
}) {
  const labels = annualStatementsLabels[language];
  return (
    <p className="statement-summary no-print">
      <strong>{statements.length}</strong> {statements.length === 1 ? labels.donorStatement : labels.donorStatements}
      {" · "}
      <strong>{formatMoney(grandTotalCents(statements))}</strong> {labels.totalGivingFor} {year}
    </p>
  );
}

function joinPresent(parts: readonly string[], separator: string): string {
  return parts.filter((part) => part !== "").join(separator);
}

function Letter({
  statement,
  profile,
  dateFormat,
  language,
}: {
  statement: AnnualDonorStatement;
  profile: ChurchProfile | null;
  dateFormat: string;
  language: Language;
}) {
  const texts = letterLabels[language];
  const contact = profile ? joinPresent([profile.phone, profile.email], " · ") : "";
  const thanks = texts.thanks.replace("{year}", String(statement.year)).replace("{total}", formatMoney(statement.totalCents));
  return (
    <article className="annual-statement">
      <header className="statement-letterhead">
        <div>
          <p className="eyebrow">{texts.eyebrow}</p>
          <h1>{profile ? profile.churchName : "Pennaroy"}</h1>
          {profile && <p>{profile.address}</p>}
          {profile && <p>{`${profile.city}, ${profile.state} ${profile.zipCode}`}</p>}
          {contact !== "" && <p>{contact}</p>}
        </div>
        {profile && profile.logoPath.trim() !== "" && (
          <img className="statement-logo" src={logoImageUrl(profile.logoPath)} alt={texts.logoAlt} />
        )}
      </header>
      <div className="statement-recipient">
        <strong>{statement.donorName}</strong>
        {statement.donorEmail !== "" && <span>{statement.donorEmail}</span>}
        {statement.donorPhone !== "" && <span>{statement.donorPhone}</span>}
      </div>
      <p>{thanks}</p>
      <TableScroll>
        {letterGiftSlices(statement, profile).map((gifts, slice, slices) => (
          <div className="statement-slice" key={slice}>
            <table className="report-table statement-table">
              <thead>
                <tr>
                  <th>{texts.date}</th>
                  <th>{texts.fund}</th>
                  <th>{texts.reference}</th>
                  <th className="amount">{texts.amount}</th>
                </tr>
              </thead>
              <tbody>
                {gifts.map((donation, index) => (
                  <tr key={index}>
                    <td className="date">{formatDisplayDate(donation.date, dateFormat, language)}</td>
                    <td>{donation.fund}</td>
                    <td>{donation.reference === "" ? "—" : donation.reference}</td>
                    <td className="amount">{formatMoney(donation.amountCents)}</td>
                  </tr>
                ))}
              </tbody>
              {slice === slices.length - 1 && (
                <tfoot>
                  <tr>
                    <th colSpan={3}>{texts.annualTotal}</th>
                    <td className="amount">{formatMoney(statement.totalCents)}</td>
                  </tr>
                </tfoot>
              )}
            </table>
          </div>
        ))}
      </TableScroll>
      <footer className="statement-footer">
        <p>{texts.footerNoGoods}</p>
        <p>{texts.footerThanks}</p>
      </footer>
    </article>
  );
}

export function AnnualStatementsPage(props: AnnualStatementsPageProps) {
  const labels = annualStatementsLabels[props.language];
  const letterLanguage = languageOf(props.filters.language);
  const none = props.statements.length === 0;
  const change = (changes: Partial<StatementFilters>) => props.onFiltersChange({ ...props.filters, ...changes });
  return (
    <section className="panel page-panel annual-statements-page">
      <div className="panel-header no-print">
        <div>
          <p className="eyebrow">{labels.annualDonorStatements}</p>
          <h2>{labels.generateYearlyGivingLetters}</h2>
        </div>
        <div className="button-row">
          <button type="button" onClick={props.onGenerate}>
            {labels.generatePreview}
          </button>
          <button type="button" disabled={none} onClick={props.onExportSummaryCsv}>
            {labels.exportSummaryCsv}
          </button>
          <button type="button" disabled={none} onClick={props.onExportDetailCsv}>
            {labels.exportDetailCsv}
          </button>
          <button type="button" className="primary" disabled={none} onClick={props.onPrint}>
            {labels.printSavePdf}
          </button>
        </div>
      </div>
      <div className="toolbar three-columns no-print">
        <Field
          label={labels.statementYear}
          name="statementYear"
          type="number"
          min={1900}
          max={2200}
          value={String(props.filters.year)}
          onChange={(text) => change({ year: text.trim() === "" ? 0 : Number(text) })}
        />
        <SelectField
          label={labels.language}
          name="statementLanguage"
          value={letterLanguage}
          options={[
            { value: "English", label: labels.english },
            { value: "Spanish", label: labels.spanish },
          ]}
          onChange={(value) => change({ language: languageOf(value) })}
        />
        <SelectField
          label={labels.donor}
          name="statementDonor"
          value={props.filters.donorId}
          options={[
            { value: "", label: labels.allDonors },
            ...props.donors.map((donor) => ({ value: String(donor.id ?? ""), label: donor.name })),
          ]}
          onChange={(donorId) => change({ donorId })}
        />
      </div>
      <ErrorLine text={props.error} className="no-print" />
      <p className="muted-note no-print">{labels.previewNote}</p>
      {!none && <StatementSummary statements={props.statements} year={props.filters.year} language={props.language} />}
      <div className="annual-statements-print-area">
        {props.statements.map((statement) => (
          <Letter
            key={statement.donorId}
            statement={statement}
            profile={props.churchProfile}
            dateFormat={props.dateFormat}
            language={letterLanguage}
          />
        ))}
      </div>
    </section>
  );
}
