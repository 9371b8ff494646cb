// The Backup page's actions. Each one first empties both message lines; a
// failure of a dialog or a command at any step shows its text in the error
// line and ends the action, keeping the typed password. A cancelled prompt
// or dialog ends it silently. A finished restore signs out, since the core
// has ended every session.
import { call } from "../../commands";
import { uiLanguageOf } from "../../ground/navigation";
import { signOutAndReset } from "../../state/signOut";
import { openDialog, type OpenDialogOptions } from "../../shell";
import type { AppStore } from "../../state";
import { errorText } from "../../state/run";
import "./commands";
import { backupTexts, encryptedBackupFilter } from "./labels";

type Texts = (typeof backupTexts)["English"];

/**
 * The page's least password length, in UTF-16 code units with blanks counted.
 * Every character takes at least as many UTF-8 bytes as code units, so what
 * passes here also passes the core's own test in bytes.
 */
export const minimumBackupPasswordLength = 12;

function backupAction(store: AppStore, action: string, body: (texts: Texts) => Promise<void>): Promise<boolean> {
  return store.exclusive(action, async () => {
    store.patch({ backupError: "", backupMessage: "" });
    const texts = backupTexts[uiLanguageOf(store.get().churchProfile)];
    try {
      await body(texts);
    } catch (error) {
      store.patch({ backupError: errorText(error) });
    }
  });
}

/** The chosen path, or null when the dialog was cancelled (any answer that is not a text). */
async function choosePath(options: OpenDialogOptions): Promise<string | null> {
  const answer: unknown = await openDialog(options);
  return typeof answer === "string" ? answer : null;
}

const folderChoice: OpenDialogOptions = { directory: true, multiple: false };
const encryptedFileChoice: OpenDialogOptions = { directory: false, multiple: false, filters: [encryptedBackupFilter] };

/** Shows the too-short text and answers false when the typed password is too short. */
function passwordLongEnough(store: AppStore, texts: Texts): boolean {
  if (store.get().backupPassword.length >= minimumBackupPasswordLength) return true;
  store.patch({ backupError: texts.passwordTooShort });
  return false;
}

const token = (store: AppStore) => store.get().sessionToken;

export function setBackupPassword(store: AppStore, backupPassword: string): void {
  store.patch({ backupPassword });
}

export function handleLocalBackupCreate(store: AppStore): Promise<boolean> {
  return backupAction(store, "create-local-backup", async (texts) => {
    const folder = await choosePath(folderChoice);
    if (folder === null) return;
    const path = await call("create_local_backup", { destinationDir: folder, sessionToken: token(store) });
    store.patch({ backupMessage: texts.backupCreated.replace("{path}", path) });
  });
}

export function handleEncryptedBackupCreate(store: AppStore): Promise<boolean> {
  return backupAction(store, "create-encrypted-backup", async (texts) => {
    if (!passwordLongEnough(store, texts)) return;
    const folder = await choosePath(folderChoice);
    if (folder === null) return;
    const path = await call("create_encrypted_backup", {
      destinationDir: folder,
      input: { password: store.get().backupPassword },
      sessionToken: token(store),
    });
    store.patch({ backupPassword: "", backupMessage: texts.encryptedBackupCreated.replace("{path}", path) });
  });
}

export function handleLocalBackupRestore(store: AppStore): Promise<boolean> {
  return backupAction(store, "restore-local-backup", async (texts) => {
    if (!window.confirm(texts.folderRestorePrompt)) return;
    const folder = await choosePath(folderChoice);
    if (folder === null) return;
    const message = await call("restore_local_backup", { backupDir: folder, sessionToken: token(store) });
    await signOutAndReset(store);
    // The restore ended every session; its closing text is the one line kept
    // across that sign-out, for whoever signs in next to the restored books.
    store.patch({ backupMessage: message });
  });
}

export function handleEncryptedBackupRestore(store: AppStore): Promise<boolean> {
  return backupAction(store, "restore-encrypted-backup", async (texts) => {
    if (!passwordLongEnough(store, texts)) return;
    if (!window.confirm(texts.encryptedRestorePrompt)) return;
    const file = await choosePath(encryptedFileChoice);
    if (file === null) return;
    const message = await call("restore_encrypted_backup", {
      backupFile: file,
      input: { password: store.get().backupPassword },
      sessionToken: token(store),
    });
    await signOutAndReset(store);
    store.patch({ backupPassword: "", backupMessage: message });
  });
}
