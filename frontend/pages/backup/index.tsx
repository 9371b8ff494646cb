// The registered Backup page: fed from the root's state and handlers.
import type { PageProps } from "../types";
import { BackupPage } from "./BackupPage";
import {
  handleEncryptedBackupCreate,
  handleEncryptedBackupRestore,
  handleLocalBackupCreate,
  handleLocalBackupRestore,
  setBackupPassword,
} from "./handlers";

export function BackupRoute({ app }: PageProps) {
  const { state, store } = app;
  return (
    <BackupPage
      language={app.language}
      message={state.backupMessage}
      error={state.backupError}
      backupPassword={state.backupPassword}
      storageLocations={state.storageLocations}
      storageLocationsError={state.storageLocationsError}
      onBackupPasswordChange={(password) => setBackupPassword(store, password)}
      onRefreshStorageLocations={() => void app.frame.loadStorageLocations()}
      onCreateBackup={() => void handleLocalBackupCreate(store)}
      onCreateEncryptedBackup={() => void handleEncryptedBackupCreate(store)}
      onRestoreBackup={() => void handleLocalBackupRestore(store)}
      onRestoreEncryptedBackup={() => void handleEncryptedBackupRestore(store)}
    />
  );
}
