// Values fixed when the script loads, and the empty forms the screens start from.
import legalTerms from "../../config/legal-terms.json";
import type { ChurchProfile } from "./types";

const loadTime = new Date();

export const currentYear: number = loadTime.getFullYear();
export const currentMonth: number = loadTime.getMonth() + 1;

// The UTC calendar date, so west of Greenwich in the evening it is already tomorrow.
function utcToday(): string {
  return new Date().toISOString().slice(0, 10);
}

export const todayIso: string = utcToday();

// Written once for the page and the core.
export const legalTermsVersion: string = legalTerms.version;

export const navigationSections = [
  "Dashboard",
  "Donations",
  "Weekly Batches",
  "Monthly Close",
  "Annual Close",
  "Transactions",
  "Internal Transfers",
  "Expenses",
  "Donors",
  "Funds",
  "Accounts",
  "Reports",
  "Audit Log",
  "Annual Statements",
  "Backup",
  "Help",
  "Settings",
] as const;

export type Section = (typeof navigationSections)[number];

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

export const emptyDonationForm: DonationForm = {
  date: utcToday(),
  donorId: "",
  weeklyBatchId: "",
  amount: "",
  fund: "",
  account: "",
  reference: "",
};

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

export const emptyExpenseForm: ExpenseForm = {
  date: utcToday(),
  payee: "",
  amount: "",
  fund: "",
  account: "",
  category: "",
  reference: "",
  notes: "",
};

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

export const emptyTransferForm: TransferForm = {
  date: utcToday(),
  fromFund: "",
  toFund: "",
  fromAccount: "",
  toAccount: "",
  amount: "",
  reference: "",
  notes: "",
};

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

export const emptyRemittanceForm: RemittanceForm = {
  date: utcToday(),
  account: "",
  recipient: "",
  reference: "",
  notes: "",
  lines: [{ fund: "", amount: "", notes: "" }],
};

export interface WeeklyBatchForm {
  title: string;
  weekStartDate: string;
  weekEndDate: string;
  depositDate: string;
  notes: string;
}

export const emptyWeeklyBatchForm: WeeklyBatchForm = {
  title: "",
  weekStartDate: utcToday(),
  weekEndDate: utcToday(),
  depositDate: "",
  notes: "",
};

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
