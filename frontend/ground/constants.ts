// Values fixed when the script loads, and the empty forms the screens start from.
import legalTerms from "../../config/legal-terms.json";
import type { ChurchProfile } from "./types";

const loadTime = new Date();

export const currentYear: number = loadTime.getFullYear();
export const currentMonth: number = loadTime.getMonth() + 1;

/**
 * Today's local calendar date as "YYYY-MM-DD", read when asked: the UTC date is already
 * tomorrow on a Sunday evening west of Greenwich, and a date read at load goes stale in
 * a window left open overnight.
 */
export function localToday(now: Date = new Date()): string {
  const month = String(now.getMonth() + 1).padStart(2, "0");
  const day = String(now.getDate()).padStart(2, "0");
  return `${String(now.getFullYear()).padStart(4, "0")}-${month}-${day}`;
}

// The forms as the empty functions made them, not yet changed by the user: their
// default date may be worked out again when their page is opened. Every change of
// a form replaces its object, so a changed form is never in here.
const untouchedForms = new WeakSet<object>();

/** Marks a form just emptied or reset, so its default date is kept current. */
export function markUntouched<T extends object>(form: T): T {
  untouchedForms.add(form);
  return form;
}

export function isUntouched(form: object): boolean {
  return untouchedForms.has(form);
}

// Written once for the page and the core.
export const legalTermsVersion: string = legalTerms.version;

// The church's profile and the first Admin account.
export interface SetupForm extends ChurchProfile {
  fullName: string;
  username: string;
  password: string;
  confirmPassword: string;
}

export const emptySetupForm: SetupForm = {
  churchName: "",
  address: "",
  city: "",
  state: "",
  zipCode: "",
  phone: "",
  email: "",
  defaultLanguage: "English",
  dateFormat: "Auto",
  logoPath: "",
  fullName: "",
  username: "",
  password: "",
  confirmPassword: "",
};

export interface DonorForm {
  name: string;
  email: string;
  phone: string;
  preferredLanguage: string;
}

export const emptyDonorForm: DonorForm = { name: "", email: "", phone: "", preferredLanguage: "English" };

export interface DonationForm {
  date: string;
  donorId: string;
  weeklyBatchId: string;
  amount: string;
  fund: string;
  account: string;
  reference: string;
}

export function emptyDonationForm(): DonationForm {
  const today = localToday();
  return markUntouched({
    date: today,
    donorId: "",
    weeklyBatchId: "",
    amount: "",
    fund: "",
    account: "",
    reference: "",
  });
}

export interface ExpenseForm {
  date: string;
  payee: string;
  amount: string;
  fund: string;
  account: string;
  category: string;
  reference: string;
  notes: string;
}

export function emptyExpenseForm(): ExpenseForm {
  const today = localToday();
  return markUntouched({
    date: today,
    payee: "",
    amount: "",
    fund: "",
    account: "",
    category: "",
    reference: "",
    notes: "",
  });
}

export interface TransferForm {
  date: string;
  fromFund: string;
  toFund: string;
  fromAccount: string;
  toAccount: string;
  amount: string;
  reference: string;
  notes: string;
}

export function emptyTransferForm(): TransferForm {
  const today = localToday();
  return markUntouched({
    date: today,
    fromFund: "",
    toFund: "",
    fromAccount: "",
    toAccount: "",
    amount: "",
    reference: "",
    notes: "",
  });
}

export interface RemittanceLineForm {
  fund: string;
  amount: string;
  notes: string;
}

export interface RemittanceForm {
  date: string;
  account: string;
  recipient: string;
  reference: string;
  notes: string;
  lines: RemittanceLineForm[];
}

export function emptyRemittanceForm(): RemittanceForm {
  const today = localToday();
  return markUntouched({
    date: today,
    account: "",
    recipient: "",
    reference: "",
    notes: "",
    lines: [{ fund: "", amount: "", notes: "" }],
  });
}

export interface WeeklyBatchForm {
  title: string;
  weekStartDate: string;
  weekEndDate: string;
  depositDate: string;
  notes: string;
}

export function emptyWeeklyBatchForm(): WeeklyBatchForm {
  const today = localToday();
  return markUntouched({
    title: "",
    weekStartDate: today,
    weekEndDate: today,
    depositDate: "",
    notes: "",
  });
}

export interface FundForm {
  name: string;
  description: string;
  fundScope: string;
}

export const emptyFundForm: FundForm = { name: "", description: "", fundScope: "local" };

export interface AccountForm {
  name: string;
  accountType: string;
  openingBalance: string;
  description: string;
}

export const emptyAccountForm: AccountForm = {
  name: "",
  accountType: "Checking",
  openingBalance: "",
  description: "",
};

export interface RecoveryForm {
  username: string;
  recoveryKey: string;
  newPassword: string;
  confirmPassword: string;
}

export const emptyRecoveryForm: RecoveryForm = {
  username: "",
  recoveryKey: "",
  newPassword: "",
  confirmPassword: "",
};

export interface NewUserForm {
  fullName: string;
  username: string;
  password: string;
  role: string;
}

export const emptyNewUserForm: NewUserForm = { fullName: "", username: "", password: "", role: "Treasurer" };
