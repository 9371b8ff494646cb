// The Backup page. Its texts survive a sign-out (a restore's closing text shows
// again after the next sign-in); the typed password does not, so it is never
// left prefilled for the next user.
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
