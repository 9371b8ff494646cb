// A balance under a fund or account choice ("Available in fund: $12.50"),
// in red when it is below zero; nothing while no balance is known.
import { formatMoney } from "../ground/money";

export interface BalanceNoteProps {
  label: string;
  cents: number | null;
  /** Names the note for tests and styles (`data-hint`). */
  name: string;
}

export function BalanceNote({ label, cents, name }: BalanceNoteProps) {
  if (cents === null) return null;
  return (
    <small className={cents < 0 ? "danger-note" : "muted-note"} data-hint={name}>
      {label}: {formatMoney(cents)}
    </small>
  );
}
