#pragma once
// Donations: recorded, corrected in place and voided with a reason by the
// money roles. Every change is guarded by the period lock of each date it
// touches and by the weekly-batch rules, is written as one audited change,
// and is answered with the reloaded donors, donations and weekly batches.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "access/state.h"
#include "base/args.h"
#include "base/core_texts.h"  // the refusals the page matches
#include "base/json_write.h"
#include "base/result.h"
#include "donations/records.h"
#include "funds/names.h"
#include "store/db.h"

namespace pennaroy {

struct NewDonationInput {
  static constexpr std::string_view kName = "NewDonationInput";
  static constexpr std::size_t kFields = 7;
  std::string date;
  std::int64_t donor_id = 0;
  std::optional<std::int64_t> weekly_batch_id;  // absent or null: no batch
  std::string fund;
  std::string account;
  std::int64_t amount_cents = 0;
  std::string reference;
  static Result<NewDonationInput> read(const InputReader& r);
  // The fields in declared order from `first` on (shared with the update).
  static Result<NewDonationInput> read_fields(const InputReader& r, std::size_t first);
};

struct UpdateDonationInput {
  static constexpr std::string_view kName = "UpdateDonationInput";
  static constexpr std::size_t kFields = 8;
  std::int64_t id = 0;
  NewDonationInput donation;
  static Result<UpdateDonationInput> read(const InputReader& r);
};

struct VoidDonationInput {
  static constexpr std::string_view kName = "VoidDonationInput";
  static constexpr std::size_t kFields = 2;
  std::int64_t id = 0;
  std::string reason;
  static Result<VoidDonationInput> read(const InputReader& r);
};

inline constexpr const char* kAmountNotPositiveText = "Amount must be greater than zero.";
inline constexpr const char* kDonationFundNotFoundText =
    "Donation fund was not found or is inactive.";
inline constexpr const char* kDonationAccountNotFoundText =
    "Donation account was not found or is inactive.";
inline constexpr const char* kWeeklyBatchClosedForDonationsText =
    "This weekly batch is closed. Reopen it before making donation changes.";
inline constexpr const char* kDonationNotEditableText =
    "Donation was not found or is not editable.";
inline constexpr const char* kVoidReasonRequiredText = "A reason is required to void a donation.";
inline constexpr const char* kDonationAlreadyVoidedText =
    "Donation was not found or is already voided.";

// The answer of the three donation commands: [donors, donations, batches].
struct DonationLists {
  std::vector<Donor> donors;
  std::vector<Donation> donations;
  std::vector<WeeklyBatch> weekly_batches;

  void write_json(JsonWriter& w) const;
};

// A donation's values once checked: trimmed texts, resolved fund and account.
struct CheckedDonation {
  std::string date;
  std::int64_t donor_id = 0;
  std::optional<std::int64_t> weekly_batch_id;
  LedgerFundRef fund;
  LedgerAccountRef account;
  std::int64_t amount_cents = 0;
  std::string reference;
};

// The audit trail's image of one donation: compact JSON, keys in byte order,
// texts exactly as given. Cannot fail.
std::string donation_audit_json(std::string_view date, std::int64_t donor_id,
                                std::optional<std::int64_t> weekly_batch_id, std::string_view fund,
                                std::string_view account, std::int64_t amount_cents,
                                std::string_view reference);

// A donation may be placed only in an open batch (no batch: accepted).
Status ensure_weekly_batch_open_for_assignment(Db& db, std::optional<std::int64_t> batch_id);
// A posted donation whose current batch is closed can be neither corrected nor
// voided.
Status ensure_donation_current_weekly_batch_open(Db& db, std::int64_t donation_id);

// The three commands. Each answers the reloaded lists or one error text.
Result<DonationLists> create_donation(const NewDonationInput& input, std::string_view session_token,
                                      AppState& state);
Result<DonationLists> update_donation(const UpdateDonationInput& input,
                                      std::string_view session_token, AppState& state);
Result<DonationLists> void_donation(const VoidDonationInput& input, std::string_view session_token,
                                    AppState& state);

// The steps create_donation runs under AppDb, one by one (the benchmark
// times them apart): the checks under the lock, the audited change (with
// the journal flush), and the reloads.
Result<CheckedDonation> check_new_donation(Db& db, const NewDonationInput& input);
Status record_new_donation(Db& db, AuditJournal& journal, const CheckedDonation& donation);
Result<DonationLists> load_donation_lists(Db& db);

}  // namespace pennaroy
