/*
 * Reads the statement input and serves annual donor statements. A session check and a year range
 * check come first. The language is then picked, and the year's first and last days are passed to
 * load_donor_statements under the lock.
 */
#include "close/statements.h"

#include "access/sessions.h"
#include "base/utf8.h"

namespace pennaroy {

Result<AnnualStatementsInput> AnnualStatementsInput::read(const InputReader& r) {
  AnnualStatementsInput in;
  PR_ASSIGN(in.year, r.i64(0, "year"));
  PR_ASSIGN(in.language, r.text(1, "language"));
  PR_ASSIGN(in.donor_id, r.opt_i64(2, "donorId"));
  return in;
}

std::string statement_language(std::string_view requested) {
  const std::string trimmed = trim(requested);
  // Matching is exact after trimming, so " Español " gives "Spanish" but "spanish" gives
  // "English".
  return trimmed == "Spanish" || trimmed == "Español" ? "Spanish" : "English";
}

Result<std::vector<AnnualDonorStatement>> get_annual_donor_statements(
    const AnnualStatementsInput& input, std::string_view session_token, AppState& state) {
  PR_TRY(session_from_token(session_token, state.sessions));
  if (input.year < 1900 || input.year > 2200) return fail(kStatementYearInvalidText);
  const std::string language = statement_language(input.language);
  PR_ASSIGN(auto conn, state.db.lock());
  const std::string start = std::to_string(input.year) + "-01-01";
  const std::string end = std::to_string(input.year) + "-12-31";
  return load_donor_statements(*conn, start, end, input.donor_id, language, input.year);
}

}  // namespace pennaroy
