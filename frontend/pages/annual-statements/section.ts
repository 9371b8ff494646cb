// The Annual Statements section: its names, who sees it (every role).
import type { SectionDescriptor } from "../types";

export const annualStatementsSection: SectionDescriptor = {
  name: "Annual Statements",
  labels: { English: "Annual Statements", Spanish: "Estados anuales" },
  audience: "everyone",
};
