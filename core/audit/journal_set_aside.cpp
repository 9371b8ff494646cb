// A journal found without the church it belongs to is kept aside before a
// new church writes its first event, so the new chain never continues it.
#include <cerrno>
#include <cstdio>
#include <ctime>

#include "audit/journal.h"
#include "base/clock.h"
#include "base/error_text.h"
#include "base/file_io.h"

namespace fs = std::filesystem;

namespace pennaroy {

namespace {

// "20260522T143000Z": the time in the name, sortable and free of ':'.
std::string utc_name_stamp(std::uint64_t unix_seconds) {
  std::time_t t = static_cast<std::time_t>(unix_seconds);
  std::tm utc{};
  char stamp[32] = "";
  if (::gmtime_r(&t, &utc) == nullptr ||
      std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc) == 0) {
    return std::to_string(unix_seconds);
  }
  return stamp;
}

}  // namespace

Result<std::optional<fs::path>> set_aside_audit_journal(const fs::path& journal_dir) {
  std::error_code ec;
  fs::directory_iterator entries(journal_dir, ec);
  if (ec == std::errc::no_such_file_or_directory) return std::optional<fs::path>{};
  if (ec) return fail(io_error_text(ec));
  if (entries == fs::directory_iterator()) return std::optional<fs::path>{};

  PR_ASSIGN(std::uint64_t now, current_unix_seconds());
  const fs::path parent = journal_dir.parent_path();
  const std::string base = std::string(kJournalKeptAsidePrefix) + utc_name_stamp(now);
  fs::path kept = parent / base;
  for (int n = 2; fs::exists(fs::symlink_status(kept, ec)); ++n) {
    kept = parent / (base + "-" + std::to_string(n));
  }
  if (std::rename(journal_dir.c_str(), kept.c_str()) != 0) return fail(io_error_text(errno));
  // The new, empty folder; a crash before it is made leaves no folder, which
  // the next start-up makes as on a first start.
  PR_TRY(create_folder(journal_dir));
  PR_TRY(set_private_permissions(journal_dir, 0700));
  PR_TRY(sync_path(parent));
  return std::optional<fs::path>(kept);
}

}  // namespace pennaroy
