// The Donors page's handler.
import { emptyDonorForm } from "../../ground/constants";
import { coreTexts } from "../../ground/coreTexts";
import type { AppStore } from "../../state";
import { run } from "../../state/run";
import "./commands";

export function handleDonorSubmit(store: AppStore) {
  return run(store, {
    action: "donor-submit",
    emptiesForm: "newDonor",
    clear: ["donorError"],
    // English in both languages, as the core's own texts.
    check: (state) => (state.newDonor.name.trim() === "" ? coreTexts.donorNameRequired : ""),
    command: "create_donor",
    args: (state) => ({ input: state.newDonor, sessionToken: state.sessionToken }),
    error: "donorError",
    success: (donors) => ({ donors, newDonor: emptyDonorForm }),
  });
}
