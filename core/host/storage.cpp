/*
 * Answers three host requests: the storage folders as text, printing the calling window, and
 * quitting. get_storage_locations checks the session before resolving any path and derives the
 * logos and journal folders from the resolved data folder, so all four paths share one root.
 */
#include "host/storage.h"

#include "access/sessions.h"
#include "host/startup.h"

namespace pennaroy {

void StorageLocations::write_json(JsonWriter& w) const {
  w.begin_object();
  w.member("appDataDir", app_data_dir);
  w.member("databasePath", database_path);
  w.member("logosDir", logos_dir);
  w.member("auditJournalDir", audit_journal_dir);
  w.end_object();
}

Result<StorageLocations> get_storage_locations(std::string_view session_token, const AppHandle& app,
                                               AppSessions& sessions) {
  // A token that names no session fails the request here, before any folder is resolved.
  PR_TRY(session_from_token(session_token, sessions));
  PR_ASSIGN(std::filesystem::path data_dir, app.app_data_dir());
  PR_ASSIGN(std::filesystem::path database_path, app_database_path(app));
  StorageLocations out;
  out.app_data_dir = path_display_text(data_dir);
  out.database_path = path_display_text(database_path);
  out.logos_dir = path_display_text(data_dir / kLogosDirName);
  out.audit_journal_dir = path_display_text(data_dir / kJournalDirName);
  return out;
}

Status print_current_window(WindowHandle* window) {
  // Without a window the request fails with its own text rather than reaching print().
  if (window == nullptr) return fail(kNoWindowToPrintText);
  return window->print();
}

void quit_app(AppHandle& app) { app.exit(0); }

}  // namespace pennaroy
