// The Accounts section: its names, who sees it (every role but Viewer) and the sign-in lists it keeps.
import type { SectionDescriptor } from "../types";

export const accountsSection: SectionDescriptor = {
  name: "Accounts",
  labels: { English: "Accounts", Spanish: "Cuentas" },
  audience: "editors",
  snapshotKeys: ["accounts"],
};
