// Matching of fund and account references by id or by name.

/** The form of a name that matching compares: trimmed, in lower case. */
export function nameKey(name: string | null | undefined): string {
  return (name ?? "").trim().toLocaleLowerCase();
}

export function sameName(a: string | null | undefined, b: string | null | undefined): boolean {
  return nameKey(a) === nameKey(b);
}

export function sameRecordRef(
  idA: number | null | undefined,
  nameA: string | null | undefined,
  idB: number | null | undefined,
  nameB: string | null | undefined,
): boolean {
  if (typeof idA === "number" && typeof idB === "number") return idA === idB;
  return sameName(nameA, nameB);
}
