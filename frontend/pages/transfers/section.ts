// The Internal Transfers section: its names, who sees it (every role but Viewer) and the sign-in lists it keeps.
import type { SectionDescriptor } from "../types";

export const internalTransfersSection: SectionDescriptor = {
  name: "Internal Transfers",
  labels: { English: "Internal Transfers", Spanish: "Movimientos internos" },
  audience: "editors",
  snapshotKeys: ["internalTransfers"],
};
