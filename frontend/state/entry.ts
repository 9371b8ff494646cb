// The legal-terms, setup, sign-in and recovery screens.
import { emptyRecoveryForm, emptySetupForm, type RecoveryForm, type SetupForm } from "../ground/constants";
import type { Language, RecoveryKeyNotice } from "../ground/types";
import { defineSlice } from "./slice";

export interface LoginData {
  username: string;
  password: string;
}

export const emptyLoginData: LoginData = { username: "", password: "" };

export interface EntryState {
  legalLanguage: Language;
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
}

export const entrySlice = defineSlice<EntryState>(
  {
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
  },
  // The legal fields and the setup form stay (the church is set up; the profile held
  // decides the screens' language and date format).
  ["setupError", "loginData", "loginError", "recoveryForm", "recoveryError", "recoveryMessage", "recoveryKeyNotice"],
);
