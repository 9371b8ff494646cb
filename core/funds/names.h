#pragma once
// Fund and account names: the scope and type words stored beside them, the
// case-insensitive uniqueness rule (ASCII letters only, as SQL lower() folds)
// and the exact-name lookups of active records that every movement command
// resolves its fund and account through. Nothing here writes; the caller
// holds AppDb.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/core_texts.h"  // the refusals the page matches
#include "base/result.h"
#include "store/db.h"

namespace pennaroy {

inline constexpr const char* kFundNameTakenText = "Another fund already uses this name.";
inline constexpr const char* kAccountNameTakenText = "Another account already uses this name.";
inline constexpr const char* kFundNotFoundOrInactiveText = "Fund was not found or is inactive.";
inline constexpr const char* kNotConferenceFundText =
    "The selected fund is not an active conference fund.";

inline constexpr const char* kScopeLocal = "local";
inline constexpr const char* kScopeConference = "conference";
inline constexpr const char* kScopeCustom = "custom";

// An active fund as a lookup resolves it; movements are matched by both
// the id and, for rows stored without an id, the exact name.
struct LedgerFundRef {
  std::int64_t id = 0;
  std::string name;        // as stored
  std::string fund_scope;  // as stored
};

struct LedgerAccountRef {
  std::int64_t id = 0;
  std::string name;  // as stored
};

// "conference" or "custom" when the trimmed text is exactly that word,
// otherwise "local".
std::string normalize_fund_scope(std::string_view scope);
// One of "Checking", "Savings", "Cash", "External", "Other" when the trimmed
// text is exactly that word, otherwise "Checking".
std::string normalize_account_type(std::string_view type);

// No other fund (active or archived; `leave_out` is the fund itself when it
// is renamed or reactivated) has the trimmed name in any ASCII letter case.
// A failed count answers the database error's text.
Status ensure_unique_fund_name(Db& db, std::string_view name,
                               std::optional<std::int64_t> leave_out);
Status ensure_unique_account_name(Db& db, std::string_view name,
                                  std::optional<std::int64_t> leave_out);

// The active record named exactly (case-sensitive) by the trimmed name.
// Every failure, a database error included, answers the not-found text.
Result<LedgerFundRef> active_fund_ref_by_name(Db& db, std::string_view name);
Result<LedgerAccountRef> active_account_ref_by_name(Db& db, std::string_view name);
// The same, and the fund's stored scope must be exactly "conference".
Result<LedgerFundRef> active_conference_fund_ref_by_name(Db& db, std::string_view name);

}  // namespace pennaroy
