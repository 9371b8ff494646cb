// The core's answers for the remittance handlers' unit tests, recorded by
// testing/record-core.mjs into remittances.answers.json: a church whose
// conference fund "Missions" received $100.00 in March 2026 into "Main Checking".

import { churchSteps, englishSetup, setupToken } from "../../../testing/church.mjs";

export const setup = englishSetup;

const token = setupToken;

export const prepare = [
  ...churchSteps(setup),
  (r) => ({
    cmd: "create_fund",
    args: { input: { name: "Missions", description: "", fundScope: "conference" }, sessionToken: token(r) },
  }),
  (r) => ({
    cmd: "create_account",
    args: {
      input: { name: "Main Checking", accountType: "Checking", openingBalanceCents: 0, description: "" },
      sessionToken: token(r),
    },
  }),
  (r) => ({
    name: "donor",
    cmd: "create_donor",
    args: { input: { name: "Ruth Hale", email: "", phone: "", preferredLanguage: "English" }, sessionToken: token(r) },
  }),
  (r) => ({
    cmd: "create_donation",
    args: {
      input: {
        date: "2026-03-05",
        donorId: r.donor.ok[0].id,
        weeklyBatchId: null,
        fund: "Missions",
        account: "Main Checking",
        amountCents: 10000,
        reference: "",
      },
      sessionToken: token(r),
    },
  }),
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
