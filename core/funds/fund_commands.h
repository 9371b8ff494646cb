#pragma once
// The fund commands: create, edit (name, description and scope), change the
// scope alone, archive and reactivate. Each passes the money gate, checks
// its input, locks AppDb, checks the stored rows, makes at most one audited
// change to one funds row and answers the whole fund list read afterwards.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "access/state.h"
#include "base/args.h"
#include "base/result.h"
#include "funds/records.h"

namespace pennaroy {

inline constexpr const char* kFundNameRequiredText = "Fund name is required.";
inline constexpr const char* kFundNotFoundText = "Fund was not found.";
inline constexpr const char* kDefaultFundArchiveText = "Default funds cannot be archived.";
inline constexpr const char* kLastActiveFundText = "At least one active fund is required.";

struct NewFundInput {
  static constexpr std::string_view kName = "NewFundInput";
  static constexpr std::size_t kFields = 3;
  std::string name;
  std::string description;
  std::optional<std::string> fund_scope;  // absent or null: "local"
  static Result<NewFundInput> read(const InputReader& r);
};

struct UpdateFundInput {
  static constexpr std::string_view kName = "UpdateFundInput";
  static constexpr std::size_t kFields = 4;
  std::int64_t id = 0;
  std::string name;
  std::string description;
  std::string fund_scope;
  static Result<UpdateFundInput> read(const InputReader& r);
};

struct UpdateFundScopeInput {
  static constexpr std::string_view kName = "UpdateFundScopeInput";
  static constexpr std::size_t kFields = 2;
  std::int64_t id = 0;
  std::string fund_scope;
  static Result<UpdateFundScopeInput> read(const InputReader& r);
};

struct FundStatusInput {
  static constexpr std::string_view kName = "FundStatusInput";
  static constexpr std::size_t kFields = 1;
  std::int64_t id = 0;
  static Result<FundStatusInput> read(const InputReader& r);
};

Result<std::vector<Fund>> create_fund(const NewFundInput& input, std::string_view session_token,
                                      AppState& state);
Result<std::vector<Fund>> update_fund(const UpdateFundInput& input, std::string_view session_token,
                                      AppState& state);
Result<std::vector<Fund>> update_fund_scope(const UpdateFundScopeInput& input,
                                            std::string_view session_token, AppState& state);
// An archived fund is answered unchanged; a default fund is never archived;
// the last active fund stays.
Result<std::vector<Fund>> archive_fund(const FundStatusInput& input, std::string_view session_token,
                                       AppState& state);
// The name must still be unique (checked also for an active fund, which is
// then answered unchanged).
Result<std::vector<Fund>> reactivate_fund(const FundStatusInput& input,
                                          std::string_view session_token, AppState& state);

}  // namespace pennaroy
