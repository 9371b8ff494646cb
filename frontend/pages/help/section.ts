// The Help section: its names, who sees it (every role).
import type { SectionDescriptor } from "../types";

export const helpSection: SectionDescriptor = {
  name: "Help",
  labels: { English: "Help", Spanish: "Ayuda" },
  audience: "everyone",
};
