// The core's answers for the Audit Log page's unit tests, recorded by
// testing/record-core.mjs into auditLog.answers.json.

import { acceptTerms, createChurch, englishSetup, setupToken } from "../../../testing/church.mjs";

const admin = setupToken;
const viewer = (r) => r.val.ok.sessionToken;

export default {
  // An Admin reads the log and checks the journal; a Viewer may read but not check.
  log: {
    prepare: [
      acceptTerms(),
    ],
    requests: [
      createChurch(englishSetup),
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
