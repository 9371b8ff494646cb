// The Annual Close section: its names, who sees it (every role).
import type { SectionDescriptor } from "../types";

export const annualCloseSection: SectionDescriptor = {
  name: "Annual Close",
  labels: { English: "Annual Close", Spanish: "Cierre anual" },
  audience: "everyone",
};
