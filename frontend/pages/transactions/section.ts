// The Transactions section: its names, who sees it (every role but Viewer).
import type { SectionDescriptor } from "../types";

export const transactionsSection: SectionDescriptor = {
  name: "Transactions",
  labels: { English: "Transactions", Spanish: "Transacciones" },
  audience: "editors",
};
