// Every field whose label carries the required mark " *" is announced as
// required to assistive technology, on each entry form of the ledger pages.
import { cleanup, render } from "@testing-library/react";
import type { ReactElement } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import {
  emptyAccountForm,
  emptyDonationForm,
  emptyDonorForm,
  emptyExpenseForm,
  emptyFundForm,
  emptyTransferForm,
  emptyWeeklyBatchForm,
} from "../../../ground/constants";
import { AccountsPage } from "../../accounts/AccountsPage";
import { WeeklyBatchesPage } from "../../batches/WeeklyBatchesPage";
import { DonorsPage } from "../../donors/DonorsPage";
import { ExpensesPage } from "../../expenses/ExpensesPage";
import { FundsPage } from "../../funds/FundsPage";
import { InternalTransfersPage } from "../../transfers/InternalTransfersPage";
import { DonationsPage } from "../DonationsPage";

afterEach(cleanup);

const none = vi.fn();
const lists = { funds: [], accounts: [], expenses: [], internalTransfers: [], conferenceRemittances: [] };

const pages: [string, ReactElement, number][] = [
  [
    "Donations",
    <DonationsPage language="English" dateFormat="Auto" donationError="" donors={[]} donations={[]} newDonation={emptyDonationForm()}
      editingDonationId={null} onDonationChange={none} onStartEdit={none} onVoid={none} onCancelEdit={none}
      isDateInClosedMonth={() => false} onOpenMonthlyClose={none} weeklyBatches={[]} onSubmit={none} canEdit {...lists} />,
    5,
  ],
  [
    "Weekly Batches",
    <WeeklyBatchesPage language="Spanish" dateFormat="Auto" weeklyBatchError="" weeklyBatches={[]} newWeeklyBatch={emptyWeeklyBatchForm()}
      onWeeklyBatchChange={none} onSubmit={none} onCloseBatch={none} onReopenBatch={none} canEdit />,
    2,
  ],
  [
    "Expenses",
    <ExpensesPage language="English" dateFormat="Auto" expenseError="" expenses={[]} newExpense={emptyExpenseForm()} editingExpenseId={null}
      onExpenseChange={none} onStartEdit={none} onVoid={none} onCancelEdit={none} isDateInClosedMonth={() => false}
      onOpenMonthlyClose={none} funds={[]} accounts={[]} fundHint={null} accountHint={null} onSubmit={none} canEdit />,
    5,
  ],
  [
    "Internal Transfers",
    <InternalTransfersPage language="English" dateFormat="Auto" transferError="" transfers={[]} newTransfer={emptyTransferForm()}
      editingTransferId={null} onTransferChange={none} onStartEdit={none} onCancelEdit={none} isDateInClosedMonth={() => false}
      onOpenMonthlyClose={none} funds={[]} accounts={[]} fundHint={null} accountHint={null} onSubmit={none} canEdit />,
    6,
  ],
  [
    "Funds",
    <FundsPage language="English" canEdit fundError="" funds={[]} newFund={emptyFundForm} editingFundId={null} onFundChange={none}
      onUpdateFundScope={none} onStartEdit={none} onCancelEdit={none} onArchiveToggle={none} onSubmit={none} />,
    1,
  ],
  [
    "Accounts",
    <AccountsPage language="English" canEdit accountError="" accounts={[]} newAccount={emptyAccountForm} editingAccountId={null}
      onAccountChange={none} onStartEdit={none} onCancelEdit={none} onArchiveToggle={none} onSubmit={none} />,
    1,
  ],
  [
    "Donors",
    <DonorsPage language="English" donorError="" donors={[]} donations={[]} selectedYear={2026} newDonor={emptyDonorForm}
      onDonorChange={none} onSubmit={none} onNavigate={none} canEdit />,
    1,
  ],
];

describe("the required mark", () => {
  it.each(pages)("on the %s page is announced on every marked field", (_page, element, marked) => {
    const { container } = render(element);
    const labels = [...container.querySelectorAll("label")].filter((label) =>
      (label.querySelector("span")?.textContent ?? "").endsWith(" *"),
    );
    expect(labels.map((label) => label.querySelector("span")?.textContent)).toHaveLength(marked);
    for (const label of labels) {
      const control = label.querySelector("input, select, textarea");
      expect([label.querySelector("span")?.textContent, control?.getAttribute("aria-required")]).toEqual([
        label.querySelector("span")?.textContent,
        "true",
      ]);
    }
  });
});
