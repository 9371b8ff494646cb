// The default dates of the entry forms follow the local calendar: a form left
// untouched since it was emptied takes today's date again when its page is
// opened, so a window left open overnight, or a sign-in the next day, does not
// offer yesterday. A form the user has changed keeps what was typed.
import { isUntouched, localToday, markUntouched } from "../ground/constants";
import type { AppState, AppStore } from "./index";

type DatedForm = "newDonation" | "newExpense" | "newTransfer" | "newConferenceRemittance";

const datedForms: readonly DatedForm[] = ["newDonation", "newExpense", "newTransfer", "newConferenceRemittance"];

export function refreshUntouchedDates(store: AppStore): void {
  const state = store.get();
  const today = localToday();
  const changes: Partial<AppState> = {};
  for (const key of datedForms) {
    const form = state[key];
    if (isUntouched(form) && form.date !== today) Object.assign(changes, { [key]: markUntouched({ ...form, date: today }) });
  }
  const batch = state.newWeeklyBatch;
  if (isUntouched(batch) && (batch.weekStartDate !== today || batch.weekEndDate !== today)) {
    changes.newWeeklyBatch = markUntouched({ ...batch, weekStartDate: today, weekEndDate: today });
  }
  if (Object.keys(changes).length > 0) store.patch(changes);
}
