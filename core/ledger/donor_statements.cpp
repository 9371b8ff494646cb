/*
 * Builds the annual donor statements in two passes: one grouped query picks the donors whose
 * posted total in the range is above zero, then one query per donor reads that donor's posted
 * donations. Both queries use the same inclusive date bounds and posted status, so a statement's
 * lines are the donations behind its total. The JSON writers put each statement's scalar members
 * first and its lines last, under "donations".
 */
#include "ledger/donor_statements.h"

namespace pennaroy {

void AnnualStatementDonation::write_json(JsonWriter& w) const {
  w.begin_object()
      .member("date", date)
      .member("fund", fund)
      .member("amountCents", amount_cents)
      .member("reference", reference)
      .end_object();
}

void AnnualDonorStatement::write_json(JsonWriter& w) const {
  w.begin_object()
      .member("donorId", donor_id)
      .member("donorName", donor_name)
      .member("donorEmail", donor_email)
      .member("donorPhone", donor_phone)
      .member("language", language)
      .member("year", year)
      .member("totalCents", total_cents)
      .key("donations");
  // The list is written as the value of the "donations" key opened just above, so that key must
  // come right before it.
  write_json_list(w, donations);
  w.end_object();
}

namespace {

// Donors with a posted donation in [?1, ?2] (both inclusive), optionally one
// donor (?3), with their totals; inactive donors are included.
constexpr std::string_view kStatementDonorsSql =
    "SELECT donors.id, donors.name, donors.email, donors.phone, "
    "COALESCE(clamped_sum(donations.amount_cents), 0) AS total_cents "
    "FROM donors INNER JOIN donations ON donations.donor_id = donors.id "
    "WHERE donations.status = 'posted' AND donations.donation_date BETWEEN ?1 AND ?2 "
    "AND (?3 IS NULL OR donors.id = ?3) "
    "GROUP BY donors.id HAVING total_cents > 0 ORDER BY donors.name COLLATE NOCASE";

// Donations on the same date fall back to id order, so the lines come out in a stable order from
// one run to the next.
constexpr std::string_view kStatementLinesSql =
    "SELECT donation_date, fund, amount_cents, reference FROM donations "
    "WHERE donor_id = ?1 AND status = 'posted' AND donation_date BETWEEN ?2 AND ?3 "
    "ORDER BY donation_date ASC, id ASC";

Result<std::vector<AnnualStatementDonation>> statement_lines(Db& db, std::int64_t donor_id,
                                                             const std::string& start,
                                                             const std::string& end) {
  // Bound as donor, start, end: ?1 is the donor here, while in the donors query the dates come
  // first.
  PR_ASSIGN(Stmt stmt, db.prepare(kStatementLinesSql));
  PR_TRY(stmt.bind_all(donor_id, start, end));
  return collect_rows<AnnualStatementDonation>(
      stmt, [](const Stmt& row) -> Result<AnnualStatementDonation> {
        AnnualStatementDonation line;
        PR_ASSIGN(line.date, row.col_text(0));
        PR_ASSIGN(line.fund, row.col_text(1));
        PR_ASSIGN(line.amount_cents, row.col_i64(2));
        PR_ASSIGN(line.reference, row.col_text(3));
        return line;
      });
}

}  // namespace

Result<std::vector<AnnualDonorStatement>> load_donor_statements(
    Db& db, const std::string& start, const std::string& end, std::optional<std::int64_t> donor_id,
    const std::string& language, std::int64_t year) {
  PR_ASSIGN(Stmt donors, db.prepare(kStatementDonorsSql));
  // The optional donor fills ?3; when it holds nothing the clause "?3 IS NULL" passes for every
  // donor.
  PR_TRY(donors.bind_all(start, end, donor_id));
  PR_ASSIGN(std::vector<AnnualDonorStatement> statements,
            collect_rows<AnnualDonorStatement>(
                donors, [&](const Stmt& row) -> Result<AnnualDonorStatement> {
                  AnnualDonorStatement statement;
                  PR_ASSIGN(statement.donor_id, row.col_i64(0));
                  PR_ASSIGN(statement.donor_name, row.col_text(1));
                  PR_ASSIGN(statement.donor_email, row.col_text(2));
                  PR_ASSIGN(statement.donor_phone, row.col_text(3));
                  // The total is the grouped database sum, not a sum of the lines read later.
                  PR_ASSIGN(statement.total_cents, row.col_i64(4));
                  statement.language = language;
                  statement.year = year;
                  return statement;
                }));
  // Lines are read only after every donor row has been collected; the first donor whose lines fail
  // ends the load with that error and returns no statements at all.
  for (AnnualDonorStatement& statement : statements) {
    PR_ASSIGN(statement.donations, statement_lines(db, statement.donor_id, start, end));
  }
  return statements;
}

}  // namespace pennaroy
