// Balances of a fund or an account through a date, computed from the lists held in memory.

import { nameKey, sameName } from "./names";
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

export interface MovementLists {
  throughDate: string;
  donations: readonly FundMovement[];
  expenses: readonly FundMovement[];
  internalTransfers: readonly InternalTransfer[];
  conferenceRemittances: readonly (FundMovement | ConferenceRemittance)[];
}

/** Where a movement or a transfer names its fund, or its account. */
export interface Side {
  id: (m: FundMovement) => number | null | undefined;
  name: (m: FundMovement) => string;
  fromId: (t: InternalTransfer) => number | null | undefined;
  fromName: (t: InternalTransfer) => string;
  toId: (t: InternalTransfer) => number | null | undefined;
  toName: (t: InternalTransfer) => string;
}

export const fundSide: Side = {
  id: (m) => m.fundId,
  name: (m) => m.fund,
  fromId: (t) => t.fromFundId,
  fromName: (t) => t.fromFund,
  toId: (t) => t.toFundId,
  toName: (t) => t.toFund,
};

export const accountSide: Side = {
  id: (m) => m.accountId,
  name: (m) => m.account,
  fromId: (t) => t.fromAccountId,
  fromName: (t) => t.fromAccount,
  toId: (t) => t.toAccountId,
  toName: (t) => t.toAccount,
};

// A fund or account whose balance is asked for: its id (of the first listed
// record of its name, when there is one), its name as asked, and where it starts.
interface Target {
  id: number | null | undefined;
  name: string;
  start: number;
}

// The balances of the targets through the date, in one walk of the lists. A
// movement belongs to a target as `sameRecordRef` says: by id when both have
// one, else by name. The same names come back on most movements, so each is
// normalised once.
function balancesThrough(side: Side, targets: readonly Target[], lists: MovementLists): number[] {
  const totals = targets.map((target) => target.start);
  const withId = new Map<number, number[]>();
  const namedWithoutId = new Map<string, number[]>();
  const named = new Map<string, number[]>();
  const add = <K>(map: Map<K, number[]>, key: K, index: number) => {
    const found = map.get(key);
    if (found) found.push(index);
    else map.set(key, [index]);
  };
  targets.forEach((target, index) => {
    const key = nameKey(target.name);
    add(named, key, index);
    if (typeof target.id === "number") add(withId, target.id, index);
    else add(namedWithoutId, key, index);
  });
  const normalised = new Map<string, string>();
  const normalOf = (name: string | null | undefined) => {
    const raw = name ?? "";
    let key = normalised.get(raw);
    if (key === undefined) {
      key = nameKey(raw);
      normalised.set(raw, key);
    }
    return key;
  };
  const none: readonly number[] = [];
  const owners = (id: number | null | undefined, name: string): readonly number[] => {
    if (typeof id !== "number") return named.get(normalOf(name)) ?? none;
    const byId = withId.get(id) ?? none;
    if (namedWithoutId.size === 0) return byId;
    const byName = namedWithoutId.get(normalOf(name)) ?? none;
    return byName.length === 0 ? byId : [...byId, ...byName];
  };
  const counts = (movement: FundMovement) => movement.date <= lists.throughDate && !isVoidedStatus(movement);

  const walk = (list: readonly FundMovement[], sign: 1 | -1) => {
    for (const movement of list) {
      if (!counts(movement)) continue;
      for (const i of owners(side.id(movement), side.name(movement))) totals[i] += sign * movement.amountCents;
    }
  };
  walk(lists.donations, 1);
  walk(lists.expenses, -1);
  walk(lists.conferenceRemittances, -1);
  for (const transfer of lists.internalTransfers) {
    if (!(transfer.date <= lists.throughDate)) continue;
    for (const i of owners(side.toId(transfer), side.toName(transfer))) totals[i] += transfer.amountCents;
    for (const i of owners(side.fromId(transfer), side.fromName(transfer))) totals[i] -= transfer.amountCents;
  }
  return totals;
}

// The balances of the named records through the date; null for a blank name.
function namedBalancesThrough<R extends { id: number | null; name: string }>(
  side: Side,
  names: readonly string[],
  records: readonly R[],
  startOf: (found: R | undefined) => number,
  lists: MovementLists,
): (number | null)[] {
  const targets: Target[] = [];
  const slots = names.map((raw) => {
    const name = (raw ?? "").trim();
    if (name === "") return -1;
    const found = records.find((record) => sameName(record.name, name));
    targets.push({ id: found?.id, name, start: startOf(found) });
    return targets.length - 1;
  });
  // Only blank names: nothing to walk the lists for.
  const totals = targets.length === 0 ? [] : balancesThrough(side, targets, lists);
  return slots.map((slot) => (slot < 0 ? null : totals[slot]));
}

export interface FundBalanceQuery extends MovementLists {
  fund: string;
  funds: readonly Fund[];
}

// The forms show a balance beside the fund and account chosen, worked out
// again at every keystroke anywhere in the form: a walk of every list, some
// 15 ms at a large church. The answers are kept per set of lists (the lists
// are replaced, never changed in place, so the same objects mean the same
// records) and go with the lists when these are let go.
interface KeptBalances {
  inputs: readonly unknown[];
  answers: Map<string, number | null>;
}
const keptBalances = { fund: new WeakMap<object, KeptBalances>(), account: new WeakMap<object, KeptBalances>() };

function keptBalance(
  kind: keyof typeof keptBalances,
  lists: MovementLists,
  records: readonly unknown[],
  name: string,
  work: () => number | null,
): number | null {
  const inputs = [lists.expenses, lists.internalTransfers, lists.conferenceRemittances, records];
  let kept = keptBalances[kind].get(lists.donations);
  if (!kept || !kept.inputs.every((input, i) => input === inputs[i])) {
    kept = { inputs, answers: new Map() };
    keptBalances[kind].set(lists.donations, kept);
  }
  const key = `${lists.throughDate}\u0000${name}`;
  if (kept.answers.has(key)) return kept.answers.get(key) ?? null;
  const answer = work();
  kept.answers.set(key, answer);
  return answer;
}

export function fundBalanceThrough(query: FundBalanceQuery): number | null {
  return keptBalance("fund", query, query.funds, query.fund, () => fundBalancesThrough(query, [query.fund], query.funds)[0]);
}

/** The balances of several funds through one date, as `fundBalanceThrough` gives each, in one walk of the lists. */
export function fundBalancesThrough(lists: MovementLists, names: readonly string[], funds: readonly Fund[]): (number | null)[] {
  return namedBalancesThrough(fundSide, names, funds, () => 0, lists);
}

export interface AccountBalanceQuery extends MovementLists {
  account: string;
  accounts: readonly Account[];
}

export function accountBalanceThrough(query: AccountBalanceQuery): number | null {
  return keptBalance("account", query, query.accounts, query.account, () =>
    accountBalancesThrough(query, [query.account], query.accounts)[0],
  );
}

/** The balances of several accounts through one date, as `accountBalanceThrough` gives each, in one walk of the lists. */
export function accountBalancesThrough(
  lists: MovementLists,
  names: readonly string[],
  accounts: readonly Account[],
): (number | null)[] {
  return namedBalancesThrough(accountSide, names, accounts, (found) => found?.openingBalanceCents ?? 0, lists);
}
