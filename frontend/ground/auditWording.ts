// The audit log's wording that registered sections add for their own
// records: the Spanish of their entity codes and of their summaries'
// beginnings, read by the Audit Log page and its CSV export after their own
// fixed tables. A section registers its wording with its descriptor, so a
// new subsystem's rows read in Spanish without an edit to either table.

/** A section's audit wording: codes and summary beginnings, each as [English, Spanish]. */
export interface AuditWording {
  /** Entity and action codes the core writes for the section's records. */
  codes?: Readonly<Record<string, readonly [string, string]>>;
  /** Beginnings of the summaries the core writes, tried after the fixed ones. */
  summaries?: readonly (readonly [string, string])[];
}

const codes: Record<string, readonly [string, string]> = {};
const summaries: (readonly [string, string])[] = [];

export function registerAuditWording(wording: AuditWording): void {
  Object.assign(codes, wording.codes ?? {});
  summaries.push(...(wording.summaries ?? []));
}

/** The registered wording of a code, if a section gave one. */
export function addedAuditCode(code: string): readonly [string, string] | undefined {
  return Object.prototype.hasOwnProperty.call(codes, code) ? codes[code] : undefined;
}

/** The registered summary beginnings, in the order they were registered. */
export function addedAuditSummaries(): readonly (readonly [string, string])[] {
  return summaries;
}
