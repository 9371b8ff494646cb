#pragma once
// Balances of a fund or an account as of a date, derived from the posted
// movements dated on or before it (an account also starts from its opening
// balance), and the sufficiency checks that refuse an expense, transfer or
// remittance taking more than that balance. Nothing is stored or written;
// the caller holds AppDb.
//
// ledger/ is the one home of the SQL that reads other subsystems' tables. A
// balance is the sum of every kind of movement: donations (written by
// donations/), expenses, internal transfers and conference remittances
// (written by payments/), so no one subsystem can compute it from its own
// tables; and payments/ must check it before it writes, while close/ checks
// and reports it, so it cannot sit above them either. It therefore sits
// below the domain subsystems (core/layers.txt), includes nothing of theirs,
// and reads their tables by name only. The cost: a change to one of those
// tables must also be looked at here; that is why every such read is kept
// in this folder and nowhere else.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "funds/names.h"
#include "store/db.h"

namespace pennaroy {

// SQLite's own text for an integer sum that leaves the 64-bit range; the
// balance arithmetic answers the same.
inline constexpr const char* kIntegerOverflowText = "integer overflow";

// (donations + transfers in) - (expenses + transfers out + remittances) of
// the fund as of `date`, the expense `leave_out_expense` not counted. Does
// not read `funds`: an archived fund has a balance too. A failed sum
// answers the database error's text.
Result<std::int64_t> available_fund_balance_for_expense_cents(
    Db& db, const LedgerFundRef& fund, std::string_view date,
    std::optional<std::int64_t> leave_out_expense);

// The opening balance plus the same sums over the account columns. An
// account that is not active (or whose opening balance cannot be read)
// answers "Account was not found or is inactive.".
Result<std::int64_t> available_account_balance_for_expense_cents(
    Db& db, const LedgerAccountRef& account, std::string_view date,
    std::optional<std::int64_t> leave_out_expense);

// Each passes when `requested_cents` is at most the balance as of `date`,
// and otherwise answers its "Insufficient ..." text with the stored name and
// both amounts. A corrected movement is left out of its own sums: the
// expense from the expense sum, the transfer from both transfer sums.
Status ensure_fund_balance_for_expense(Db& db, const LedgerFundRef& fund, std::string_view date,
                                       std::int64_t requested_cents,
                                       std::optional<std::int64_t> leave_out_expense);
Status ensure_account_balance_for_expense(Db& db, const LedgerAccountRef& account,
                                          std::string_view date, std::int64_t requested_cents,
                                          std::optional<std::int64_t> leave_out_expense);
Status ensure_fund_balance_for_internal_transfer(Db& db, const LedgerFundRef& fund,
                                                 std::string_view date,
                                                 std::int64_t requested_cents,
                                                 std::optional<std::int64_t> leave_out_transfer);
Status ensure_account_balance_for_internal_transfer(Db& db, const LedgerAccountRef& account,
                                                    std::string_view date,
                                                    std::int64_t requested_cents,
                                                    std::optional<std::int64_t> leave_out_transfer);
Status ensure_fund_balance_for_remittance(Db& db, const LedgerFundRef& fund, std::string_view date,
                                          std::int64_t requested_cents);
Status ensure_account_balance_for_remittance(Db& db, const LedgerAccountRef& account,
                                             std::string_view date, std::int64_t requested_cents);

// "-" when negative, "$", whole dollars without grouping, ".", two-digit
// cents: 123456 reads $1234.56 and -1205 reads -$12.05. Defined for every
// 64-bit value, the most negative included.
std::string format_cents_as_dollars(std::int64_t cents);

}  // namespace pennaroy
