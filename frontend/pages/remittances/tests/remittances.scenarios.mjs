// The core's answers for the remittance handlers' unit tests, recorded by
// testing/record-core.mjs into remittances.answers.json: a church whose
// conference fund "Missions" received $100.00 in March 2026 into "Main Checking".

import { asSetupAdmin, checkingAccount, churchSteps, englishSetup, ruthsDonation, setupToken } from "../../../testing/church.mjs";

export const setup = englishSetup;

const token = setupToken;

export const prepare = [
  ...churchSteps(setup),
  asSetupAdmin("create_fund", { name: "Missions", description: "", fundScope: "conference" }),
  checkingAccount("Main Checking", 0),
  ...ruthsDonation({ date: "2026-03-05", fund: "Missions", account: "Main Checking", amountCents: 10000 }),
];

export const batchInput = {
  date: "2026-03-10",
  account: "Main Checking",
  recipient: "Conference",
  reference: " ",
  notes: "",
  lines: [{ fund: "Missions", amountCents: 2500, notes: "" }],
};

export const overdrawingInput = { ...batchInput, lines: [{ fund: "Missions", amountCents: 20000, notes: "" }] };

export default {
  createAndVoid: {
    prepare,
    requests: [
      (r) => ({ cmd: "create_conference_remittance_batch", args: { input: overdrawingInput, sessionToken: token(r) } }),
      (r) => ({ name: "created", cmd: "create_conference_remittance_batch", args: { input: batchInput, sessionToken: token(r) } }),
      (r) => ({ cmd: "get_conference_report", args: { input: { year: 2026, month: 3 }, sessionToken: token(r) } }),
      (r) => ({
        cmd: "void_conference_remittance_batch",
        args: { input: { id: r.created.ok[1][0].id, reason: "Wrong amount" }, sessionToken: token(r) },
      }),
    ],
  },
};
