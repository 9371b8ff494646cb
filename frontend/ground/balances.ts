// Balances of a fund or an account through a date, computed from the lists held in memory.

import { sameName, sameRecordRef } from "./names";
import type { Account, ConferenceRemittance, Donation, Fund, InternalTransfer } from "./types";

export function isVoidedStatus(record: { status?: unknown } | null | undefined): boolean {
  const status = record?.status;
  if (typeof status !== "string") return false;
  const lowered = status.toLowerCase();
  return lowered === "voided" || lowered === "anulado";
}

type FundMovement = Pick<Donation, "date" | "fund" | "fundId" | "account" | "accountId" | "amountCents"> & {
  status?: string;
};

interface MovementLists {
  throughDate: string;
  donations: readonly FundMovement[];
  expenses: readonly FundMovement[];
  internalTransfers: readonly InternalTransfer[];
  conferenceRemittances: readonly (FundMovement | ConferenceRemittance)[];
}

interface Side {
  id: (m: FundMovement) => number | null | undefined;
  name: (m: FundMovement) => string;
  fromId: (t: InternalTransfer) => number | null | undefined;
  fromName: (t: InternalTransfer) => string;
  toId: (t: InternalTransfer) => number | null | undefined;
  toName: (t: InternalTransfer) => string;
}

const fundSide: Side = {
  id: (m) => m.fundId,
  name: (m) => m.fund,
  fromId: (t) => t.fromFundId,
  fromName: (t) => t.fromFund,
  toId: (t) => t.toFundId,
  toName: (t) => t.toFund,
};

const accountSide: Side = {
  id: (m) => m.accountId,
  name: (m) => m.account,
  fromId: (t) => t.fromAccountId,
  fromName: (t) => t.fromAccount,
  toId: (t) => t.toAccountId,
  toName: (t) => t.toAccount,
};

function balanceThrough(
  side: Side,
  targetId: number | null | undefined,
  targetName: string,
  start: number,
  lists: MovementLists,
): number {
  const belongs = (id: number | null | undefined, name: string) =>
    sameRecordRef(id, name, targetId, targetName);
  const counts = (movement: FundMovement) =>
    movement.date <= lists.throughDate && !isVoidedStatus(movement) && belongs(side.id(movement), side.name(movement));

  let total = start;
  for (const donation of lists.donations) if (counts(donation)) total += donation.amountCents;
  for (const expense of lists.expenses) if (counts(expense)) total -= expense.amountCents;
  for (const remittance of lists.conferenceRemittances) if (counts(remittance)) total -= remittance.amountCents;
  for (const transfer of lists.internalTransfers) {
    if (!(transfer.date <= lists.throughDate)) continue;
    if (belongs(side.toId(transfer), side.toName(transfer))) total += transfer.amountCents;
    if (belongs(side.fromId(transfer), side.fromName(transfer))) total -= transfer.amountCents;
  }
  return total;
}

export interface FundBalanceQuery extends MovementLists {
  fund: string;
  funds: readonly Fund[];
}

export function fundBalanceThrough(query: FundBalanceQuery): number | null {
  const name = (query.fund ?? "").trim();
  if (name === "") return null;
  const found = query.funds.find((fund) => sameName(fund.name, name));
  return balanceThrough(fundSide, found?.id, name, 0, query);
}

export interface AccountBalanceQuery extends MovementLists {
  account: string;
  accounts: readonly Account[];
}

export function accountBalanceThrough(query: AccountBalanceQuery): number | null {
  const name = (query.account ?? "").trim();
  if (name === "") return null;
  const found = query.accounts.find((account) => sameName(account.name, name));
  return balanceThrough(accountSide, found?.id, name, found?.openingBalanceCents ?? 0, query);
}
