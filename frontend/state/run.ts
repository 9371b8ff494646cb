// The command helper of the pages: one action of one control, from clearing
// its message texts to showing the refusal or applying the answer.
//
//   run(store, {
//     action: `archive-fund:${fund.id}`,
//     clear: ["fundError"],
//     command: "archive_fund",
//     args: (state) => ({ input: { id: fund.id }, sessionToken: state.sessionToken }),
//     error: "fundError",
//     success: (funds) => ({ funds }),
//   });
//
// An action ignores a further activation of itself while its own call is
// still running (a double click sends one call, not two); a submit that empties
// its form also for half a second after it succeeded, so the second click does
// not check the emptied form and show a false error. Other actions keep
// working. A refusal, the page's own or the core's, holds nothing back: the
// form is kept, and a corrected one can be sent at once. Controls are not disabled and look the same meanwhile.
//
// A change the core saved but whose usual answer it could not build (its
// lists could not be reloaded from a full disk) comes back as
// {savedButNotRefreshed: REASON}. It is a save: the form is emptied as a
// save empties it, so that Save again cannot record it twice; the error line
// says it was saved and why the page is not refreshed; and the lists are
// reloaded where they can be. Pages need nothing of their own for it.
import { call, type AnswerOf, type ArgsOf, type CommandName } from "../commands";
import { coreTexts } from "../ground/coreTexts";
import { uiLanguageOf } from "../ground/navigation";
import { savedNotRefreshedLabels } from "../kit/labels";
import { initialAppState, type AppState, type AppStore, type TextField } from "./index";

export interface CommandRun<K extends CommandName> {
  /** Names the control: the form's submit, or a row's button with the row's id. */
  action: string;
  /** Message texts emptied first. */
  clear?: readonly TextField[];
  /** The client checks, in order: a non-empty text goes to `error` and nothing is sent. */
  check?: (state: AppState) => string;
  command: K;
  /** The arguments, built from the state as it is when the call is sent. */
  args: (state: AppState) => ArgsOf<K>;
  /**
   * The form the submit empties when it succeeds: a repeat within half a second,
   * the form untouched since, is the second click of the same double click, and
   * is ignored rather than checking the emptied form.
   */
  emptiesForm?: keyof AppState;
  /** Where a refusal's text is shown. */
  error: TextField;
  /** The text shown for a refusal, for pages that translate a fixed set of core texts. */
  errorText?: (text: string) => string;
  /**
   * Applies a successful answer; `started` is the state when the action began
   * (its language, say). It may go on with further calls: a refusal thrown by
   * them is shown in `error` as well.
   */
  success?: (answer: AnswerOf<K>, started: AppState) => Partial<AppState> | void | Promise<Partial<AppState> | void>;
}

const nextTask = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

/** A refused call rejects with the core's error text; anything else is shown as text too. */
export function errorText(error: unknown): string {
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  return String(error);
}

// Made apart from `run`: a closure made inside it would keep that call's
// whole scope, and with it the state as it was before the call, every list
// of the session included, as long as the hold is kept (until the next
// activation of the action).
function holdWhileUnchanged(store: AppStore, action: string, form: keyof AppState): void {
  const emptied = store.get()[form];
  store.holdRepeats(action, () => store.get()[form] === emptied);
}

/** The reason carried by the answer of a change saved but not refreshed; null for any other answer. */
export function savedNotRefreshedReason(answer: unknown): string | null {
  if (typeof answer !== "object" || answer === null || Array.isArray(answer)) return null;
  const reason = (answer as Readonly<Record<string, unknown>>)[coreTexts.savedNotRefreshed];
  return typeof reason === "string" ? reason : null;
}

type ListsReload = (store: AppStore) => Promise<void>;
let reloadLists: ListsReload = async () => {};

/** The frame's reload of the session's lists, run after a change saved but not refreshed. */
export function setListsReload(reload: ListsReload): void {
  reloadLists = reload;
}

async function keepSavedChange<K extends CommandName>(
  store: AppStore,
  step: CommandRun<K>,
  started: AppState,
  reason: string,
): Promise<void> {
  const emptied: Partial<AppState> =
    step.emptiesForm === undefined ? {} : { [step.emptiesForm]: initialAppState()[step.emptiesForm] };
  const warning = savedNotRefreshedLabels[uiLanguageOf(started.churchProfile)].saved + reason;
  store.patch({ ...emptied, [step.error]: warning } as Partial<AppState>);
  if (step.emptiesForm !== undefined) holdWhileUnchanged(store, step.action, step.emptiesForm);
  try {
    await reloadLists(store);
  } catch {
    // What could not be reloaded stays as it was shown; the warning says so.
  }
}

export function run<K extends CommandName>(store: AppStore, step: CommandRun<K>): Promise<boolean> {
  return store.exclusive(step.action, async () => {
    const started = store.get();
    if (step.clear && step.clear.length > 0) {
      store.patch(Object.fromEntries(step.clear.map((field) => [field, ""])) as Partial<AppState>);
    }
    const problem = step.check ? step.check(started) : "";
    if (problem !== "") {
      // The same mistake again: emptied and set again in one step, the line
      // would not change on screen and a screen reader would stay silent (an
      // alert is announced when it appears). The emptied line is drawn first.
      if (step.clear?.includes(step.error) && started[step.error] === problem) await nextTask();
      store.patch({ [step.error]: problem } as Partial<AppState>);
      return;
    }
    try {
      const send = call as (name: K, args: ArgsOf<K>) => Promise<AnswerOf<K>>;
      const answer = await send(step.command, step.args(store.get()));
      const reason = savedNotRefreshedReason(answer);
      if (reason !== null) {
        await keepSavedChange(store, step, started, reason);
        return;
      }
      const changes = step.success ? await step.success(answer, started) : undefined;
      if (changes) store.patch(changes);
      if (step.emptiesForm !== undefined) holdWhileUnchanged(store, step.action, step.emptiesForm);
    } catch (error) {
      const text = errorText(error);
      store.patch({ [step.error]: step.errorText ? step.errorText(text) : text } as Partial<AppState>);
    }
  });
}
