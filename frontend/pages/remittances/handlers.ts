// The conference remittance batch (pages/remittances/ holds no page of its
// own): the form's line handlers, its submit with the checks in the order the
// user meets them, the void dialog's handlers and the reload of the
// conference report after each change. The Reports page draws the form and the
// batches, calls these with the root's store (`app.store`), and draws
// `RemittanceVoidDialogFor` (./RemittanceVoidDialog.tsx) for the void dialog.
//
// Every message follows the interface language; the core's refusals go
// through `translateRemittanceError`.
import { call } from "../../commands";
import { emptyRemittanceForm, type RemittanceForm, type RemittanceLineForm } from "../../ground/constants";
import { invalidDateMessage, parseDisplayDate } from "../../ground/dates";
import { positiveAmountCents } from "../../ground/money";
import { dateFormatOf, uiLanguageOf } from "../../ground/navigation";
import type { ConferenceRemittanceBatch, Language } from "../../ground/types";
import type { AppState, AppStore } from "../../state";
import { errorText, run } from "../../state/run";
import type { RemittanceBatchInput, RemittanceBatchLineInput, RemittanceLists } from "./commands";
import { remittanceMessages } from "./labels";
import { translateRemittanceError } from "./translate";

const blank = (text: string) => text.trim() === "";

/**
 * The form checked in order: the first fault's message, or the input to send.
 * A line whose fund and notes are blank and whose amount cannot be read is
 * dropped. Nothing the user typed is trimmed in what is sent.
 */
export function remittanceBatchInput(
  form: RemittanceForm,
  dateFormat: string,
  language: Language,
): { error: string } | { input: RemittanceBatchInput } {
  const messages = remittanceMessages[language];
  const date = parseDisplayDate(form.date, dateFormat, language);
  if (date === null) return { error: invalidDateMessage(dateFormat, language) };
  if (form.account === "") return { error: messages.selectAccount };
  if (blank(form.recipient)) return { error: messages.recipientRequired };
  const kept = form.lines
    .map((line) => ({ fund: line.fund, amountCents: positiveAmountCents(line.amount), notes: line.notes }))
    .filter((line) => !(blank(line.fund) && blank(line.notes) && line.amountCents === null));
  if (kept.length === 0) return { error: messages.linesRequired };
  const lines: RemittanceBatchLineInput[] = [];
  for (const line of kept) {
    if (blank(line.fund)) return { error: messages.lineFundRequired };
    if (line.amountCents === null) return { error: messages.lineAmountInvalid };
    lines.push({ fund: line.fund, amountCents: line.amountCents, notes: line.notes });
  }
  const { account, recipient, reference, notes } = form;
  return { input: { date, account, recipient, reference, notes, lines } };
}

/**
 * The field the form's error line speaks of, by the checks above: "date", "account",
 * "recipient", or a line's "lineFund-<index>" or "lineAmount-<index>" (the first line's
 * fund when no line is kept); null for any other text.
 */
export function remittanceFault(form: RemittanceForm, error: string, dateFormat: string, language: Language): string | null {
  if (error === "") return null;
  const messages = remittanceMessages[language];
  if (error === invalidDateMessage(dateFormat, language)) return "date";
  if (error === messages.selectAccount) return "account";
  if (error === messages.recipientRequired) return "recipient";
  if (error === messages.linesRequired) return "lineFund-0";
  const kept = form.lines
    .map((line, index) => ({ index, fund: line.fund, amountCents: positiveAmountCents(line.amount), notes: line.notes }))
    .filter((line) => !(blank(line.fund) && blank(line.notes) && line.amountCents === null));
  for (const line of kept) {
    if (blank(line.fund)) return error === messages.lineFundRequired ? `lineFund-${line.index}` : null;
    if (line.amountCents === null) return error === messages.lineAmountInvalid ? `lineAmount-${line.index}` : null;
  }
  return null;
}

function interfaceOf(state: AppState): { language: Language; dateFormat: string } {
  return { language: uiLanguageOf(state.churchProfile), dateFormat: dateFormatOf(state.churchProfile) };
}

function listsPatch([conferenceRemittances, conferenceRemittanceBatches]: RemittanceLists): Partial<AppState> {
  return { conferenceRemittances, conferenceRemittanceBatches };
}

/** Reloads the report of the selected month; a refusal keeps the old report and shows its text. Never fails. */
export async function loadConferenceReport(store: AppStore): Promise<void> {
  store.patch({ conferenceReportError: "" });
  const state = store.get();
  try {
    const report = await call("get_conference_report", { input: state.selectedMonth, sessionToken: state.sessionToken });
    store.patch({ conferenceReport: report });
  } catch (error) {
    store.patch({ conferenceReportError: errorText(error) });
  }
}

function patchLines(store: AppStore, change: (lines: RemittanceLineForm[]) => RemittanceLineForm[]): void {
  store.patch((current) => {
    const lines = change(current.newConferenceRemittance.lines);
    return {
      newConferenceRemittance: {
        ...current.newConferenceRemittance,
        lines: lines.length > 0 ? lines : [{ fund: "", amount: "", notes: "" }],
      },
    };
  });
}

export function handleRemittanceLineChange(store: AppStore, index: number, changes: Partial<RemittanceLineForm>): void {
  patchLines(store, (lines) => lines.map((line, at) => (at === index ? { ...line, ...changes } : line)));
}

export function handleRemittanceLineAdd(store: AppStore): void {
  patchLines(store, (lines) => [...lines, { fund: "", amount: "", notes: "" }]);
}

export function handleRemittanceLineRemove(store: AppStore, index: number): void {
  patchLines(store, (lines) => lines.filter((_, at) => at !== index));
}

export function handleRemittanceSubmit(store: AppStore): Promise<boolean> {
  const state = store.get();
  const { language, dateFormat } = interfaceOf(state);
  const checked = remittanceBatchInput(state.newConferenceRemittance, dateFormat, language);
  return run(store, {
    action: "remittance-submit",
    emptiesForm: "newConferenceRemittance",
    clear: ["conferenceRemittanceError"],
    check: () => ("error" in checked ? checked.error : ""),
    command: "create_conference_remittance_batch",
    // Built only when `check` passed, so the form was valid.
    args: (now) => ({ input: (checked as { input: RemittanceBatchInput }).input, sessionToken: now.sessionToken }),
    error: "conferenceRemittanceError",
    errorText: (text) => translateRemittanceError(text, language),
    success: async (lists) => {
      store.patch({ ...listsPatch(lists), newConferenceRemittance: emptyRemittanceForm() });
      await loadConferenceReport(store);
    },
  });
}

export function handleRemittanceVoidOpen(store: AppStore, batch: ConferenceRemittanceBatch): void {
  store.patch({ conferenceRemittanceError: "", remittanceVoidDialog: { batch, reason: "" } });
}

export function handleRemittanceVoidReasonChange(store: AppStore, reason: string): void {
  store.patch((current) =>
    current.remittanceVoidDialog ? { remittanceVoidDialog: { ...current.remittanceVoidDialog, reason } } : {},
  );
}

/** Cancel shuts the dialog and empties the error line it may have filled. */
export function handleRemittanceVoidCancel(store: AppStore): void {
  store.patch({ remittanceVoidDialog: null, conferenceRemittanceError: "" });
}

export function handleRemittanceVoidSubmit(store: AppStore): Promise<boolean> {
  const state = store.get();
  const { language } = interfaceOf(state);
  const dialog = state.remittanceVoidDialog;
  if (!dialog) {
    store.patch({ conferenceRemittanceError: "" });
    return Promise.resolve(false);
  }
  const reason = dialog.reason.trim();
  return run(store, {
    action: "remittance-void",
    clear: ["conferenceRemittanceError"],
    check: () => (reason === "" ? remittanceMessages[language].voidReasonRequired : ""),
    command: "void_conference_remittance_batch",
    args: (now) => ({ input: { id: dialog.batch.id, reason }, sessionToken: now.sessionToken }),
    error: "conferenceRemittanceError",
    errorText: (text) => translateRemittanceError(text, language),
    success: async (lists) => {
      store.patch({ ...listsPatch(lists), remittanceVoidDialog: null });
      await loadConferenceReport(store);
    },
  });
}
