// The Donations section: its names, who sees it (every role but Viewer) and the sign-in lists it keeps.
import type { SectionDescriptor } from "../types";

export const donationsSection: SectionDescriptor = {
  name: "Donations",
  labels: { English: "Donations", Spanish: "Donaciones" },
  audience: "editors",
  snapshotKeys: ["donations"],
};
