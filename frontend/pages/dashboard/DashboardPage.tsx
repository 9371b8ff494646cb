// The Dashboard: quick links to the entry pages, the summary cards, the latest
// donations and the donation letter's preview. It calls no command.
import { formatDisplayDate } from "../../ground/dates";
import { sharedLabel, type SharedLabelKey } from "../../ground/labels";
import { formatMoney } from "../../ground/money";
import type { Donation, Language } from "../../ground/types";
import { DataTable } from "../../kit";
import "./dashboard.css";
import type { SummaryCard } from "./summary";

export interface DashboardPageProps {
  donations: readonly Donation[];
  summaryCards: readonly SummaryCard[];
  onNavigate: (section: string) => void;
  language: Language;
  dateFormat: string;
}

const recentCount = 5;

export function DashboardPage({ donations, summaryCards, onNavigate, language, dateFormat }: DashboardPageProps) {
  const label = (key: SharedLabelKey) => sharedLabel(language, key);
  const quickActions: [SharedLabelKey, string][] = [
    ["newDonation", "Donations"],
    ["newDonor", "Donors"],
    ["newExpense", "Expenses"],
    ["annualStatement", "Annual Statements"],
  ];
  return (
    <div className="page-panel dashboard-page">
      <section className="quick-actions" aria-label="Quick actions">
        {quickActions.map(([key, section], index) => (
          <button
            key={key}
            type="button"
            className={index === 0 ? "primary" : undefined}
            onClick={() => onNavigate(section)}
          >
            {label(key)}
          </button>
        ))}
      </section>

      <section className="summary-grid" aria-label="Annual summary">
        {summaryCards.map((card) => (
          <article key={card.label} className="summary-card">
            <span>{card.label}</span>
            <strong>{card.value}</strong>
            <small>{card.helper}</small>
          </article>
        ))}
      </section>

      <div className="content-grid">
        <section className="panel large-panel">
          <div className="panel-header">
            <div>
              <p className="eyebrow">{label("transactions")}</p>
              <h2>{label("recentDonations")}</h2>
            </div>
            <button type="button" className="ghost" onClick={() => onNavigate("Donations")}>
              {label("viewAll")}
            </button>
          </div>
          <DataTable
            columns={[
              { header: label("date"), cell: (d: Donation) => formatDisplayDate(d.date, dateFormat, language) },
              { header: label("donor"), cell: (d: Donation) => d.donor },
              { header: label("fund"), cell: (d: Donation) => d.fund },
              { header: label("amount"), amount: true, cell: (d: Donation) => formatMoney(d.amountCents) },
            ]}
            rows={donations.slice(0, recentCount)}
            rowKey={(d, index) => d.id ?? `row-${index}`}
            emptyMessage={label("noDonationsRecordedYet")}
          />
        </section>

        <section className="panel statement-panel">
          <div>
            <p className="eyebrow">{label("annualStatements")}</p>
            <h2>{label("donationLetter")}</h2>
            <p>{label("donationLetterDescription")}</p>
          </div>
          <div className="letter-preview">
            <p>
              <strong>{label("dearDonorTemplate")}</strong>
            </p>
            <p>{label("donationLetterTemplate")}</p>
          </div>
          <button type="button" className="primary full-width" onClick={() => onNavigate("Annual Statements")}>
            {label("previewStatement")}
          </button>
        </section>
      </div>
    </div>
  );
}
