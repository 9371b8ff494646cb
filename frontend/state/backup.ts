// The Backup page. Its texts and the typed password survive a sign-out.
import { defineSlice } from "./slice";

export interface BackupState {
  backupPassword: string;
  backupMessage: string;
  backupError: string;
}

export const backupSlice = defineSlice<BackupState>({ backupPassword: "", backupMessage: "", backupError: "" }, []);
