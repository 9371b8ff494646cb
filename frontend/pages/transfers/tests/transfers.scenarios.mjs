// The core's answers for the Internal Transfers page's unit tests, recorded by
// testing/record-core.mjs into transfers.answers.json: "Building Fund" holds
// $50.00 in "Main Checking" since 2026-03-05; "Youth Fund" holds nothing.
import { asSetupAdmin, checkingAccount, churchSteps, ruthsDonation, setupToken } from "../../../testing/church.mjs";
import { setup } from "../../remittances/tests/remittances.scenarios.mjs";

const token = setupToken;

const prepare = [
  ...churchSteps({ ...setup, defaultLanguage: "Spanish" }),
  ...["Building Fund", "Youth Fund"].map((name) => asSetupAdmin("create_fund", { name, description: "", fundScope: "local" })),
  checkingAccount("Main Checking", 0),
  ...ruthsDonation({ date: "2026-03-05", fund: "Building Fund", account: "Main Checking", amountCents: 5000 }),
];

export const transfer = {
  date: "2026-03-09",
  fromFund: "Building Fund",
  toFund: "Youth Fund",
  fromAccount: "Main Checking",
  toAccount: "Main Checking",
  amountCents: 6000,
  reference: "",
  notes: "",
};

export default {
  saveAndCorrect: {
    prepare,
    requests: [
      (r) => ({ cmd: "create_internal_transfer", args: { input: transfer, sessionToken: token(r) } }),
      (r) => ({ name: "created", cmd: "create_internal_transfer", args: { input: { ...transfer, amountCents: 2000 }, sessionToken: token(r) } }),
      (r) => ({
        cmd: "update_internal_transfer",
        args: { input: { ...transfer, amountCents: 2500, notes: "Camp", id: r.created.ok[0].id }, sessionToken: token(r) },
      }),
    ],
  },
};
