// The core's answers for the Backup page's unit tests, recorded by
// testing/record-core.mjs into backup.answers.json. The places named here do
// not exist, so every backup and restore is refused with the core's own text:
// the successful ones run end to end in the real window.
import { churchSteps, englishSetup } from "../../../testing/church.mjs";

export const missingFolder = "/nonexistent-pennaroy-backups";
export const missingFile = "/nonexistent-pennaroy-backups/old.bwbackup";
export const twelveBlanks = " ".repeat(12);

const token = (r) => r.setup.ok.sessionToken;

export default {
  refusals: {
    prepare: churchSteps(englishSetup, "Spanish"),
    requests: [
      (r) => ({ cmd: "get_storage_locations", args: { sessionToken: token(r) } }),
      (r) => ({ cmd: "create_local_backup", args: { destinationDir: missingFolder, sessionToken: token(r) } }),
      (r) => ({
        cmd: "create_encrypted_backup",
        args: { destinationDir: missingFolder, input: { password: twelveBlanks }, sessionToken: token(r) },
      }),
      (r) => ({
        cmd: "restore_encrypted_backup",
        args: { backupFile: missingFile, input: { password: twelveBlanks }, sessionToken: token(r) },
      }),
      (r) => ({ cmd: "restore_local_backup", args: { backupDir: missingFolder, sessionToken: token(r) } }),
      { cmd: "get_storage_locations", args: { sessionToken: "signed-out-token" } },
    ],
  },
};
