// The Weekly Batches section: its names, who sees it (every role but Viewer) and the sign-in lists it keeps.
import type { SectionDescriptor } from "../types";

export const weeklyBatchesSection: SectionDescriptor = {
  name: "Weekly Batches",
  labels: { English: "Weekly Batches", Spanish: "Cierre semanal" },
  audience: "editors",
  snapshotKeys: ["weeklyBatches"],
};
