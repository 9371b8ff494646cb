// The core's answers for the Annual Statements page's unit tests, recorded by
// testing/record-core.mjs into statements.answers.json: a small ledger of
// three donors, whose 2026 statements are worked out by hand in the tests.
import { churchSteps, englishSetup } from "../../../testing/church.mjs";

const token = (r) => r.setup.ok.sessionToken;
const asAdmin = (cmd, input) => (r) => ({ cmd, args: { input, sessionToken: token(r) } });

export const donorsGiven = [
  { name: "Ana Díaz", email: "ana@example.org", phone: "555-0101", preferredLanguage: "Spanish" },
  { name: "Bob Lee", email: "", phone: "", preferredLanguage: "English" },
  { name: "Carla Ruiz", email: "carla@example.org", phone: "", preferredLanguage: "English" },
];

// [donor number, date, fund, cents, reference]
export const donationsGiven = [
  [1, "2026-03-05", "Tithes", 12345, "CHK 101"],
  [1, "2026-11-20", "Missions", 5000, ""],
  [2, "2026-07-04", "Tithes", 2000, "Cash"],
  [2, "2026-08-01", "Tithes", 500, "voided later"],
  [2, "2025-12-31", "Tithes", 999, ""],
  [3, "2025-06-01", "Tithes", 1000, ""],
];

/** A church set up with `setup`, its funds, an account, the donors and their donations (the fourth voided). */
export const ledgerFor = (setup) => [
  ...churchSteps(setup, "Spanish"),
  asAdmin("create_fund", { name: "Tithes", description: "", fundScope: "local" }),
  asAdmin("create_fund", { name: "Missions", description: "", fundScope: "conference" }),
  asAdmin("create_account", { name: "Checking", accountType: "Checking", openingBalanceCents: 0, description: "" }),
  ...donorsGiven.map((donor) => asAdmin("create_donor", donor)),
  ...donationsGiven.map(([donorId, date, fund, amountCents, reference]) =>
    asAdmin("create_donation", { date, donorId, weeklyBatchId: null, fund, account: "Checking", amountCents, reference }),
  ),
  asAdmin("void_donation", { id: 4, reason: "Entered twice" }),
];

export const ledger = ledgerFor(englishSetup);

const statements = (year, language, donorId) => (r) => ({
  cmd: "get_annual_donor_statements",
  args: { input: { year, language, donorId }, sessionToken: token(r) },
});

export default {
  statements: {
    prepare: ledger,
    requests: [
      statements(2026, "English", null),
      statements(2026, "Spanish", 1),
      statements(2026, "English", 3),
      statements(0, "English", null),
      statements(2200, "English", null),
    ],
  },
};
