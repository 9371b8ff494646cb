// The core's answers for the Audit Log page's unit tests, recorded by
// testing/record-core.mjs into auditLog.answers.json.

const profile = {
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
};

const admin = (r) => r.setup.ok.sessionToken;
const viewer = (r) => r.val.ok.sessionToken;

export default {
  // An Admin reads the log and checks the journal; a Viewer may read but not check.
  log: {
    prepare: [
      { cmd: "accept_legal_terms", args: { input: { termsVersion: "2026-05-22.1", language: "English", accepted: true } } },
    ],
    requests: [
      { name: "setup", cmd: "create_initial_setup", args: { input: { ...profile, fullName: "Sam Reed", username: "sam", password: "password1" } } },
      (r) => ({
        cmd: "create_user",
        args: { input: { fullName: "Val Viewer", username: "val", password: "password2", role: "Viewer" }, sessionToken: admin(r) },
      }),
      (r) => ({ cmd: "list_audit_logs", args: { sessionToken: admin(r) } }),
      (r) => ({ cmd: "verify_audit_journal_integrity", args: { sessionToken: admin(r) } }),
      { name: "val", cmd: "login", args: { input: { username: "val", password: "password2" } } },
      (r) => ({ cmd: "verify_audit_journal_integrity", args: { sessionToken: viewer(r) } }),
    ],
  },
};
