// The Donors section: its names, who sees it (every role but Viewer) and the sign-in lists it keeps.
import type { SectionDescriptor } from "../types";

export const donorsSection: SectionDescriptor = {
  name: "Donors",
  labels: { English: "Donors", Spanish: "Donantes" },
  audience: "editors",
  snapshotKeys: ["donors"],
};
