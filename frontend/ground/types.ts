// Records as the core sends them (camelCase keys, amounts in cents, ISO dates).

export type Language = "English" | "Spanish";

export interface ChurchProfile {
  churchName: string;
  address: string;
  city: string;
  state: string;
  zipCode: string;
  phone: string;
  email: string;
  defaultLanguage: string;
  dateFormat: string;
  logoPath: string;
}

export interface LocalUser {
  fullName: string;
  username: string;
  role: string;
}

export interface Fund {
  id: number | null;
  name: string;
  description: string;
  isDefault: boolean;
  fundScope: string;
  status: string;
}

export interface Account {
  id: number | null;
  name: string;
  accountType: string;
  openingBalanceCents: number;
  status: string;
  description: string;
}

export interface Department {
  id: number | null;
  name: string;
  description: string;
  status: string;
}

export interface Donor {
  id: number | null;
  name: string;
  email: string;
  phone: string;
  preferredLanguage: string;
  yearTotalCents: number;
  status: string;
}

export interface Donation {
  id: number | null;
  date: string;
  donorId: number | null;
  weeklyBatchId: number | null;
  donor: string;
  fund: string;
  fundId: number | null;
  account: string;
  accountId: number | null;
  amountCents: number;
  reference: string;
  status?: string;
}

export interface WeeklyBatch {
  id: number | null;
  title: string;
  weekStartDate: string;
  weekEndDate: string;
  depositDate: string;
  status: string;
  notes: string;
  totalCents: number;
  countedTotalCents: number | null;
  differenceCents: number | null;
  closedAt: string;
  closeNotes: string;
}

export interface Expense {
  id: number | null;
  date: string;
  payee: string;
  fund: string;
  fundId: number | null;
  account: string;
  accountId: number | null;
  amountCents: number;
  category: string;
  reference: string;
  notes: string;
  status?: string;
}

export interface InternalTransfer {
  id: number | null;
  date: string;
  fromFund: string;
  fromFundId: number | null;
  toFund: string;
  toFundId: number | null;
  fromAccount: string;
  fromAccountId: number | null;
  toAccount: string;
  toAccountId: number | null;
  amountCents: number;
  reference: string;
  notes: string;
}

export interface ConferenceRemittance {
  id: number | null;
  date: string;
  fund: string;
  fundId: number | null;
  account: string;
  accountId: number | null;
  amountCents: number;
  recipient: string;
  reference: string;
  notes: string;
  status: string;
}

export interface ConferenceRemittanceBatch {
  id: number | null;
  date: string;
  account: string;
  accountId: number | null;
  totalCents: number;
  recipient: string;
  reference: string;
  notes: string;
  status: string;
  lines: ConferenceRemittance[];
}

export interface ConferenceReportLine {
  name: string;
  totalCents: number;
}

/** The month's posted donations to conference funds, as the core sums them. */
export interface ConferenceReport {
  year: number;
  month: number;
  totalCents: number;
  byFund: ConferenceReportLine[];
  summary: string;
}

export interface UserAccount {
  id: number;
  fullName: string;
  username: string;
  role: string;
  isActive: boolean;
  createdAt: string;
}

export interface MonthlyCloseStatus {
  year: number;
  month: number;
  status: string;
}

export interface StorageLocations {
  appDataDir: string;
  databasePath: string;
  logosDir: string;
  auditJournalDir: string;
}

export interface AuditLogEntry {
  id: number;
  action: string;
  entityType: string;
  entityId: number;
  summary: string;
  beforeJson: string;
  afterJson: string;
  createdAt: string;
}

export interface AuditJournalIntegrityResult {
  isValid: boolean;
  totalEntries: number;
  lastSequence: number;
  lastHash: string;
  stateSequence: number;
  stateLastHash: string;
  checkedAtUnix: number;
  problems: string[];
}

export interface AppSnapshot {
  churchProfile: ChurchProfile;
  user: LocalUser;
  sessionToken: string;
  recoveryKey: string | null;
  donors: Donor[];
  donations: Donation[];
  expenses: Expense[];
  internalTransfers?: InternalTransfer[];
  conferenceRemittances?: ConferenceRemittance[];
  conferenceRemittanceBatches?: ConferenceRemittanceBatch[];
  funds: Fund[];
  accounts: Account[];
  weeklyBatches: WeeklyBatch[];
  departments: Department[];
}

export interface RecoveryKeyResult {
  message: string;
  recoveryKey: string;
}

export interface RecoveryKeyNotice {
  recoveryKey: string;
  title: string;
  message: string;
}

/** One named total of a summary: a fund, an account or a month. */
export interface MonthlyLineItem {
  name: string;
  totalCents: number;
}

/** A month's posted income and expense, with its close status. */
export interface MonthlySummary {
  year: number;
  month: number;
  totalIncomeCents: number;
  totalExpenseCents: number;
  netCents: number;
  closeStatus: string;
  closeNotes: string;
  closedAt: string;
  byFund: MonthlyLineItem[];
  byAccount: MonthlyLineItem[];
  boardSummary: string;
}

/** A fund or account below zero at the year's end. */
export interface AnnualCloseBalanceWarning {
  name: string;
  balanceCents: number;
}

/** A year's posted income and expense, its close status and what blocks its close. */
export interface AnnualSummary extends Omit<MonthlySummary, "month"> {
  byMonth: MonthlyLineItem[];
  unclosedMonths: number[];
  negativeFunds: AnnualCloseBalanceWarning[];
  negativeAccounts: AnnualCloseBalanceWarning[];
}

export interface AnnualStatementDonation {
  date: string;
  fund: string;
  amountCents: number;
  reference: string;
}

/** One donor's posted donations of a calendar year. */
export interface AnnualDonorStatement {
  donorId: number;
  donorName: string;
  donorEmail: string;
  donorPhone: string;
  language: string;
  year: number;
  totalCents: number;
  donations: AnnualStatementDonation[];
}
