// The church most recorded scenarios start from, and the two requests that make
// it: accept the terms, then the first-run setup with its Admin (named "setup",
// whose reply carries the session token).

export const englishSetup = {
  churchName: "Grace Chapel",
  address: "12 Elm Street",
  city: "Springfield",
  state: "IL",
  zipCode: "62701",
  phone: "",
  email: "",
  defaultLanguage: "English",
  dateFormat: "Auto",
  logoPath: "",
  fullName: "Sam Reed",
  username: "sam",
  password: "password1",
};

export const acceptTerms = (language = "English") => ({
  cmd: "accept_legal_terms",
  args: { input: { termsVersion: "2026-05-22.1", language, accepted: true } },
});

export const createChurch = (input = englishSetup) => ({ name: "setup", cmd: "create_initial_setup", args: { input } });

/** The terms and the setup, in the language the terms are accepted in. */
export const churchSteps = (input = englishSetup, termsLanguage = "English") => [acceptTerms(termsLanguage), createChurch(input)];

/** The session token of the setup's Admin. */
export const setupToken = (replies) => replies.setup.ok.sessionToken;

/** A request of the setup's Admin with `input`, named `name` when given. */
export const asSetupAdmin = (cmd, input, name) => (replies) => ({
  ...(name ? { name } : {}),
  cmd,
  args: { input, sessionToken: setupToken(replies) },
});

/** A checking account with its opening balance. */
export const checkingAccount = (name, openingBalanceCents) =>
  asSetupAdmin("create_account", { name, accountType: "Checking", openingBalanceCents, description: "" });

/** The donor "Ruth Hale" (the reply named "donor") and her one donation outside any batch. */
export const ruthsDonation = ({ date, fund, account, amountCents }) => [
  asSetupAdmin("create_donor", { name: "Ruth Hale", email: "", phone: "", preferredLanguage: "English" }, "donor"),
  (replies) => ({
    cmd: "create_donation",
    args: {
      input: { date, donorId: replies.donor.ok[0].id, weeklyBatchId: null, fund, account, amountCents, reference: "" },
      sessionToken: setupToken(replies),
    },
  }),
];
