// The root component: it owns the application state (one store made of the
// areas' slices, state/), makes the entry-screen choice, and once a user is
// signed in draws the frame: sidebar, topbar, dialogs and the registered page
// of the active section.
import { useEffect, useMemo, useState, useSyncExternalStore } from "react";
import { call } from "../commands";
import { langAttribute, languageOf, useArrival } from "../kit";
import { sectionLabel, sectionsForRole, showSection } from "../pages/registry";
import type { PageContext } from "../pages/types";
import { createAppStore, type AppState, type AppStore } from "../state";
import { run, setListsReload } from "../state/run";
import { signOutAndReset } from "../state/signOut";
import "./styles.css";
import "../print/print.css";
import { legalTermsVersion } from "../ground/constants";
import {
  handleLegalAccept,
  handleLegalDecline,
  handleLoginSubmit,
  handleRecoverySubmit,
  handleSetupFieldChange,
  handleSetupSubmit,
  setLegalAccepted,
  setLegalLanguage,
  setLoginData,
  setRecoveryForm,
} from "./entry/handlers";
import { LegalTermsScreen } from "./entry/LegalTermsScreen";
import { LoadingScreen } from "./entry/LoadingScreen";
import { LoginScreen } from "./entry/LoginScreen";
import { RecoveryKeyDialog } from "./entry/RecoveryKeyDialog";
import { dismissRestartNotice, entryChurch } from "./entry/RestartNotice";
import { SetupScreen } from "./entry/SetupScreen";
import { roleLabel } from "../ground/labels";
import { canEditRole, isAdminRole, uiLanguageOf, yearOptions } from "../ground/navigation";
import {
  changeTopbarYear,
  loadStorageLocations,
  openMonthlyCloseFor,
  refreshMonthlyCloseStatuses,
  reloadSessionLists,
  resolveEntryScreen,
} from "./operations";
import { PageSwitch } from "./PageSwitch";
import { closedMonthKeys, isDateInClosedMonth } from "../ground/periods";
import { Sidebar } from "./Sidebar";
import { Topbar } from "./Topbar";
import { errorText } from "../state/run";
import type { Language } from "../ground/types";

export function topbarYearFor(
  state: Pick<AppState, "activeSection" | "selectedMonth" | "statementFilters" | "selectedYear">,
): number {
  if (state.activeSection === "Monthly Close" || state.activeSection === "Reports") return state.selectedMonth.year;
  if (state.activeSection === "Annual Statements") return state.statementFilters.year;
  return state.selectedYear;
}

/** The language the screen shows: the terms and the setup form have their own. */
export function shownLanguage(state: AppState): Language {
  if (state.appScreen === "legal") return state.legalLanguage;
  if (state.appScreen === "setup") return languageOf(state.setupData.defaultLanguage);
  return entryChurch(state.churchProfile)?.language ?? uiLanguageOf(null);
}

// A change saved whose lists the core could not give back reloads them here.
setListsReload(reloadSessionLists);

// Every new session token reloads the month statuses; an answer for a replaced
// token is dropped. A hook of its own, not written inside the root: the
// effect's clean-up is kept until the token changes, and a function made
// inside the root keeps the root's variables of that drawing, the state with
// every list of the session among them.
function useMonthStatuses(store: AppStore, token: string) {
  useEffect(() => {
    if (token === "") return;
    let current = true;
    call("list_monthly_close_statuses", { sessionToken: token }).then(
      (statuses) => {
        if (current) store.patch({ monthlyCloseStatuses: Array.isArray(statuses) ? statuses : [] });
      },
      () => {
        if (current) store.patch({ monthlyCloseStatuses: [] });
      },
    );
    return () => {
      current = false;
    };
  }, [token, store]);
}

/** How long the page waits, after its state last changed, before it counts as still. */
const stillAfterMs = 1500;

// When the page has been still a moment (no change of its state: the user
// reads), it asks the window's page extension, where there is one, to
// collect its garbage and give the freed memory back. Waiting for stillness
// keeps that work (up to some 150 ms at a large church) out of a click or a
// keystroke.
function useTidyWhenStill(store: AppStore) {
  useEffect(() => {
    const tidy = (globalThis as { __pennaroyTidy?: () => void }).__pennaroyTidy;
    if (typeof tidy !== "function") return;
    let timer = setTimeout(tidy, stillAfterMs);
    const unsubscribe = store.subscribe(() => {
      clearTimeout(timer);
      timer = setTimeout(tidy, stillAfterMs);
    });
    return () => {
      clearTimeout(timer);
      unsubscribe();
    };
  }, [store]);
}

export function AppRoot() {
  const [store] = useState(createAppStore);
  const state = useSyncExternalStore(store.subscribe, store.get);

  // Values derived on every drawing.
  const uiLanguage = entryChurch(state.churchProfile)?.language ?? uiLanguageOf(null);
  const dateFormat = state.churchProfile ? state.churchProfile.dateFormat : state.setupData.dateFormat || "Auto";
  const role = state.user?.role;
  const topbarYear = topbarYearFor(state);
  const closedKeys = useMemo(() => closedMonthKeys(state.monthlyCloseStatuses), [state.monthlyCloseStatuses]);

  // The entry decision, once, when the root is first shown; an answer after it went away is dropped.
  useEffect(() => {
    let mounted = true;
    resolveEntryScreen().then(
      (screen) => {
        if (mounted) store.patch({ appScreen: screen });
      },
      (error) => {
        if (mounted) store.patch({ setupError: errorText(error), appScreen: "setup" });
      },
    );
    return () => {
      mounted = false;
    };
  }, [store]);

  useMonthStatuses(store, state.sessionToken);
  useTidyWhenStill(store);

  // A restart of the window is told on the entry screens until a user is in.
  useEffect(() => {
    if (state.appScreen === "dashboard") dismissRestartNotice();
  }, [state.appScreen]);

  // The page's language follows the language shown.
  const lang = langAttribute(shownLanguage(state));
  useEffect(() => {
    document.documentElement.lang = lang;
  }, [lang]);

  // A new screen or section starts at its top with focus on its first field.
  useArrival(state.appScreen === "dashboard" ? `dashboard:${state.activeSection}` : state.appScreen);

  const recoveryDialog = state.recoveryKeyNotice && (
    <RecoveryKeyDialog
      key={state.recoveryKeyNotice.recoveryKey}
      language={uiLanguage}
      title={state.recoveryKeyNotice.title}
      message={state.recoveryKeyNotice.message}
      recoveryKey={state.recoveryKeyNotice.recoveryKey}
      onClose={() => store.patch({ recoveryKeyNotice: null })}
    />
  );

  switch (state.appScreen) {
    case "loading":
      return <LoadingScreen language={uiLanguage} />;
    case "legal":
      return (
        <LegalTermsScreen
          language={state.legalLanguage}
          accepted={state.legalAccepted}
          error={state.legalError}
          termsVersion={legalTermsVersion}
          onLanguageChange={(language) => setLegalLanguage(store, language)}
          onAcceptedChange={(accepted) => setLegalAccepted(store, accepted)}
          onAccept={() => void handleLegalAccept(store)}
          onDecline={() => void handleLegalDecline(store)}
        />
      );
    case "setup":
      return (
        <SetupScreen
          setupData={state.setupData}
          setupError={state.setupError}
          onFieldChange={(field, value) => handleSetupFieldChange(store, field, value)}
          onSubmit={() => void handleSetupSubmit(store)}
        />
      );
    case "login":
      return (
        <>
          <LoginScreen
            language={uiLanguage}
            churchName={entryChurch(state.churchProfile)?.name ?? "Pennaroy"}
            loginData={state.loginData}
            loginError={state.loginError}
            recoveryForm={state.recoveryForm}
            recoveryError={state.recoveryError}
            recoveryMessage={state.recoveryMessage}
            onLoginDataChange={(loginData) => setLoginData(store, loginData)}
            onRecoveryFormChange={(recoveryForm) => setRecoveryForm(store, recoveryForm)}
            onSubmit={() => void handleLoginSubmit(store)}
            onRecoverySubmit={() => void handleRecoverySubmit(store)}
          />
          {recoveryDialog}
        </>
      );
    default:
      break;
  }

  const app: PageContext = {
    state,
    store,
    language: uiLanguage,
    dateFormat,
    role,
    canEdit: canEditRole(role),
    isAdmin: isAdminRole(role),
    run: (step) => run(store, step),
    frame: {
      isDateInClosedMonth: (date: string) => isDateInClosedMonth(closedKeys, date),
      openMonthlyCloseFor: (date: string) => openMonthlyCloseFor(store, date),
      refreshMonthlyCloseStatuses: (token?: string) => refreshMonthlyCloseStatuses(store, token),
      loadStorageLocations: (token?: string) => loadStorageLocations(store, token),
      navigate: (section: string) => showSection(section, (shown) => store.patch({ activeSection: shown })),
    },
  };

  return (
    <main className="app-shell">
      <Sidebar
        sections={sectionsForRole(role)}
        activeSection={state.activeSection}
        language={uiLanguage}
        onSelect={(section) => showSection(section, (shown) => store.patch({ activeSection: shown }))}
      />
      <section className="workspace" data-arrival>
        <Topbar
          churchName={state.churchProfile?.churchName ?? "Demo Church"}
          title={sectionLabel(state.activeSection, uiLanguage)}
          language={uiLanguage}
          year={topbarYear}
          yearOptions={yearOptions(topbarYear)}
          roleText={roleLabel(role ?? "Treasurer", uiLanguage)}
          onYearChange={(year) => changeTopbarYear(store, year)}
          onSignOut={() => void signOutAndReset(store)}
        />
        {recoveryDialog}
        <PageSwitch section={state.activeSection} app={app} />
      </section>
    </main>
  );
}
