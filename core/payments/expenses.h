#pragma once
// Expenses: money paid out of one fund and one account. Recorded, corrected
// in place and voided with a reason; never deleted. Each change is refused
// while it would take more than the fund or the account holds on its date.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "access/state.h"
#include "base/args.h"
#include "base/result.h"
#include "payments/records.h"

namespace pennaroy {

struct NewExpenseInput {
  static constexpr std::string_view kName = "NewExpenseInput";
  static constexpr std::size_t kFields = 8;
  std::string date;
  std::string payee;
  std::string fund;
  std::string account;
  std::int64_t amount_cents = 0;
  std::string category;
  std::string reference;
  std::string notes;
  static Result<NewExpenseInput> read(const InputReader& r);
};

struct UpdateExpenseInput {
  static constexpr std::string_view kName = "UpdateExpenseInput";
  static constexpr std::size_t kFields = 9;
  std::int64_t id = 0;
  NewExpenseInput fields;  // the eight keys after `id`
  static Result<UpdateExpenseInput> read(const InputReader& r);
};

struct VoidExpenseInput {
  static constexpr std::string_view kName = "VoidExpenseInput";
  static constexpr std::size_t kFields = 2;
  std::int64_t id = 0;
  std::string reason;
  static Result<VoidExpenseInput> read(const InputReader& r);
};

inline constexpr const char* kPayeeRequiredText = "Payee is required.";
inline constexpr const char* kExpenseVoidReasonRequiredText =
    "A reason is required to void an expense.";
inline constexpr const char* kExpenseNotEditableText = "Expense was not found or is not editable.";
inline constexpr const char* kExpenseAlreadyVoidedText =
    "Expense was not found or is already voided.";
inline constexpr const char* kExpenseFundNotFoundText =
    "Expense fund was not found or is inactive.";
inline constexpr const char* kExpenseAccountNotFoundText =
    "Expense account was not found or is inactive.";

// The audit image of one expense: compact JSON, keys in byte order, names
// only (no ids). Neither trims nor checks its arguments.
std::string expense_audit_json(std::string_view date, std::string_view payee, std::string_view fund,
                               std::string_view account, std::int64_t amount_cents,
                               std::string_view category, std::string_view reference,
                               std::string_view notes);

// Each answers every posted expense after the change, newest first.
Result<std::vector<Expense>> create_expense(const NewExpenseInput& input,
                                            std::string_view session_token, AppState& state);
Result<std::vector<Expense>> update_expense(const UpdateExpenseInput& input,
                                            std::string_view session_token, AppState& state);
Result<std::vector<Expense>> void_expense(const VoidExpenseInput& input,
                                          std::string_view session_token, AppState& state);

}  // namespace pennaroy
