// The typed map of the program's commands: name -> arguments -> answer.
//
// `call` is `invoke` with the types checked: a misspelt command name, a missing
// or wrong argument key, or a wrong use of the answer fails to compile. Each
// page adds the commands it sends from its own folder, so no two pages edit
// this file for their commands:
//
//   // pages/funds/commands.ts
//   import type { Fund } from "../../ground/types";
//   import type { SessionArgs } from "../../commands";
//   declare module "../../commands" {
//     interface Commands {
//       archive_fund: { args: SessionArgs & { input: FundStatusInput }; answer: Fund[] };
//     }
//   }
//
// The commands of the frame and the entry screens are declared here.
import { invoke } from "./invoke";
import type {
  AppSnapshot,
  ChurchProfile,
  MonthlyCloseStatus,
  RecoveryKeyResult,
  StorageLocations,
} from "./ground/types";

/** A command that takes no argument object. */
export type NoArgs = Record<string, never>;

/** Every command after sign-in carries the held session token. */
export interface SessionArgs {
  sessionToken: string;
}

export interface AcceptLegalTermsInput {
  termsVersion: string;
  language: string;
  accepted: boolean;
}

/** The church profile of the new church, then its first Admin. */
export interface InitialSetupInput extends ChurchProfile {
  fullName: string;
  username: string;
  password: string;
}

export interface LoginInput {
  username: string;
  password: string;
}

export interface ResetPasswordWithRecoveryInput {
  username: string;
  recoveryKey: string;
  newPassword: string;
}

// Open for declaration merging: see the note at the top.
export interface Commands {
  has_accepted_legal_terms: { args: NoArgs; answer: boolean };
  is_configured: { args: NoArgs; answer: boolean };
  accept_legal_terms: { args: { input: AcceptLegalTermsInput }; answer: boolean };
  create_initial_setup: { args: { input: InitialSetupInput }; answer: AppSnapshot };
  login: { args: { input: LoginInput }; answer: AppSnapshot };
  logout: { args: SessionArgs; answer: null };
  reset_password_with_recovery: { args: { input: ResetPasswordWithRecoveryInput }; answer: RecoveryKeyResult };
  get_storage_locations: { args: SessionArgs; answer: StorageLocations };
  list_monthly_close_statuses: { args: SessionArgs; answer: MonthlyCloseStatus[] };
  quit_app: { args: NoArgs; answer: null };
  print_current_window: { args: NoArgs; answer: null };
}

export type CommandName = keyof Commands;
export type ArgsOf<K extends CommandName> = Commands[K]["args"];
export type AnswerOf<K extends CommandName> = Commands[K]["answer"];

// Commands without arguments may be called with none.
type ArgsParameter<K extends CommandName> = ArgsOf<K> extends NoArgs ? [args?: NoArgs] : [args: ArgsOf<K>];

/** Sends one command; resolves with its answer or rejects with the core's error text. */
export function call<K extends CommandName>(name: K, ...args: ArgsParameter<K>): Promise<AnswerOf<K>> {
  return invoke<AnswerOf<K>>(name, (args[0] ?? {}) as Record<string, unknown>);
}
