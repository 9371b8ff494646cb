// The core's answers for the close pages' handler tests, recorded by
// testing/record-core.mjs into close.answers.json: a church whose fund
// "General" and account "Checking" end March 2026 at -$50.00 (a $50.00
// expense paid from a $100.00 donation that was voided afterwards).

import { churchSteps, englishSetup, setupToken } from "../../../testing/church.mjs";

export const setup = englishSetup;

const token = setupToken;
const as = (cmd, input, name) => (r) => ({ ...(name ? { name } : {}), cmd, args: { input, sessionToken: token(r) } });

const donation = (r, date, amountCents) => ({
  date,
  donorId: r.donor.ok[0].id,
  weeklyBatchId: null,
  fund: "General",
  account: "Checking",
  amountCents,
  reference: "",
});

export const prepare = [
  ...churchSteps(setup),
  as("create_fund", { name: "General", description: "", fundScope: "local" }),
  as("create_account", { name: "Checking", accountType: "Checking", openingBalanceCents: 0, description: "" }),
  as("create_donor", { name: "Ruth Hale", email: "", phone: "", preferredLanguage: "English" }, "donor"),
  (r) => as("create_donation", donation(r, "2026-03-05", 10000), "gift")(r),
  as("create_expense", {
    date: "2026-03-10",
    payee: "Roof Repair Co.",
    fund: "General",
    account: "Checking",
    amountCents: 5000,
    category: "Repairs",
    reference: "",
    notes: "",
  }),
  (r) => as("void_donation", { id: r.gift.ok[1][0].id, reason: "Check returned" })(r),
];

const march = { year: 2026, month: 3 };

export default {
  monthAndYear: {
    prepare,
    requests: [
      as("get_monthly_summary", march),
      // Refused while March ends below zero.
      as("close_month", { ...march, notes: "" }),
      as("close_year", { year: 2026, notes: "" }),
      (r) => as("create_donation", donation(r, "2026-03-20", 10000))(r),
      as("close_month", { ...march, notes: "Reviewed" }),
      (r) => ({ cmd: "list_monthly_close_statuses", args: { sessionToken: token(r) } }),
      as("reopen_month", { ...march, notes: "Wrong fund" }),
      as("get_annual_summary", { year: 2026 }),
    ],
  },
};
