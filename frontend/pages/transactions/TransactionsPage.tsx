// The Transactions page: a read-only ledger of every movement held, with six
// totals above it. It calls no command.
import { formatDisplayDate } from "../../ground/dates";
import { formatMoney } from "../../ground/money";
import type { Language } from "../../ground/types";
import { DataTable, PanelHeader, type DataColumn } from "../../kit";
import { transactionsLabels } from "./labels";
import "./transactions.css";
import { ledgerOf, type LedgerLists, type LedgerRow } from "./ledger";

export interface TransactionsPageProps extends LedgerLists {
  language: Language;
  dateFormat: string;
}

export function TransactionsPage({ language, dateFormat, donations, expenses, internalTransfers, conferenceRemittances }: TransactionsPageProps) {
  const labels = transactionsLabels[language];
  const { rows, totals } = ledgerOf({ donations, expenses, internalTransfers, conferenceRemittances }, labels);
  const cards: [string, number][] = [
    [labels.totalIncome, totals.totalIncome],
    [labels.totalOutflows, totals.totalOutflows],
    [labels.netCashActivity, totals.netCashActivity],
    [labels.operationalExpenses, totals.operationalExpenses],
    [labels.conferenceRemittanceTotal, totals.conferenceRemittances],
    [labels.internalTransferTotal, totals.internalTransfers],
  ];
  const moneyOrDash = (cents: number) => (cents === 0 ? "—" : formatMoney(cents));
  const columns: DataColumn<LedgerRow>[] = [
    { header: labels.date, cell: (r) => formatDisplayDate(r.date, dateFormat, language) },
    { header: labels.type, cell: (r) => r.type },
    { header: labels.description, cell: (r) => r.description },
    { header: labels.fund, cell: (r) => r.fund },
    { header: labels.account, cell: (r) => r.account },
    { header: labels.reference, cell: (r) => r.reference },
    { header: labels.income, amount: true, cell: (r) => moneyOrDash(r.incomeCents) },
    { header: labels.expense, amount: true, cell: (r) => moneyOrDash(r.expenseCents) },
    { header: labels.net, amount: true, cell: (r) => formatMoney(r.netCents) },
  ];
  return (
    <section className="panel page-panel transactions-panel">
      <PanelHeader eyebrow={labels.ledger} title={labels.title} note={labels.note} />
      <div className="summary-grid">
        {cards.map(([label, cents]) => (
          <div className="summary-card" key={label}>
            <span className="muted-note">{label}</span>
            <strong>{formatMoney(cents)}</strong>
          </div>
        ))}
      </div>
      <DataTable
        columns={columns}
        rows={rows}
        rowKey={(r) => r.key}
        emptyMessage={labels.noTransactions}
        language={language}
      />
    </section>
  );
}
