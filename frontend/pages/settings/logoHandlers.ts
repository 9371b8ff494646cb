// The church logo: a chosen image is copied into the logos folder.
import { openFile } from "../../shell";
import type { AppStore } from "../../state";
import { errorText, run } from "../../state/run";
import "./commands";
import { messagesAt } from "./handlerParts";

export const logoFilters = [{ name: "Images", extensions: ["png", "jpg", "jpeg", "webp", "gif", "svg"] }];

/** Copies a chosen image into the logos folder; the form points at the copy until the profile is saved. */
export function handleLogoChoose(store: AppStore): Promise<boolean> {
  if (store.get().profileForm === null) return Promise.resolve(false);
  return store.exclusive("choose-logo", async () => {
    const started = store.get();
    let sourcePath: string | null;
    try {
      sourcePath = await openFile(logoFilters);
    } catch (error) {
      store.patch({ profileError: errorText(error) });
      return;
    }
    if (!sourcePath) return;
    await run(store, {
      action: "save-church-logo",
      command: "save_church_logo",
      args: (state) => ({ sourcePath: sourcePath!, sessionToken: state.sessionToken }),
      error: "profileError",
      success: (logoPath) => {
        const form = store.get().profileForm;
        return {
          ...(form ? { profileForm: { ...form, logoPath } } : {}),
          profileSuccess: messagesAt(started).logoCopied,
        };
      },
    });
  });
}
