// The core's answers for the Donations page's handler tests, recorded by
// testing/record-core.mjs into donations.answers.json: a church with the fund
// "Tithes", the account "Checking", the donor "Ana Ruiz", the open batch
// "Sunday March 8" and a $100.00 donation on 2026-03-01 outside any batch.

import { churchSteps, englishSetup, setupToken } from "../../../testing/church.mjs";

export const setup = englishSetup;

const token = setupToken;
const donorId = (r) => r.donors.ok[0].id;
const batchId = (r) => r.batches.ok[0].id;
const firstDonation = (r) => r.first.ok[1][0];

export const prepare = [
  ...churchSteps(setup),
  (r) => ({ cmd: "create_fund", args: { input: { name: "Tithes", description: "", fundScope: "local" }, sessionToken: token(r) } }),
  (r) => ({
    cmd: "create_account",
    args: { input: { name: "Checking", accountType: "Checking", openingBalanceCents: 0, description: "" }, sessionToken: token(r) },
  }),
  (r) => ({
    name: "donors",
    cmd: "create_donor",
    args: { input: { name: "Ana Ruiz", email: "", phone: "", preferredLanguage: "Spanish" }, sessionToken: token(r) },
  }),
  (r) => ({
    name: "batches",
    cmd: "create_weekly_batch",
    args: {
      input: { title: "Sunday March 8", weekStartDate: "2026-03-08", weekEndDate: "2026-03-14", depositDate: "", notes: "" },
      sessionToken: token(r),
    },
  }),
  (r) => ({
    name: "first",
    cmd: "create_donation",
    args: {
      input: { date: "2026-03-01", donorId: donorId(r), weeklyBatchId: null, fund: "Tithes", account: "Checking", amountCents: 10000, reference: "" },
      sessionToken: token(r),
    },
  }),
];

// What the page sends, as its handlers build it from the typed form.
const newDonation = (r) => ({
  id: null,
  date: "2026-03-10",
  donorId: donorId(r),
  weeklyBatchId: batchId(r),
  amount: "$12.50",
  fund: "Tithes",
  account: "Checking",
  reference: " envelope ",
  amountCents: 1250,
});

const correction = (r) => ({
  id: firstDonation(r).id,
  date: "2026-03-01",
  donorId: donorId(r),
  weeklyBatchId: null,
  amount: "150.00",
  fund: "Tithes",
  account: "Checking",
  reference: "",
  amountCents: 15000,
});

export default {
  enterCorrectVoid: {
    prepare,
    requests: [
      (r) => ({ name: "created", cmd: "create_donation", args: { input: newDonation(r), sessionToken: token(r) } }),
      (r) => ({ cmd: "update_donation", args: { input: correction(r), sessionToken: token(r) } }),
      (r) => ({
        cmd: "void_donation",
        args: { input: { id: r.created.ok[1][0].id, reason: "Entered twice" }, sessionToken: token(r) },
      }),
    ],
  },
};
