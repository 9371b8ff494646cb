#pragma once
// Conference remittances: money sent from one account to the conference on
// account of conference funds, singly or in batches of several fund lines.
// Nothing is corrected in place; a batch is voided with all its lines.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "access/state.h"
#include "base/args.h"
#include "base/json_write.h"
#include "base/result.h"
#include "payments/records.h"

namespace pennaroy {

struct NewConferenceRemittanceInput {
  static constexpr std::string_view kName = "NewConferenceRemittanceInput";
  static constexpr std::size_t kFields = 7;
  std::string date;
  std::string fund;
  std::string account;
  std::int64_t amount_cents = 0;
  std::string recipient;
  std::string reference;
  std::string notes;
  static Result<NewConferenceRemittanceInput> read(const InputReader& r);
};

struct NewConferenceRemittanceBatchLineInput {
  static constexpr std::string_view kName = "NewConferenceRemittanceBatchLineInput";
  static constexpr std::size_t kFields = 3;
  std::string fund;
  std::int64_t amount_cents = 0;
  std::string notes;
  static Result<NewConferenceRemittanceBatchLineInput> read(const InputReader& r);
};

struct NewConferenceRemittanceBatchInput {
  static constexpr std::string_view kName = "NewConferenceRemittanceBatchInput";
  static constexpr std::size_t kFields = 6;
  std::string date;
  std::string account;
  std::string recipient;
  std::string reference;
  std::string notes;
  std::vector<NewConferenceRemittanceBatchLineInput> lines;
  static Result<NewConferenceRemittanceBatchInput> read(const InputReader& r);
};

struct VoidConferenceRemittanceBatchInput {
  static constexpr std::string_view kName = "VoidConferenceRemittanceBatchInput";
  static constexpr std::size_t kFields = 2;
  std::int64_t id = 0;
  std::string reason;
  static Result<VoidConferenceRemittanceBatchInput> read(const InputReader& r);
};

// The answer of the two batch commands: [remittances, batches].
struct RemittanceLists {
  std::vector<ConferenceRemittance> remittances;
  std::vector<ConferenceRemittanceBatch> batches;

  void write_json(JsonWriter& w) const;
};

inline constexpr const char* kRemittanceDateRequiredText = "Remittance date is required.";
inline constexpr const char* kChooseConferenceFundText = "Choose a conference fund.";
inline constexpr const char* kChooseRemittanceAccountText =
    "Choose the account used for this remittance.";
inline constexpr const char* kRecipientRequiredText = "Recipient is required.";
inline constexpr const char* kRemittanceAccountNotFoundText =
    "Account was not found or is inactive.";
inline constexpr const char* kRemittanceLinesRequiredText =
    "At least one remittance line is required.";
inline constexpr const char* kLineFundRequiredText =
    "Each remittance line must choose a conference fund.";
inline constexpr const char* kLineAmountNotPositiveText =
    "Each remittance line amount must be greater than zero.";
inline constexpr const char* kRemittanceTotalNotPositiveText =
    "Total remittance amount must be greater than zero.";
inline constexpr const char* kVoidReasonRequiredText = "Void reason is required.";
inline constexpr const char* kRemittanceNotEditableText =
    "Conference remittance was not found or is not editable.";
inline constexpr const char* kBatchChangedWhileVoidingText =
    "Conference remittance changed while it was being voided.";
inline constexpr const char* kLinesChangedWhileVoidingText =
    "Conference remittance lines changed while they were being voided.";
inline constexpr const char* kRemittanceCreatePendingWarning =
    "Audit journal synchronization is pending after remittance creation: ";
inline constexpr const char* kRemittanceVoidPendingWarning =
    "Audit journal synchronization is pending after remittance void: ";

// "The fund '{name}' is not an active conference fund."
std::string line_fund_not_conference_text(std::string_view fund);

// One remittance outside any batch; answers every posted remittance.
Result<std::vector<ConferenceRemittance>> create_conference_remittance(
    const NewConferenceRemittanceInput& input, std::string_view session_token, AppState& state);
// A batch and its lines in one transaction of their own.
Result<RemittanceLists> create_conference_remittance_batch(
    const NewConferenceRemittanceBatchInput& input, std::string_view session_token,
    AppState& state);
// Voids a posted batch with all its posted lines.
Result<RemittanceLists> void_conference_remittance_batch(
    const VoidConferenceRemittanceBatchInput& input, std::string_view session_token,
    AppState& state);

}  // namespace pennaroy
