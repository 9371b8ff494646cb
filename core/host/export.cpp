/*
 * The session is checked first, the file is written second, and the audit row comes last. A failed
 * audit therefore leaves the file written. The audit row is committed only when all three texts
 * are present and non-blank, under the database lock, through the recoverable audit mutation path
 * with the journal.
 */
#include "host/export.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "access/sessions.h"
#include "audit/mutation.h"
#include "base/error_text.h"
#include "base/file_io.h"
#include "base/utf8.h"

namespace pennaroy {

Status write_text_file(const std::string& path, std::string_view contents) {
  // The 0666 mode is narrowed by the process umask, and O_TRUNC discards any earlier contents.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return fail(io_error_text(errno));
  if (auto written = write_all(fd, contents); !written) {
    ::close(fd);
    return written;
  }
  // EINTR from close is treated as success.
  if (::close(fd) != 0 && errno != EINTR) return fail(io_error_text(errno));
  return {};
}

Status save_text_file(const std::string& path, std::string_view contents,
                      std::string_view session_token, const ExportAudit& audit, AppState& state) {
  PR_TRY(session_from_token(session_token, state.sessions));
  if (is_blank(path)) return fail(kNoFilePathText);
  PR_TRY(write_text_file(path, contents));

  if (!audit.action || !audit.entity_type || !audit.summary) return {};
  std::string action = trim(*audit.action);
  std::string entity_type = trim(*audit.entity_type);
  std::string summary = trim(*audit.summary);
  if (action.empty() || entity_type.empty() || summary.empty()) return {};
  // A missing entity id is recorded as 0.
  std::int64_t entity_id = audit.entity_id.value_or(0);

  PR_ASSIGN(auto db, state.db.lock());
  return commit_recoverable_audit_mutation(
      *db, state.journal, [&](Db& conn) -> Result<DurableAuditJournalEvent> {
        PR_ASSIGN(Stmt stmt, conn.prepare("INSERT INTO audit_logs (action, entity_type, entity_id, "
                                          "summary) VALUES (?1, ?2, ?3, ?4)"));
        PR_TRY(stmt.bind_all(action, entity_type, entity_id, summary));
        PR_TRY(stmt.run());
        return DurableAuditJournalEvent::make(action, entity_type, entity_id, summary, "", "");
      });
}

}  // namespace pennaroy
