#pragma once
// Internal transfers: money moved out of a source fund and account into a
// destination fund and account on one date. Recorded and corrected in place;
// never voided or deleted. Only the source side must hold the amount.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "access/state.h"
#include "base/args.h"
#include "base/result.h"
#include "payments/records.h"

namespace pennaroy {

struct NewInternalTransferInput {
  static constexpr std::string_view kName = "NewInternalTransferInput";
  static constexpr std::size_t kFields = 8;
  std::string date;
  std::string from_fund;
  std::string to_fund;
  std::string from_account;
  std::string to_account;
  std::int64_t amount_cents = 0;
  std::string reference;
  std::string notes;
  static Result<NewInternalTransferInput> read(const InputReader& r);
};

struct UpdateInternalTransferInput {
  static constexpr std::string_view kName = "UpdateInternalTransferInput";
  static constexpr std::size_t kFields = 9;
  std::int64_t id = 0;
  NewInternalTransferInput fields;  // the eight keys after `id`
  static Result<UpdateInternalTransferInput> read(const InputReader& r);
};

inline constexpr const char* kTransferDateRequiredText = "Transfer date is required.";
inline constexpr const char* kTransferNamesRequiredText =
    "Choose the source and destination fund/account.";
inline constexpr const char* kTransferSameSidesText = "Source and destination cannot be the same.";
inline constexpr const char* kSourceFundNotFoundText = "Source fund was not found or is inactive.";
inline constexpr const char* kDestinationFundNotFoundText =
    "Destination fund was not found or is inactive.";
inline constexpr const char* kSourceAccountNotFoundText =
    "Source account was not found or is inactive.";
inline constexpr const char* kDestinationAccountNotFoundText =
    "Destination account was not found or is inactive.";
inline constexpr const char* kTransferNotEditableText =
    "Internal transfer was not found or is not editable.";

// The audit image of one transfer: compact JSON, keys in byte order, names
// only. Takes its texts as given.
std::string internal_transfer_audit_json(std::string_view date, std::string_view from_fund,
                                         std::string_view to_fund, std::string_view from_account,
                                         std::string_view to_account, std::int64_t amount_cents,
                                         std::string_view reference, std::string_view notes);

// Each answers every transfer after the change, newest first.
Result<std::vector<InternalTransfer>> create_internal_transfer(
    const NewInternalTransferInput& input, std::string_view session_token, AppState& state);
Result<std::vector<InternalTransfer>> update_internal_transfer(
    const UpdateInternalTransferInput& input, std::string_view session_token, AppState& state);

}  // namespace pennaroy
