#include "backup/leftovers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <system_error>

#include "backup/files.h"
#include "base/clock.h"
#include "base/log.h"

namespace fs = std::filesystem;

namespace pennaroy {

namespace {

// Consumes `prefix` from the front of `s`.
bool take(std::string_view& s, std::string_view prefix) {
  if (!s.starts_with(prefix)) return false;
  s.remove_prefix(prefix.size());
  return true;
}

// A version-4 UUID as the program writes it: 36 lower-case hex characters
// and hyphens at 8, 13, 18 and 23.
bool take_uuid(std::string_view& s) {
  if (s.size() < 36) return false;
  for (std::size_t i = 0; i < 36; ++i) {
    char c = s[i];
    bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
    if (hyphen ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  s.remove_prefix(36);
  return true;
}

bool take_digits(std::string_view& s) {
  std::size_t n = 0;
  while (n < s.size() && s[n] >= '0' && s[n] <= '9') ++n;
  if (n == 0) return false;
  s.remove_prefix(n);
  return true;
}

bool is_transient_copy(std::string_view s) {
  if (!take(s, ".pennaroy-backup-") || !take_uuid(s) || !take(s, ".sqlite3")) return false;
  return s.empty() || s == "-journal" || s == "-wal" || s == "-shm";
}

bool is_decrypted_stream(std::string_view s) {
  return take(s, ".pennaroy-restore-") && take_uuid(s) && s == ".partial";
}

bool is_staging_folder(std::string_view s) {
  if (!take(s, ".restore-staging-")) return false;
  if (!take(s, "local-") && !take(s, "encrypted-")) return false;
  return take_digits(s) && take(s, "-") && take_uuid(s) && s.empty();
}

bool is_partial_install_record(std::string_view s) {
  // DurableFile's temporary name: a dot before the record's own name.
  return take(s, "..restore-install.json.partial-") && take_uuid(s) && s.empty();
}

bool is_partial_backup_file(std::string_view s) {
  return take(s, ".pennaroy-encrypted-backup-") && take_digits(s) &&
         take(s, ".bwbackup.partial-") && take_uuid(s) && s.empty();
}

// Removes each entry of `folder` whose name `folder_match` accepts and that is
// a folder, and each that `file_match` accepts and is a regular file.
void sweep(const fs::path& folder, bool (*folder_match)(std::string_view),
           bool (*file_match)(std::string_view)) {
  Status listed = visit_folder(folder, [&](const fs::path& entry, fs::file_type type) -> Status {
    std::string name = entry.filename().native();
    bool match = (type == fs::file_type::directory && folder_match(name)) ||
                 (type == fs::file_type::regular && file_match(name));
    if (!match) return {};
    if (auto removed = remove_path_if_exists(entry); !removed) {
      log_warn("Could not remove " + entry.string() + ": " + removed.error());
    }
    return {};
  });
  if (!listed)
    log_warn("Could not look for leftovers in " + folder.string() + ": " + listed.error());
}

// Whether the partial `name` (already looked at: `st`) is a stopped
// backup's, so that it may go. Its builder holds a lock on it while it
// works, but a lock is seen only by processes of this computer (and not on
// every file system), while a destination may be a folder that other
// computers back up into too. So it must also have stood unchanged far
// longer than any backup takes: a folder's time moves with every entry made
// in it, a file's with every write. The cost: a stopped backup's leftover
// stays, hidden, for a day.
bool is_stopped_partial(int destination, const std::string& name, const struct stat& st,
                        std::uint64_t now, UniqueFd& locked) {
  const auto changed = static_cast<std::int64_t>(st.st_mtim.tv_sec);
  if (changed > static_cast<std::int64_t>(now) - kStaleBackupPartialSeconds) return false;
  if (S_ISDIR(st.st_mode)) {
    auto folder = open_folder_at(destination, name);
    if (!folder) return false;
    locked = std::move(*folder);
  } else {
    locked = UniqueFd(
        ::openat(destination, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (locked.get() < 0) return false;
  }
  auto lock = try_lock_exclusive(locked.get());
  // No locks on this file system: the age alone decides.
  return !lock || *lock;
}

}  // namespace

bool is_partial_backup_folder_name(std::string_view s) {
  return take(s, ".pennaroy-backup-") && take_digits(s) && take(s, ".partial-") && take_uuid(s) &&
         s.empty();
}

void remove_backup_and_restore_leftovers(const fs::path& data_dir) {
  sweep(data_dir, is_staging_folder, [](std::string_view name) {
    return is_transient_copy(name) || is_decrypted_stream(name) || is_partial_install_record(name);
  });
}

void remove_stale_backup_partials(int destination, const fs::path& destination_path) {
  auto names = list_folder_at(destination);
  if (!names) {
    log_warn("Could not look for leftovers in " + destination_path.string() + ": " + names.error());
    return;
  }
  auto now = current_unix_seconds();
  if (!now) return;
  for (const std::string& name : *names) {
    struct stat st {};
    if (::fstatat(destination, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    bool match = (S_ISDIR(st.st_mode) && is_partial_backup_folder_name(name)) ||
                 (S_ISREG(st.st_mode) && is_partial_backup_file(name));
    if (!match || st.st_uid != ::geteuid()) continue;
    UniqueFd locked;  // held until the entry is gone
    if (!is_stopped_partial(destination, name, st, *now, locked)) continue;
    if (auto removed = remove_tree_at(destination, name); !removed) {
      log_warn("Could not remove " + (destination_path / name).string() + ": " + removed.error());
    }
  }
}

void remove_stale_backup_partials(const fs::path& destination) {
  auto folder = open_folder(destination);
  if (!folder) {
    log_warn("Could not look for leftovers in " + destination.string() + ": " + folder.error());
    return;
  }
  remove_stale_backup_partials(folder->get(), destination);
}

}  // namespace pennaroy
