// The address an image element is given for a stored logo path.

export function logoImageUrl(path: string | null | undefined): string {
  const trimmed = (path ?? "").trim();
  if (trimmed === "") return "";
  if (/^(file:\/\/|http:\/\/|https:\/\/|data:)/.test(trimmed)) return trimmed;
  const slashed = trimmed.replace(/\\/g, "/");
  if (/^[A-Za-z]:\//.test(slashed)) return `file:///${slashed}`;
  return `file://${slashed}`;
}
