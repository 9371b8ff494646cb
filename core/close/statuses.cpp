/*
 * Lists every stored month close row for any signed-in session. The loader reads monthly_closes
 * under the caller's lock, and each row writes as a three-member JSON object.
 */
#include "close/statuses.h"

#include "access/sessions.h"

namespace pennaroy {

void MonthlyCloseStatus::write_json(JsonWriter& w) const {
  w.begin_object().member("year", year).member("month", month).member("status", status);
  w.end_object();
}

Result<std::vector<MonthlyCloseStatus>> load_monthly_close_statuses_from_conn(Db& db) {
  PR_ASSIGN(Stmt stmt, db.prepare("SELECT year, month, status FROM monthly_closes "
                                  "ORDER BY year, month"));
  return collect_rows<MonthlyCloseStatus>(stmt, [](const Stmt& row) -> Result<MonthlyCloseStatus> {
    MonthlyCloseStatus status;
    PR_ASSIGN(status.year, row.col_i64(0));
    PR_ASSIGN(status.month, row.col_i64(1));
    PR_ASSIGN(status.status, row.col_text(2));
    return status;
  });
}

Result<std::vector<MonthlyCloseStatus>> list_monthly_close_statuses(std::string_view session_token,
                                                                    AppState& state) {
  // The session is checked before the lock, so a bad token never waits on the database.
  PR_TRY(session_from_token(session_token, state.sessions));
  PR_ASSIGN(auto conn, state.db.lock());
  return load_monthly_close_statuses_from_conn(*conn);
}

}  // namespace pennaroy
