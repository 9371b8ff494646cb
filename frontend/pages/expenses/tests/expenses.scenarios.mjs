// The core's answers for the Expenses page's unit tests, recorded by
// testing/record-core.mjs into expenses.answers.json: a church whose
// "Building Fund" received $50.00 on 2026-03-05 into "Main Checking" (opened with $100.00).
import { asSetupAdmin, checkingAccount, churchSteps, ruthsDonation, setupToken } from "../../../testing/church.mjs";
import { setup } from "../../remittances/tests/remittances.scenarios.mjs";

const token = setupToken;

const prepare = [
  ...churchSteps(setup),
  asSetupAdmin("create_fund", { name: "Building Fund", description: "", fundScope: "local" }),
  checkingAccount("Main Checking", 10000),
  ...ruthsDonation({ date: "2026-03-05", fund: "Building Fund", account: "Main Checking", amountCents: 5000 }),
];

export const expense = {
  id: null,
  date: "2026-03-09",
  payee: "Hardware Store",
  amount: "50.01",
  fund: "Building Fund",
  account: "Main Checking",
  category: "",
  reference: "",
  notes: "",
  amountCents: 5001,
};

export default {
  saveCorrectVoid: {
    prepare,
    requests: [
      (r) => ({ cmd: "create_expense", args: { input: expense, sessionToken: token(r) } }),
      (r) => ({ name: "created", cmd: "create_expense", args: { input: { ...expense, amount: "50", amountCents: 5000 }, sessionToken: token(r) } }),
      (r) => ({
        cmd: "update_expense",
        args: { input: { ...expense, id: r.created.ok[0].id, amount: "40.00", amountCents: 4000, category: "Repairs" }, sessionToken: token(r) },
      }),
      (r) => ({ cmd: "void_expense", args: { input: { id: r.created.ok[0].id, reason: "Entered twice" }, sessionToken: token(r) } }),
    ],
  },
};
