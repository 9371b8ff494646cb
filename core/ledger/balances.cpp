#include "ledger/balances.h"

#include "base/core_texts.h"
#include "base/error_text.h"
#include "base/money.h"

namespace pennaroy {

namespace {

// Where one movement kind keeps its amounts. The balance statements are
// built only from these fixed names, never from input.
struct MovementColumns {
  const char* table;
  const char* fund_id;
  const char* fund_name;
  const char* account_id;
  const char* account_name;
  const char* date;
};

constexpr MovementColumns kDonations{"donations",  "fund_id", "fund",
                                     "account_id", "account", "donation_date"};
constexpr MovementColumns kExpenses{"expenses",   "fund_id", "fund",
                                    "account_id", "account", "expense_date"};
constexpr MovementColumns kTransfersIn{"internal_transfers", "to_fund_id", "to_fund",
                                       "to_account_id",      "to_account", "transfer_date"};
constexpr MovementColumns kTransfersOut{"internal_transfers", "from_fund_id", "from_fund",
                                        "from_account_id",    "from_account", "transfer_date"};
constexpr MovementColumns kRemittances{
    "conference_remittances", "fund_id", "fund", "account_id", "account", "remittance_date"};

enum class Side { fund, account };

// The record whose balance is computed: matched by id, or by exact name on
// rows stored without an id.
struct Holder {
  Side side;
  std::int64_t id;
  std::string_view name;
};

// Which rows are left out of which sums (nullptr: that sum has no
// leave-out clause; a held nullopt: the clause is there with NULL).
struct LeaveOut {
  const std::optional<std::int64_t>* expense = nullptr;
  const std::optional<std::int64_t>* transfer = nullptr;
};

// The posted amounts of one kind dated on or before `date`.
Result<std::int64_t> movement_sum(Db& db, const MovementColumns& kind, const Holder& holder,
                                  std::string_view date,
                                  const std::optional<std::int64_t>* leave_out) {
  const bool fund = holder.side == Side::fund;
  const std::string id_column = fund ? kind.fund_id : kind.account_id;
  const std::string name_column = fund ? kind.fund_name : kind.account_name;
  std::string sql = "SELECT COALESCE(clamped_sum(amount_cents), 0) FROM " +
                    std::string(kind.table) + " WHERE status = 'posted' AND (" + id_column +
                    " = ?1 OR (" + id_column + " IS NULL AND " + name_column + " = ?2)) AND " +
                    kind.date + " <= ?3";
  if (leave_out != nullptr) sql += " AND (?4 IS NULL OR id != ?4)";
  PR_ASSIGN(Stmt stmt, db.prepare(sql));
  PR_TRY(stmt.bind_all(holder.id, holder.name, date));
  if (leave_out != nullptr) PR_TRY(stmt.bind(4, *leave_out));
  PR_ASSIGN(bool row, stmt.step());
  if (!row) return fail(kNoRowsText);
  return stmt.col_i64(0);
}

// (start + donations + transfers in) - (expenses + transfers out +
// remittances); the sums are read in that order and the first failure
// answers. The arithmetic is carried in 128 bits and clamped once at the
// end (base/money.h): a stored amount of any size can neither wrap nor make
// the balance fail, and a balance beyond 64 bits reads as the nearest bound.
Result<std::int64_t> movement_balance(Db& db, const Holder& holder, std::string_view date,
                                      std::int64_t start, const LeaveOut& leave_out) {
  PR_ASSIGN(std::int64_t donations, movement_sum(db, kDonations, holder, date, nullptr));
  PR_ASSIGN(std::int64_t transfers_in,
            movement_sum(db, kTransfersIn, holder, date, leave_out.transfer));
  PR_ASSIGN(std::int64_t expenses, movement_sum(db, kExpenses, holder, date, leave_out.expense));
  PR_ASSIGN(std::int64_t transfers_out,
            movement_sum(db, kTransfersOut, holder, date, leave_out.transfer));
  PR_ASSIGN(std::int64_t remittances, movement_sum(db, kRemittances, holder, date, nullptr));

  const WideCents income = WideCents{start} + donations + transfers_in;
  const WideCents spending = WideCents{expenses} + transfers_out + remittances;
  return clamp_cents(income - spending);
}

Result<std::int64_t> fund_balance(Db& db, const LedgerFundRef& fund, std::string_view date,
                                  const LeaveOut& leave_out) {
  return movement_balance(db, {Side::fund, fund.id, fund.name}, date, 0, leave_out);
}

// Only an active account has a balance: its opening balance is read first.
Result<std::int64_t> account_balance(Db& db, const LedgerAccountRef& account, std::string_view date,
                                     const LeaveOut& leave_out) {
  auto read_opening = [&]() -> Result<std::int64_t> {
    PR_ASSIGN(Stmt stmt, query_row(db,
                                   "SELECT opening_balance_cents FROM accounts "
                                   "WHERE id = ?1 AND is_active = 1",
                                   account.id));
    return stmt.col_i64(0);
  };
  auto opening = read_opening();
  if (!opening) return fail(kAccountNotFoundOrInactiveText);
  return movement_balance(db, {Side::account, account.id, account.name}, date, *opening, leave_out);
}

// The page matches none of the expense refusals, so they stay here.
constexpr const char* kInsufficientExpenseFundBalanceForText =
    "Insufficient expense fund balance for";
constexpr const char* kInsufficientExpenseAccountBalanceForText =
    "Insufficient expense account balance for";

// The refusal, from its opening `insufficient`: "Insufficient {what} balance
// for {name}. Available: {balance}. Requested: {amount}."
Status ensure_covers(const Result<std::int64_t>& balance, std::int64_t requested_cents,
                     const char* insufficient, const std::string& name) {
  if (!balance) return fail(balance.error());
  if (requested_cents <= *balance) return {};
  return fail(std::string(insufficient) + " " + name + kBalanceAvailableText +
              format_cents_as_dollars(*balance) + kBalanceRequestedText +
              format_cents_as_dollars(requested_cents) + ".");
}

}  // namespace

Result<std::int64_t> available_fund_balance_for_expense_cents(
    Db& db, const LedgerFundRef& fund, std::string_view date,
    std::optional<std::int64_t> leave_out_expense) {
  return fund_balance(db, fund, date, {.expense = &leave_out_expense});
}

Result<std::int64_t> available_account_balance_for_expense_cents(
    Db& db, const LedgerAccountRef& account, std::string_view date,
    std::optional<std::int64_t> leave_out_expense) {
  return account_balance(db, account, date, {.expense = &leave_out_expense});
}

Status ensure_fund_balance_for_expense(Db& db, const LedgerFundRef& fund, std::string_view date,
                                       std::int64_t requested_cents,
                                       std::optional<std::int64_t> leave_out_expense) {
  return ensure_covers(available_fund_balance_for_expense_cents(db, fund, date, leave_out_expense),
                       requested_cents, kInsufficientExpenseFundBalanceForText, fund.name);
}

Status ensure_account_balance_for_expense(Db& db, const LedgerAccountRef& account,
                                          std::string_view date, std::int64_t requested_cents,
                                          std::optional<std::int64_t> leave_out_expense) {
  return ensure_covers(
      available_account_balance_for_expense_cents(db, account, date, leave_out_expense),
      requested_cents, kInsufficientExpenseAccountBalanceForText, account.name);
}

Status ensure_fund_balance_for_internal_transfer(Db& db, const LedgerFundRef& fund,
                                                 std::string_view date,
                                                 std::int64_t requested_cents,
                                                 std::optional<std::int64_t> leave_out_transfer) {
  return ensure_covers(fund_balance(db, fund, date, {.transfer = &leave_out_transfer}),
                       requested_cents, kInsufficientSourceFundBalanceForText, fund.name);
}

Status ensure_account_balance_for_internal_transfer(
    Db& db, const LedgerAccountRef& account, std::string_view date, std::int64_t requested_cents,
    std::optional<std::int64_t> leave_out_transfer) {
  return ensure_covers(account_balance(db, account, date, {.transfer = &leave_out_transfer}),
                       requested_cents, kInsufficientSourceAccountBalanceForText, account.name);
}

Status ensure_fund_balance_for_remittance(Db& db, const LedgerFundRef& fund, std::string_view date,
                                          std::int64_t requested_cents) {
  return ensure_covers(fund_balance(db, fund, date, {}), requested_cents,
                       kInsufficientFundBalanceForText, fund.name);
}

Status ensure_account_balance_for_remittance(Db& db, const LedgerAccountRef& account,
                                             std::string_view date, std::int64_t requested_cents) {
  return ensure_covers(account_balance(db, account, date, {}), requested_cents,
                       kInsufficientAccountBalanceForText, account.name);
}

std::string format_cents_as_dollars(std::int64_t cents) {
  // The magnitude as unsigned: 0 - the unsigned value is exact also for the
  // most negative amount, whose absolute value has no signed form.
  const bool negative = cents < 0;
  const std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(cents) : static_cast<std::uint64_t>(cents);
  const std::uint64_t hundredths = magnitude % 100;
  std::string text = negative ? "-$" : "$";
  text += std::to_string(magnitude / 100);
  text += hundredths < 10 ? ".0" : ".";
  text += std::to_string(hundredths);
  return text;
}

}  // namespace pennaroy
