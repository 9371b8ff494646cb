/*
 * Repairs byte strings into valid UTF-8 by replacing bad bytes. Answers the storage paths of a
 * signed-in session as display text, and wraps window printing and app exit. get_storage_locations
 * checks the session before it resolves any path, then derives the logo and journal folders from
 * the app data folder.
 */
#include "shell/storage.h"

#include <cstdint>

#include "access/sessions.h"
#include "shell/startup.h"

namespace pennaroy {

void StorageLocations::write_json(JsonWriter& w) const {
  w.begin_object();
  w.member("appDataDir", app_data_dir);
  w.member("databasePath", database_path);
  w.member("logosDir", logos_dir);
  w.member("auditJournalDir", audit_journal_dir);
  w.end_object();
}

std::string utf8_lossy(std::string_view s) {
  static constexpr const char* kReplacement = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(s.size());
  auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
  std::size_t i = 0;
  while (i < s.size()) {
    std::uint8_t c = byte(i);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    // Expected length and the allowed range of the second byte (which rules
    // out overlong forms, surrogates and code points above U+10FFFF).
    std::size_t len = 0;
    std::uint8_t lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    }
    // Bytes 0x80-0xC1 and 0xF5-0xFF start no sequence, so each is replaced on its own.
    if (len == 0) {
      out += kReplacement;
      ++i;
      continue;
    }
    // Take the longest valid prefix; an incomplete one becomes one U+FFFD.
    std::size_t k = 1;
    // The loop also stops at the end of the text, so a sequence cut off there is replaced as
    // incomplete.
    for (; k < len && i + k < s.size(); ++k) {
      std::uint8_t b = byte(i + k);
      bool ok = k == 1 ? (b >= lo && b <= hi) : (b >= 0x80 && b <= 0xBF);
      if (!ok) break;
    }
    if (k == len) {
      out.append(s.substr(i, len));
    } else {
      out += kReplacement;
    }
    // Advancing by k, not len, reads the byte that broke a sequence again as a new start: E2 82 41
    // stops at k=2, giving one U+FFFD and then 'A'.
    i += k;
  }
  return out;
}

Result<StorageLocations> get_storage_locations(std::string_view session_token,
                                               const AppHandle& app, AppSessions& sessions) {
  // A refused token answers here, before any path is resolved.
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
  if (window == nullptr) return fail(kNoWindowToPrintText);
  return window->print();
}

void quit_app(AppHandle& app) { app.exit(0); }

}  // namespace pennaroy
