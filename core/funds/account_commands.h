#pragma once
// The account commands: create (with its opening balance, written once),
// edit (name, type, description), archive and reactivate. Each passes the
// money gate, checks its input, locks AppDb, checks the stored rows, makes
// at most one audited change to one accounts row and answers the whole
// account list read afterwards.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "access/state.h"
#include "base/args.h"
#include "base/result.h"
#include "funds/records.h"

namespace pennaroy {

inline constexpr const char* kAccountNameRequiredText = "Account name is required.";
inline constexpr const char* kAccountNotFoundText = "Account was not found.";
inline constexpr const char* kLastActiveAccountText = "At least one active account is required.";

struct NewAccountInput {
  static constexpr std::string_view kName = "NewAccountInput";
  static constexpr std::size_t kFields = 4;
  std::string name;
  std::string account_type;
  std::int64_t opening_balance_cents = 0;
  std::string description;
  static Result<NewAccountInput> read(const InputReader& r);
};

struct UpdateAccountInput {
  static constexpr std::string_view kName = "UpdateAccountInput";
  static constexpr std::size_t kFields = 4;
  std::int64_t id = 0;
  std::string name;
  std::string account_type;
  std::string description;
  static Result<UpdateAccountInput> read(const InputReader& r);
};

struct AccountStatusInput {
  static constexpr std::string_view kName = "AccountStatusInput";
  static constexpr std::size_t kFields = 1;
  std::int64_t id = 0;
  static Result<AccountStatusInput> read(const InputReader& r);
};

Result<std::vector<Account>> create_account(const NewAccountInput& input,
                                            std::string_view session_token, AppState& state);
// Never changes the opening balance or the status.
Result<std::vector<Account>> update_account(const UpdateAccountInput& input,
                                            std::string_view session_token, AppState& state);
// An archived account is answered unchanged; the last active account stays.
// No balance is looked at.
Result<std::vector<Account>> archive_account(const AccountStatusInput& input,
                                             std::string_view session_token, AppState& state);
// The name must still be unique (checked also for an active account, which
// is then answered unchanged).
Result<std::vector<Account>> reactivate_account(const AccountStatusInput& input,
                                                std::string_view session_token, AppState& state);

}  // namespace pennaroy
