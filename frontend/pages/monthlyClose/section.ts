// The Monthly Close section: its names, who sees it (every role).
import type { SectionDescriptor } from "../types";

export const monthlyCloseSection: SectionDescriptor = {
  name: "Monthly Close",
  labels: { English: "Monthly Close", Spanish: "Cierre mensual" },
  audience: "everyone",
};
