// Matching of fund and account references by id or by name.

export function sameName(a: string | null | undefined, b: string | null | undefined): boolean {
  return (a ?? "").trim().toLocaleLowerCase() === (b ?? "").trim().toLocaleLowerCase();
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
