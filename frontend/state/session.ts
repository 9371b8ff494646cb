// The signed-in session and the records it delivered (the client session),
// with the storage locations and the user list fetched beside it.
import type {
  Account,
  ChurchProfile,
  ConferenceRemittance,
  ConferenceRemittanceBatch,
  Department,
  Donation,
  Donor,
  Expense,
  Fund,
  InternalTransfer,
  LocalUser,
  MonthlyCloseStatus,
  StorageLocations,
  UserAccount,
  WeeklyBatch,
} from "../ground/types";
import { defineSlice } from "./slice";

export interface SessionState {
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
}

export const sessionSlice = defineSlice<SessionState>(
  {
    churchProfile: null,
    user: null,
    sessionToken: "",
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
    storageLocations: null,
    storageLocationsError: "",
    users: [],
  },
  // The church profile stays, so the sign-in screen keeps the church's name and language.
  [
    "user",
    "sessionToken",
    "donors",
    "donations",
    "expenses",
    "internalTransfers",
    "conferenceRemittances",
    "conferenceRemittanceBatches",
    "funds",
    "accounts",
    "weeklyBatches",
    "departments",
    "monthlyCloseStatuses",
    "storageLocationsError",
    "users",
  ],
);
