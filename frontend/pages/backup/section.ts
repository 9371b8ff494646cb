// The Backup section: its names, who sees it (the Admin) and the page's own
// state. A sign-out clears its texts and the typed password, so nothing is
// left for the next user; the one exception is a restore's closing text,
// which the restore sets again after the sign-out it ends with.
import { defineSlice } from "../../state/slice";
import type { SectionDescriptor } from "../types";

export interface BackupState {
  backupPassword: string;
  backupMessage: string;
  backupError: string;
}

declare module "../../state" {
  interface SectionStates extends BackupState {}
}

export const backupSection: SectionDescriptor = {
  name: "Backup",
  labels: { English: "Backup", Spanish: "Copia de seguridad" },
  audience: "admin",
  slice: defineSlice<BackupState>(
    { backupPassword: "", backupMessage: "", backupError: "" },
    ["backupPassword", "backupMessage", "backupError"],
    ["backupMessage", "backupError"],
  ),
};
