// The Dashboard section: its names, who sees it (every role).
import type { SectionDescriptor } from "../types";

export const dashboardSection: SectionDescriptor = {
  name: "Dashboard",
  labels: { English: "Dashboard", Spanish: "Panel principal" },
  audience: "everyone",
};
