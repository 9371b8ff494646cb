// The Funds section: its names, who sees it (every role but Viewer) and the sign-in lists it keeps.
import type { SectionDescriptor } from "../types";

export const fundsSection: SectionDescriptor = {
  name: "Funds",
  labels: { English: "Funds", Spanish: "Fondos" },
  audience: "editors",
  snapshotKeys: ["funds"],
};
