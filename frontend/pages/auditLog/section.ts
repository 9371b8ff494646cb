// The Audit Log section: its names, who sees it (every role).
import type { SectionDescriptor } from "../types";

export const auditLogSection: SectionDescriptor = {
  name: "Audit Log",
  labels: { English: "Audit Log", Spanish: "Auditoría" },
  audience: "everyone",
};
