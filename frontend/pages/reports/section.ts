// The Reports section: its names, who sees it (every role) and the sign-in lists it keeps.
import type { SectionDescriptor } from "../types";

export const reportsSection: SectionDescriptor = {
  name: "Reports",
  labels: { English: "Reports", Spanish: "Reportes" },
  audience: "everyone",
  snapshotKeys: ["conferenceRemittances", "conferenceRemittanceBatches"],
};
