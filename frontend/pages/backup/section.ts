// The Backup section: its names, who sees it (the Admin).
import type { SectionDescriptor } from "../types";

export const backupSection: SectionDescriptor = {
  name: "Backup",
  labels: { English: "Backup", Spanish: "Copia de seguridad" },
  audience: "admin",
};
