// The Expenses section: its names, who sees it (every role but Viewer) and the sign-in lists it keeps.
import type { SectionDescriptor } from "../types";

export const expensesSection: SectionDescriptor = {
  name: "Expenses",
  labels: { English: "Expenses", Spanish: "Gastos" },
  audience: "editors",
  snapshotKeys: ["expenses"],
};
