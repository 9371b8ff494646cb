#pragma once
// Weekly donation batches: opened for a week, closed against a counted total
// (a note is demanded when it differs from the registered total, the sum of
// the batch's posted donations) and reopened with a reason. Each command
// answers the reloaded batch list.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "access/state.h"
#include "base/args.h"
#include "base/core_texts.h"  // the refusals the page matches
#include "base/result.h"
#include "donations/records.h"
#include "store/db.h"

namespace pennaroy {

struct NewWeeklyBatchInput {
  static constexpr std::string_view kName = "NewWeeklyBatchInput";
  static constexpr std::size_t kFields = 5;
  std::string title;
  std::string week_start_date;
  std::string week_end_date;
  std::string deposit_date;
  std::string notes;
  static Result<NewWeeklyBatchInput> read(const InputReader& r);
};

struct CloseWeeklyBatchInput {
  static constexpr std::string_view kName = "CloseWeeklyBatchInput";
  static constexpr std::size_t kFields = 3;
  std::int64_t id = 0;
  std::int64_t counted_total_cents = 0;
  std::string notes;
  static Result<CloseWeeklyBatchInput> read(const InputReader& r);
};

struct ReopenWeeklyBatchInput {
  static constexpr std::string_view kName = "ReopenWeeklyBatchInput";
  static constexpr std::size_t kFields = 2;
  std::int64_t id = 0;
  std::string reason;
  static Result<ReopenWeeklyBatchInput> read(const InputReader& r);
};

inline constexpr const char* kBatchTitleRequiredText = "Batch title is required.";
inline constexpr const char* kBatchWeekDatesRequiredText = "Week start and end dates are required.";
inline constexpr const char* kCountedTotalNegativeText = "Counted total cannot be negative.";
inline constexpr const char* kBatchAlreadyClosedText = "This weekly batch is already closed.";

// The sum of the batch's posted donations, of any date.
Result<std::int64_t> weekly_batch_registered_total(Db& db, std::int64_t batch_id);

Result<std::vector<WeeklyBatch>> create_weekly_batch(const NewWeeklyBatchInput& input,
                                                     std::string_view session_token,
                                                     AppState& state);
Result<std::vector<WeeklyBatch>> close_weekly_batch(const CloseWeeklyBatchInput& input,
                                                    std::string_view session_token,
                                                    AppState& state);
Result<std::vector<WeeklyBatch>> reopen_weekly_batch(const ReopenWeeklyBatchInput& input,
                                                     std::string_view session_token,
                                                     AppState& state);

}  // namespace pennaroy
