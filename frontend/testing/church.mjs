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
