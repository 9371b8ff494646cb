// The month's period tables: for each fund (or account) of interest, its
// balance at the start of a calendar month, the month's money in and out, and
// its balance at the month's end, computed from the record lists held in
// memory. An account row starts from the account's opening balance, so its
// beginning and ending balances are the account's balance on those days: the
// figure the entry forms show as available and the month review checks
// (`accountBalanceThrough`). A board that reads the table must never see two
// balances for one account. Funds have no opening balance.
import { padTwo } from "../ground/dates";
import { accountSide, fundSide, isVoidedStatus, type Side } from "../ground/balances";
import type { Account, ConferenceRemittance, Donation, Fund, InternalTransfer } from "../ground/types";

export interface PeriodBalanceRow {
  name: string;
  beginningBalanceCents: number;
  incomeCents: number;
  expenseCents: number;
  endingBalanceCents: number;
}

/** The identity of a fund or account reference: its id when it has one, else its trimmed lower-cased name. */
export function recordKey(id: number | null | undefined, name: string | null | undefined): string {
  if (typeof id === "number") return `id:${id}`;
  return `name:${(name ?? "").trim().toLocaleLowerCase()}`;
}

export interface MonthWindow {
  /** The first day of the month. */
  start: string;
  /** The first day of the following month. */
  nextStart: string;
  /** The month's last calendar day. */
  end: string;
}

function firstDay(year: number, month: number): string {
  return `${year}-${padTwo(month)}-01`;
}

export function monthWindow(year: number, month: number): MonthWindow {
  const nextYear = month === 12 ? year + 1 : year;
  const nextMonth = month === 12 ? 1 : month + 1;
  // Day 0 of the next month is this month's last day (leap years included).
  const lastDay = new Date(Date.UTC(year, month, 0)).getUTCDate();
  return {
    start: firstDay(year, month),
    nextStart: firstDay(nextYear, nextMonth),
    end: `${year}-${padTwo(month)}-${padTwo(lastDay)}`,
  };
}

type Placement = "before" | "in" | "after";

function placeOf(date: string, window: MonthWindow): Placement {
  if (date < window.start) return "before";
  return date < window.nextStart ? "in" : "after";
}

// The statuses of a fund or account that is not seeded into a table.
const retiredStatuses: ReadonlySet<string> = new Set(["inactive", "closed", "cerrado", "inactivo"]);

type Movement = Pick<Donation, "date" | "fund" | "fundId" | "account" | "accountId" | "amountCents"> & {
  status?: string;
};

interface TableSide extends Side {
  /** Whether the transfers are walked before the remittances. */
  transfersFirst: boolean;
}

const fundTableSide: TableSide = { ...fundSide, transfersFirst: true };
const accountTableSide: TableSide = { ...accountSide, transfersFirst: false };

interface Seed {
  id: number | null;
  name: string;
  status: string;
}

interface MovementLists {
  donations: readonly Movement[];
  expenses: readonly Movement[];
  internalTransfers: readonly InternalTransfer[];
  conferenceRemittances: readonly (Movement | ConferenceRemittance)[];
  year: number;
  month: number;
  unassigned: string;
}

// `openings` holds the opening balance of each record by id. A row keyed by a
// record's id starts from it, whether the record is seeded or, archived, only
// named by a movement. A row of movements without ids (named as written) has
// no record of its own and starts at zero; its movements then stand beside the
// record's row instead of in it, and the two rows together hold the balance.
function periodTable(
  side: TableSide,
  seeds: readonly Seed[],
  lists: MovementLists,
  openings: ReadonlyMap<number, number> = new Map(),
): PeriodBalanceRow[] {
  const window = monthWindow(lists.year, lists.month);
  const rows = new Map<string, PeriodBalanceRow>();
  const makeRow = (id: number | null | undefined, rawName: string | null | undefined): PeriodBalanceRow => {
    const trimmed = (rawName ?? "").trim();
    const name = trimmed === "" ? lists.unassigned : trimmed;
    const key = recordKey(id, name);
    let row = rows.get(key);
    if (!row) {
      const opening = typeof id === "number" ? (openings.get(id) ?? 0) : 0;
      row = { name, beginningBalanceCents: opening, incomeCents: 0, expenseCents: 0, endingBalanceCents: 0 };
      rows.set(key, row);
    }
    return row;
  };
  // A row is found again by the same id, or by the same name as written where
  // there is no id, without building its key: the same few come back on
  // every one of a large church's movements.
  const byId = new Map<number, PeriodBalanceRow>();
  const byName = new Map<string, PeriodBalanceRow>();
  const rowFor = (id: number | null | undefined, rawName: string | null | undefined): PeriodBalanceRow => {
    if (typeof id === "number") {
      let row = byId.get(id);
      if (!row) {
        row = makeRow(id, rawName);
        byId.set(id, row);
      }
      return row;
    }
    const raw = rawName ?? "";
    let row = byName.get(raw);
    if (!row) {
      row = makeRow(id, raw);
      byName.set(raw, row);
    }
    return row;
  };

  for (const seed of seeds) {
    if ((seed.name ?? "").trim() === "") continue;
    if (retiredStatuses.has((seed.status ?? "").toLowerCase())) continue;
    rowFor(seed.id, seed.name);
  }

  const walkIn = (list: readonly Movement[]) => {
    for (const movement of list) {
      if (isVoidedStatus(movement)) continue;
      const row = rowFor(side.id(movement), side.name(movement));
      const place = placeOf(movement.date, window);
      if (place === "before") row.beginningBalanceCents += movement.amountCents;
      else if (place === "in") row.incomeCents += movement.amountCents;
    }
  };
  const walkOut = (list: readonly Movement[]) => {
    for (const movement of list) {
      if (isVoidedStatus(movement)) continue;
      const row = rowFor(side.id(movement), side.name(movement));
      const place = placeOf(movement.date, window);
      if (place === "before") row.beginningBalanceCents -= movement.amountCents;
      else if (place === "in") row.expenseCents += movement.amountCents;
    }
  };
  const walkTransfers = () => {
    for (const transfer of lists.internalTransfers) {
      const source = rowFor(side.fromId(transfer), side.fromName(transfer));
      const destination = rowFor(side.toId(transfer), side.toName(transfer));
      const place = placeOf(transfer.date, window);
      if (place === "before") {
        source.beginningBalanceCents -= transfer.amountCents;
        destination.beginningBalanceCents += transfer.amountCents;
      } else if (place === "in") {
        source.expenseCents += transfer.amountCents;
        destination.incomeCents += transfer.amountCents;
      }
    }
  };

  walkIn(lists.donations);
  walkOut(lists.expenses);
  if (side.transfersFirst) {
    walkTransfers();
    walkOut(lists.conferenceRemittances);
  } else {
    walkOut(lists.conferenceRemittances);
    walkTransfers();
  }

  // Map order is creation order, and the sort is stable, so equal names keep it.
  return [...rows.values()]
    .map((row) => ({ ...row, endingBalanceCents: row.beginningBalanceCents + row.incomeCents - row.expenseCents }))
    .sort((a, b) => a.name.localeCompare(b.name));
}

export interface FundPeriodQuery extends MovementLists {
  funds: readonly Pick<Fund, "id" | "name" | "status">[];
}

export function fundPeriodTable(query: FundPeriodQuery): PeriodBalanceRow[] {
  return periodTable(fundTableSide, query.funds, query);
}

export interface AccountPeriodQuery extends MovementLists {
  accounts: readonly Pick<Account, "id" | "name" | "status" | "openingBalanceCents">[];
}

export function accountPeriodTable(query: AccountPeriodQuery): PeriodBalanceRow[] {
  const openings = new Map<number, number>();
  for (const account of query.accounts) {
    if (typeof account.id === "number") openings.set(account.id, account.openingBalanceCents ?? 0);
  }
  return periodTable(accountTableSide, query.accounts, query, openings);
}

/** The unassigned row's name in a language. */
export function unassignedLabel(language: string): string {
  return language === "Spanish" ? "Sin asignar" : "Unassigned";
}
