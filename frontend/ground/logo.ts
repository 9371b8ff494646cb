// The address an image element is given for a stored logo path.
//
// Logos are copied into the data folder's logos folder, which the window serves under the
// page's own origin at /logos/<file name>; the content security policy admits images of
// that origin only, so a plain path is addressed there by its file name. Web addresses and
// inline data pass through unchanged.

export function logoImageUrl(path: string | null | undefined): string {
  const trimmed = (path ?? "").trim();
  if (trimmed === "") return "";
  if (/^(http:\/\/|https:\/\/|data:)/.test(trimmed)) return trimmed;
  const slashed = trimmed.replace(/^file:\/\//, "").replace(/\\/g, "/");
  const name = slashed.slice(slashed.lastIndexOf("/") + 1);
  if (name === "") return "";
  return `/logos/${encodeURIComponent(name)}`;
}
