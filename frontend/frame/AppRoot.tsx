// The root component: every piece of client state, the entry-screen choice, and once a
// user is signed in the frame (sidebar, topbar, dialogs and the page of the section).

import { useCallback, useEffect, useState } from "react";
import { invoke } from "../invoke";
import "./styles.css";
import {
  currentMonth,
  currentYear,
  emptyAccountForm,
  emptyDonationForm,
  emptyDonorForm,
  emptyExpenseForm,
  emptyFundForm,
  emptyNewUserForm,
  emptyRecoveryForm,
  emptyRemittanceForm,
  emptySetupForm,
  emptyTransferForm,
  emptyWeeklyBatchForm,
  legalTermsVersion,
  type AccountForm,
  type DonationForm,
  type DonorForm,
  type ExpenseForm,
  type FundForm,
  type NewUserForm,
  type RecoveryForm,
  type RemittanceForm,
  type SetupForm,
  type TransferForm,
  type WeeklyBatchForm,
} from "./constants";
import { roleLabel, sectionLabel } from "./labels";
import { sectionsForRole, uiLanguageOf, yearOptions } from "./navigation";
import { closedMonthKeys, isDateInClosedMonth, yearMonthOf } from "./periods";
import { PageSwitch } from "./PageSwitch";
import { Sidebar } from "./Sidebar";
import { Topbar } from "./Topbar";
import { LegalTermsScreen } from "./entry/LegalTermsScreen";
import { LoadingScreen } from "./entry/LoadingScreen";
import { LoginScreen, type LoginData } from "./entry/LoginScreen";
import { RecoveryKeyDialog } from "./entry/RecoveryKeyDialog";
import { SetupScreen } from "./entry/SetupScreen";
import type {
  Account,
  AppSnapshot,
  AuditLogEntry,
  ChurchProfile,
  ConferenceRemittance,
  ConferenceRemittanceBatch,
  Department,
  Donation,
  Donor,
  Expense,
  Fund,
  InternalTransfer,
  Language,
  LocalUser,
  MonthlyCloseStatus,
  RecoveryKeyNotice,
  RecoveryKeyResult,
  StorageLocations,
  UserAccount,
  WeeklyBatch,
} from "./types";

export type AppScreen = "loading" | "legal" | "setup" | "login" | "dashboard";

export interface SelectedMonth {
  year: number;
  month: number;
}

export interface StatementFilters {
  year: number;
  language: string;
  donorId: string;
}

export interface PasswordForm {
  currentPassword: string;
  newPassword: string;
  confirmPassword: string;
}

export interface EditingUser {
  fullName: string;
  role: string;
}

export interface AppState {
  // Screen and navigation
  appScreen: AppScreen;
  activeSection: string;
  selectedMonth: SelectedMonth;
  selectedYear: number;
  statementFilters: StatementFilters;
  // Entry screens
  legalLanguage: string;
  legalAccepted: boolean;
  legalError: string;
  setupData: SetupForm;
  setupError: string;
  loginData: LoginData;
  loginError: string;
  recoveryForm: RecoveryForm;
  recoveryError: string;
  recoveryMessage: string;
  recoveryKeyNotice: RecoveryKeyNotice | null;
  // Client session
  churchProfile: ChurchProfile | null;
  user: LocalUser | null;
  sessionToken: string;
  donors: Donor[];
  donations: Donation[];
  expenses: Expense[];
  internalTransfers: InternalTransfer[];
  conferenceRemittances: ConferenceRemittance[];
  conferenceRemittanceBatches: ConferenceRemittanceBatch[];
  funds: Fund[];
  accounts: Account[];
  weeklyBatches: WeeklyBatch[];
  departments: Department[];
  monthlyCloseStatuses: MonthlyCloseStatus[];
  storageLocations: StorageLocations | null;
  storageLocationsError: string;
  users: UserAccount[];
  // Report results
  monthlySummary: unknown;
  monthlySummaryError: string;
  annualSummary: unknown;
  annualSummaryError: string;
  conferenceReport: unknown;
  conferenceReportError: string;
  statements: unknown[];
  statementsError: string;
  auditLogs: AuditLogEntry[];
  auditLogsError: string;
  journalIntegrity: unknown;
  journalIntegrityError: string;
  // Page forms and edit markers
  newDonor: DonorForm;
  newDonation: DonationForm;
  editingDonationId: number | null;
  newExpense: ExpenseForm;
  editingExpenseId: number | null;
  newTransfer: TransferForm;
  editingTransferId: number | null;
  newWeeklyBatch: WeeklyBatchForm;
  newFund: FundForm;
  editingFundId: number | null;
  newAccount: AccountForm;
  editingAccountId: number | null;
  newConferenceRemittance: RemittanceForm;
  backupPassword: string;
  // Settings
  profileForm: ChurchProfile | null;
  newUser: NewUserForm;
  editingUserId: number | null;
  editingUser: EditingUser;
  passwordForm: PasswordForm;
  // Dialogs
  donationVoidTarget: unknown;
  donationVoidReason: string;
  expenseVoidTarget: unknown;
  expenseVoidReason: string;
  weeklyCloseDialog: unknown;
  weeklyReopenDialog: unknown;
  monthlyCloseDialog: unknown;
  monthlyReopenDialog: unknown;
  annualCloseDialog: unknown;
  annualReopenDialog: unknown;
  remittanceVoidDialog: unknown;
  // Message texts
  donorError: string;
  donationError: string;
  expenseError: string;
  transferError: string;
  weeklyBatchError: string;
  fundError: string;
  accountError: string;
  voidError: string;
  conferenceRemittanceError: string;
  backupMessage: string;
  backupError: string;
  profileError: string;
  profileSuccess: string;
  userManagementError: string;
  userManagementSuccess: string;
  passwordError: string;
  passwordSuccess: string;
}

const emptyPasswordForm: PasswordForm = { currentPassword: "", newPassword: "", confirmPassword: "" };
const emptyLoginData: LoginData = { username: "", password: "" };
const emptyEditingUser: EditingUser = { fullName: "", role: "Viewer" };

// The records loaded for a signed-in user: empty before sign-in and again after sign-out.
function emptySessionRecords() {
  return {
    donors: [],
    donations: [],
    expenses: [],
    internalTransfers: [],
    conferenceRemittances: [],
    conferenceRemittanceBatches: [],
    funds: [],
    accounts: [],
    weeklyBatches: [],
    departments: [],
    monthlyCloseStatuses: [],
  } satisfies Partial<AppState>;
}

export function initialAppState(): AppState {
  return {
    appScreen: "loading",
    activeSection: "Dashboard",
    selectedMonth: { year: currentYear, month: currentMonth },
    selectedYear: currentYear,
    statementFilters: { year: currentYear, language: "English", donorId: "" },
    legalLanguage: "Spanish",
    legalAccepted: false,
    legalError: "",
    setupData: emptySetupForm,
    setupError: "",
    loginData: emptyLoginData,
    loginError: "",
    recoveryForm: emptyRecoveryForm,
    recoveryError: "",
    recoveryMessage: "",
    recoveryKeyNotice: null,
    churchProfile: null,
    user: null,
    sessionToken: "",
    ...emptySessionRecords(),
    storageLocations: null,
    storageLocationsError: "",
    users: [],
    monthlySummary: null,
    monthlySummaryError: "",
    annualSummary: null,
    annualSummaryError: "",
    conferenceReport: null,
    conferenceReportError: "",
    statements: [],
    statementsError: "",
    auditLogs: [],
    auditLogsError: "",
    journalIntegrity: null,
    journalIntegrityError: "",
    newDonor: emptyDonorForm,
    newDonation: emptyDonationForm,
    editingDonationId: null,
    newExpense: emptyExpenseForm,
    editingExpenseId: null,
    newTransfer: emptyTransferForm,
    editingTransferId: null,
    newWeeklyBatch: emptyWeeklyBatchForm,
    newFund: emptyFundForm,
    editingFundId: null,
    newAccount: emptyAccountForm,
    editingAccountId: null,
    newConferenceRemittance: emptyRemittanceForm,
    backupPassword: "",
    profileForm: null,
    newUser: emptyNewUserForm,
    editingUserId: null,
    editingUser: emptyEditingUser,
    passwordForm: emptyPasswordForm,
    donationVoidTarget: null,
    donationVoidReason: "",
    expenseVoidTarget: null,
    expenseVoidReason: "",
    weeklyCloseDialog: null,
    weeklyReopenDialog: null,
    monthlyCloseDialog: null,
    monthlyReopenDialog: null,
    annualCloseDialog: null,
    annualReopenDialog: null,
    remittanceVoidDialog: null,
    donorError: "",
    donationError: "",
    expenseError: "",
    transferError: "",
    weeklyBatchError: "",
    fundError: "",
    accountError: "",
    voidError: "",
    conferenceRemittanceError: "",
    backupMessage: "",
    backupError: "",
    profileError: "",
    profileSuccess: "",
    userManagementError: "",
    userManagementSuccess: "",
    passwordError: "",
    passwordSuccess: "",
  };
}

// A refused command call rejects with the core's error text.
export function errorText(error: unknown): string {
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  return String(error);
}

export async function resolveEntryScreen(): Promise<"legal" | "setup" | "login"> {
  const accepted = await invoke<boolean>("has_accepted_legal_terms");
  if (!accepted) return "legal";
  const configured = await invoke<boolean>("is_configured");
  return configured ? "login" : "setup";
}

export function topbarYearFor(state: Pick<AppState, "activeSection" | "selectedMonth" | "statementFilters" | "selectedYear">): number {
  if (state.activeSection === "Monthly Close" || state.activeSection === "Reports") return state.selectedMonth.year;
  if (state.activeSection === "Annual Statements") return state.statementFilters.year;
  return state.selectedYear;
}

const legalMessages = {
  English: {
    notTicked: "You must check that you read and accept the terms before using the application.",
    notRecorded: "Could not record legal terms acceptance.",
    quitFailed: "You cannot continue without accepting the terms. Close the application to exit. Detail: ",
  },
  Spanish: {
    notTicked: "Debes marcar que leíste y aceptas las condiciones para usar la aplicación.",
    notRecorded: "No se pudo registrar la aceptación de condiciones.",
    quitFailed: "No se puede continuar sin aceptar las condiciones. Cierra la aplicación para salir. Detalle: ",
  },
} as const;

const recoveryMessages = {
  English: {
    username: "Enter the username.",
    recoveryKey: "Enter the recovery key.",
    short: "New password must be at least 8 characters.",
    mismatch: "New password and confirmation do not match.",
    newKeyTitle: "New recovery key",
    newKeyMessage: "The previous key no longer works. Save this new key now.",
  },
  Spanish: {
    username: "Escribe el usuario.",
    recoveryKey: "Escribe la clave de recuperación.",
    short: "La nueva contraseña debe tener al menos 8 caracteres.",
    mismatch: "La nueva contraseña y la confirmación no coinciden.",
    newKeyTitle: "Nueva clave de recuperación",
    newKeyMessage: "La clave anterior ya no sirve. Guarda esta nueva clave ahora.",
    success: "Contraseña restablecida. Guarda la nueva clave de recuperación.",
  },
} as const;

const firstKeyNotice = {
  English: {
    title: "Recovery key",
    message: "Save this key now. It is shown once and can reset the password if it is forgotten.",
  },
  Spanish: {
    title: "Clave de recuperación",
    message: "Guarda esta clave ahora. Se muestra una sola vez y permite restablecer la contraseña si se olvida.",
  },
} as const;

export function setupCheck(data: SetupForm): string {
  if (data.churchName.trim() === "" || data.address.trim() === "") return "Church name and address are required.";
  if (data.city.trim() === "" || data.state.trim() === "" || data.zipCode.trim() === "") {
    return "City, state, and ZIP code are required.";
  }
  if (data.fullName.trim() === "" || data.username.trim() === "") return "Full name and username are required.";
  if (data.password.length < 8) return "Password must be at least 8 characters.";
  if (data.password !== data.confirmPassword) return "Passwords do not match.";
  return "";
}

export function recoveryCheck(form: RecoveryForm, language: Language): string {
  const messages = recoveryMessages[language];
  if (form.username.trim() === "") return messages.username;
  if (form.recoveryKey.trim() === "") return messages.recoveryKey;
  if (form.newPassword.length < 8) return messages.short;
  if (form.newPassword !== form.confirmPassword) return messages.mismatch;
  return "";
}

export function AppRoot() {
  const [state, setState] = useState<AppState>(initialAppState);
  const patch = useCallback((changes: Partial<AppState> | ((previous: AppState) => Partial<AppState>)) => {
    setState((previous) => ({ ...previous, ...(typeof changes === "function" ? changes(previous) : changes) }));
  }, []);

  // Values derived on every drawing.
  const uiLanguage = uiLanguageOf(state.churchProfile);
  const dateFormat = state.churchProfile
    ? state.churchProfile.dateFormat
    : state.setupData.dateFormat || "Auto";
  const role = state.user?.role;
  const visibleSections = sectionsForRole(role);
  const topbarYear = topbarYearFor(state);
  const topbarYearOptions = yearOptions(topbarYear);
  const closedKeys = closedMonthKeys(state.monthlyCloseStatuses);

  // The entry decision, once, when the root is first shown.
  useEffect(() => {
    let mounted = true;
    resolveEntryScreen().then(
      (screen) => {
        if (mounted) patch({ appScreen: screen });
      },
      (error) => {
        if (mounted) patch({ setupError: errorText(error), appScreen: "setup" });
      },
    );
    return () => {
      mounted = false;
    };
  }, [patch]);

  // Every new session token reloads the month statuses; an answer for a replaced token is dropped.
  useEffect(() => {
    const token = state.sessionToken;
    if (token === "") return;
    let current = true;
    invoke<MonthlyCloseStatus[]>("list_monthly_close_statuses", { sessionToken: token }).then(
      (statuses) => {
        if (current) patch({ monthlyCloseStatuses: Array.isArray(statuses) ? statuses : [] });
      },
      () => {
        if (current) patch({ monthlyCloseStatuses: [] });
      },
    );
    return () => {
      current = false;
    };
  }, [state.sessionToken, patch]);

  const loadStorageLocations = async (token: string = state.sessionToken) => {
    if (token === "") return;
    try {
      const locations = await invoke<StorageLocations>("get_storage_locations", { sessionToken: token });
      patch({ storageLocations: locations, storageLocationsError: "" });
    } catch (error) {
      patch({ storageLocationsError: errorText(error) });
    }
  };

  // Kept for the close pages, which reload the statuses after a month close or reopen.
  const refreshMonthlyCloseStatuses = async (token: string = state.sessionToken) => {
    if (token === "") {
      patch({ monthlyCloseStatuses: [] });
      return;
    }
    try {
      const statuses = await invoke<MonthlyCloseStatus[]>("list_monthly_close_statuses", { sessionToken: token });
      patch({ monthlyCloseStatuses: Array.isArray(statuses) ? statuses : [] });
    } catch {
      patch({ monthlyCloseStatuses: [] });
    }
  };

  const applySessionSnapshot = (snapshot: AppSnapshot) => {
    patch({
      churchProfile: snapshot.churchProfile,
      profileForm: snapshot.churchProfile,
      user: snapshot.user,
      sessionToken: snapshot.sessionToken,
      donors: snapshot.donors ?? [],
      donations: snapshot.donations ?? [],
      expenses: snapshot.expenses ?? [],
      internalTransfers: snapshot.internalTransfers ?? [],
      conferenceRemittances: snapshot.conferenceRemittances ?? [],
      conferenceRemittanceBatches: snapshot.conferenceRemittanceBatches ?? [],
      funds: snapshot.funds ?? [],
      accounts: snapshot.accounts ?? [],
      weeklyBatches: snapshot.weeklyBatches ?? [],
      departments: snapshot.departments ?? [],
      statements: [],
      statementsError: "",
    });
    void loadStorageLocations(snapshot.sessionToken);
    if (typeof snapshot.recoveryKey === "string" && snapshot.recoveryKey !== "") {
      const texts = firstKeyNotice[uiLanguageOf(snapshot.churchProfile)];
      patch({ recoveryKeyNotice: { recoveryKey: snapshot.recoveryKey, title: texts.title, message: texts.message } });
    }
  };

  const openMonthlyCloseFor = (date: string) => {
    const period = yearMonthOf(date);
    if (period !== null) {
      patch((previous) => ({
        selectedMonth: period,
        selectedYear: period.year,
        statementFilters: { ...previous.statementFilters, year: period.year },
        monthlySummary: null,
        monthlySummaryError: "",
      }));
    }
    patch({ activeSection: "Monthly Close" });
  };

  const changeTopbarYear = (year: number) => {
    if (!Number.isInteger(year)) return;
    patch((previous) => ({
      selectedYear: year,
      selectedMonth: { ...previous.selectedMonth, year },
      statementFilters: { ...previous.statementFilters, year },
      monthlySummary: null,
      monthlySummaryError: "",
      conferenceReport: null,
      conferenceReportError: "",
      annualSummary: null,
      annualSummaryError: "",
      statements: [],
      statementsError: "",
    }));
  };

  const signOutAndReset = async () => {
    const token = state.sessionToken;
    if (token !== "") {
      try {
        await invoke("logout", { sessionToken: token });
      } catch (error) {
        console.warn("Could not invalidate backend session during logout.", error);
      }
    }
    patch({
      user: null,
      sessionToken: "",
      ...emptySessionRecords(),
      monthlySummary: null,
      statements: [],
      statementsError: "",
      auditLogs: [],
      users: [],
      newUser: emptyNewUserForm,
      editingUserId: null,
      editingUser: emptyEditingUser,
      newDonor: emptyDonorForm,
      newDonation: emptyDonationForm,
      newExpense: emptyExpenseForm,
      newWeeklyBatch: emptyWeeklyBatchForm,
      newFund: emptyFundForm,
      newAccount: emptyAccountForm,
      editingFundId: null,
      editingAccountId: null,
      editingDonationId: null,
      editingExpenseId: null,
      passwordForm: emptyPasswordForm,
      recoveryForm: emptyRecoveryForm,
      recoveryError: "",
      recoveryMessage: "",
      recoveryKeyNotice: null,
      loginData: emptyLoginData,
      activeSection: "Dashboard",
      appScreen: "login",
    });
  };

  const handleLegalAccept = async () => {
    patch({ legalError: "" });
    const language: Language = state.legalLanguage === "Spanish" ? "Spanish" : "English";
    const messages = legalMessages[language];
    if (!state.legalAccepted) {
      patch({ legalError: messages.notTicked });
      return;
    }
    try {
      const recorded = await invoke<boolean>("accept_legal_terms", {
        input: { termsVersion: legalTermsVersion, language: state.legalLanguage, accepted: true },
      });
      if (recorded !== true) {
        patch({ legalError: messages.notRecorded });
        return;
      }
      const screen = await resolveEntryScreen();
      patch({ appScreen: screen });
    } catch (error) {
      patch({ legalError: errorText(error) });
    }
  };

  const handleLegalDecline = async () => {
    patch({ legalError: "" });
    const language: Language = state.legalLanguage === "Spanish" ? "Spanish" : "English";
    try {
      await invoke("quit_app");
    } catch (error) {
      patch({ legalError: legalMessages[language].quitFailed + errorText(error) });
    }
  };

  const handleSetupFieldChange = (field: keyof SetupForm, value: string) => {
    patch((previous) => ({ setupData: { ...previous.setupData, [field]: value } }));
  };

  const handleSetupSubmit = async () => {
    patch({ setupError: "" });
    const data = state.setupData;
    const problem = setupCheck(data);
    if (problem !== "") {
      patch({ setupError: problem });
      return;
    }
    const { confirmPassword: _confirm, ...input } = data;
    try {
      const snapshot = await invoke<AppSnapshot>("create_initial_setup", { input });
      applySessionSnapshot(snapshot);
      patch({ loginData: { username: data.username.trim(), password: "" }, appScreen: "login" });
    } catch (error) {
      patch({ setupError: errorText(error) });
    }
  };

  const handleLoginSubmit = async () => {
    patch({ loginError: "" });
    try {
      const snapshot = await invoke<AppSnapshot>("login", { input: state.loginData });
      applySessionSnapshot(snapshot);
      patch({ activeSection: "Dashboard", appScreen: "dashboard" });
    } catch (error) {
      patch({ loginError: errorText(error) });
    }
  };

  const handleRecoverySubmit = async () => {
    patch({ recoveryError: "", recoveryMessage: "" });
    const form = state.recoveryForm;
    const language = uiLanguage;
    const problem = recoveryCheck(form, language);
    if (problem !== "") {
      patch({ recoveryError: problem });
      return;
    }
    try {
      const result = await invoke<RecoveryKeyResult>("reset_password_with_recovery", {
        input: { username: form.username, recoveryKey: form.recoveryKey, newPassword: form.newPassword },
      });
      const messages = recoveryMessages[language];
      patch({
        loginData: { username: form.username.trim(), password: "" },
        recoveryForm: emptyRecoveryForm,
        recoveryMessage: language === "Spanish" ? recoveryMessages.Spanish.success : result.message,
        recoveryKeyNotice: {
          recoveryKey: result.recoveryKey,
          title: messages.newKeyTitle,
          message: messages.newKeyMessage,
        },
      });
    } catch (error) {
      patch({ recoveryError: errorText(error) });
    }
  };

  const recoveryDialog = state.recoveryKeyNotice && (
    <RecoveryKeyDialog
      key={state.recoveryKeyNotice.recoveryKey}
      language={uiLanguage}
      title={state.recoveryKeyNotice.title}
      message={state.recoveryKeyNotice.message}
      recoveryKey={state.recoveryKeyNotice.recoveryKey}
      onClose={() => patch({ recoveryKeyNotice: null })}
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
          onLanguageChange={(language) => patch({ legalLanguage: language })}
          onAcceptedChange={(accepted) => patch({ legalAccepted: accepted })}
          onAccept={handleLegalAccept}
          onDecline={handleLegalDecline}
        />
      );
    case "setup":
      return (
        <SetupScreen
          setupData={state.setupData}
          setupError={state.setupError}
          onFieldChange={handleSetupFieldChange}
          onSubmit={handleSetupSubmit}
        />
      );
    case "login":
      return (
        <>
          <LoginScreen
            language={uiLanguage}
            churchName={state.churchProfile?.churchName ?? "Pennaroy"}
            loginData={state.loginData}
            loginError={state.loginError}
            recoveryForm={state.recoveryForm}
            recoveryError={state.recoveryError}
            recoveryMessage={state.recoveryMessage}
            onLoginDataChange={(loginData) => patch({ loginData })}
            onRecoveryFormChange={(recoveryForm) => patch({ recoveryForm })}
            onSubmit={handleLoginSubmit}
            onRecoverySubmit={handleRecoverySubmit}
          />
          {recoveryDialog}
        </>
      );
    default:
      break;
  }

  return (
    <main className="app-shell">
      <Sidebar
        sections={visibleSections}
        activeSection={state.activeSection}
        language={uiLanguage}
        onSelect={(section) => patch({ activeSection: section })}
      />
      <section className="workspace">
        <Topbar
          churchName={state.churchProfile?.churchName ?? "Demo Church"}
          title={sectionLabel(state.activeSection, uiLanguage)}
          language={uiLanguage}
          year={topbarYear}
          yearOptions={topbarYearOptions}
          roleText={roleLabel(role ?? "Treasurer", uiLanguage)}
          onYearChange={changeTopbarYear}
          onSignOut={signOutAndReset}
        />
        {recoveryDialog}
        <PageSwitch
          section={state.activeSection}
          role={role}
          language={uiLanguage}
          dateFormat={dateFormat}
          frame={{
            isDateInClosedMonth: (date: string) => isDateInClosedMonth(closedKeys, date),
            openMonthlyCloseFor,
            refreshMonthlyCloseStatuses,
            loadStorageLocations,
            navigate: (section: string) => patch({ activeSection: section }),
          }}
        />
      </section>
    </main>
  );
}
