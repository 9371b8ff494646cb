// The backup and restore commands of the Backup page. Each answers a text:
// the new backup's path, or the restore's closing message.
import type { SessionArgs } from "../../commands";

export interface BackupPasswordInput {
  password: string;
}

declare module "../../commands" {
  interface Commands {
    create_local_backup: { args: SessionArgs & { destinationDir: string }; answer: string };
    create_encrypted_backup: {
      args: SessionArgs & { destinationDir: string; input: BackupPasswordInput };
      answer: string;
    };
    restore_local_backup: { args: SessionArgs & { backupDir: string }; answer: string };
    restore_encrypted_backup: {
      args: SessionArgs & { backupFile: string; input: BackupPasswordInput };
      answer: string;
    };
  }
}
