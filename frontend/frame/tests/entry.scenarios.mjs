// The core's answers for the entry screens' and the frame's unit tests,
// recorded by testing/record-core.mjs into entry.answers.json.

import { acceptTerms, churchSteps, createChurch, englishSetup } from "../../testing/church.mjs";

export const spanishSetup = {
  churchName: "  Iglesia Central ",
  address: "1 Calle Uno",
  city: "Ponce",
  state: "PR",
  zipCode: "00716",
  phone: "",
  email: "",
  defaultLanguage: "Spanish",
  dateFormat: "Auto",
  logoPath: "",
  fullName: "Ana Ruiz",
  username: "  ana ",
  password: "secreto123",
};

export { englishSetup };

export const termsAccepted = acceptTerms("Spanish");

const token = (name) => (replies) => replies[name].ok.sessionToken;

// What the frame asks after a sign-in or setup, and the sign-out.
const sessionRequests = (name) => [
  (r) => ({ cmd: "list_monthly_close_statuses", args: { sessionToken: token(name)(r) } }),
  (r) => ({ cmd: "get_storage_locations", args: { sessionToken: token(name)(r) } }),
  (r) => ({ cmd: "logout", args: { sessionToken: token(name)(r) } }),
];

const login = (name, username, password) => ({ name, cmd: "login", args: { input: { username, password } } });

// A church with its Admin (from the setup) and a Treasurer and a Viewer.
const church = (setup) => [
  ...churchSteps(setup, "Spanish"),
  ...[
    ["Teo Treasurer", "teo", "Treasurer"],
    ["Val Viewer", "val", "Viewer"],
  ].map(([fullName, username, role]) => (r) => ({
    cmd: "create_user",
    args: { input: { fullName, username, password: "password1", role }, sessionToken: token("setup")(r) },
  })),
];

const recovery = (username, newPassword) => [
  {
    cmd: "reset_password_with_recovery",
    args: { input: { username, recoveryKey: "AAAA-BBBB-CCCC-DDDD-EEEE", newPassword } },
  },
  (r) => ({
    cmd: "reset_password_with_recovery",
    args: { input: { username, recoveryKey: r.setup.ok.recoveryKey, newPassword } },
  }),
];

export default {
  // A first run in Spanish: terms, setup, a refused and a good sign-in.
  newInstall: {
    requests: [
      { cmd: "has_accepted_legal_terms" },
      termsAccepted,
      { cmd: "has_accepted_legal_terms" },
      { cmd: "is_configured" },
      createChurch(spanishSetup),
      ...sessionRequests("setup").slice(0, 2),
      login("wrong", "ana", "secreto999"),
      login("ana", "ana", "secreto123"),
      ...sessionRequests("ana"),
    ],
  },
  // Terms accepted, no church yet; the setup in English.
  newInstallEnglish: {
    prepare: [termsAccepted],
    requests: [
      { cmd: "has_accepted_legal_terms" },
      { cmd: "is_configured" },
      createChurch(englishSetup),
      ...sessionRequests("setup").slice(0, 2),
    ],
  },
  // A church in English: sign-in by role, a refused sign-in kept as typed, recovery.
  englishChurch: {
    prepare: church(englishSetup),
    requests: [
      { cmd: "has_accepted_legal_terms" },
      { cmd: "is_configured" },
      login("wrong", " sam", "wrong "),
      login("sam", "sam", "password1"),
      ...sessionRequests("sam"),
      login("teo", "teo", "password1"),
      ...sessionRequests("teo"),
      login("val", "val", "password1"),
      ...sessionRequests("val"),
      ...recovery(" sam ", "nuevaClave1"),
    ],
  },
  // A church in Spanish: sign-in and sign-out, recovery in Spanish.
  spanishChurch: {
    prepare: church(spanishSetup),
    requests: [
      { cmd: "has_accepted_legal_terms" },
      { cmd: "is_configured" },
      login("ana", "ana", "secreto123"),
      ...sessionRequests("ana"),
      login("val", "val", "password1"),
      ...sessionRequests("val"),
      ...recovery(" ana ", "nuevaClave1"),
    ],
  },
};
