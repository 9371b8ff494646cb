// The Settings section: its names, who sees it (the Admin).
import type { SectionDescriptor } from "../types";

export const settingsSection: SectionDescriptor = {
  name: "Settings",
  labels: { English: "Settings", Spanish: "Configuración" },
  audience: "admin",
};
