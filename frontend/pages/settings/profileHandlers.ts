// Saving the church profile from the Settings page.
import { uiLanguageOf } from "../../ground/navigation";
import { emptiedMessages, type AppStore } from "../../state";
import { run } from "../../state/run";
import "./commands";
import { settingsMessages } from "./labels";
import { blank, messagesAt } from "./handlerParts";

export function handleProfileSubmit(store: AppStore): Promise<boolean> {
  if (store.get().profileForm === null) {
    store.patch({ profileError: "", profileSuccess: "" });
    return Promise.resolve(false);
  }
  return run(store, {
    action: "save-church-profile",
    clear: ["profileError", "profileSuccess"],
    check: (state) => {
      const form = state.profileForm!;
      const missing = [form.churchName, form.address, form.city, form.state, form.zipCode].some(blank);
      return missing ? messagesAt(state).profileRequired : "";
    },
    command: "update_church_profile",
    args: (state) => ({ input: state.profileForm!, sessionToken: state.sessionToken }),
    error: "profileError",
    // A new language empties every line written in the old one; the page's own
    // texts are drawn again in the new one, its saved line among them.
    success: (profile, started) => {
      const languageChanged = uiLanguageOf(profile) !== uiLanguageOf(started.churchProfile);
      return {
        ...(languageChanged ? emptiedMessages() : {}),
        churchProfile: profile,
        profileForm: profile,
        profileSuccess: settingsMessages[uiLanguageOf(profile)].profileSaved,
      };
    },
  });
}
