// The Backup page. A sign-out clears its texts and the typed password, so
// nothing is left for the next user; the one exception is a restore's closing
// text, which the restore sets again after the sign-out it ends with.
import { defineSlice } from "./slice";

export interface BackupState {
  backupPassword: string;
  backupMessage: string;
  backupError: string;
}

export const backupSlice = defineSlice<BackupState>({ backupPassword: "", backupMessage: "", backupError: "" }, [
  "backupPassword",
  "backupMessage",
  "backupError",
]);
