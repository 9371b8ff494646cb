#pragma once
// What interrupted backups and restores leave behind, and its removal. Only
// names of the program's own patterns are ever removed, each only as the kind
// of entry the program makes under it (a folder or a regular file; a link is
// never followed nor removed).
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace pennaroy {

// Start-up, after the install recovery: removes from the data folder the
// transient database copies of encrypted backups (and their SQLite side
// files), decrypted restore streams, restore staging folders and partial
// install records. Failures are only logged: none of these holds anything
// the books need.
void remove_backup_and_restore_leftovers(const std::filesystem::path& data_dir);

// A folder backup's working name, ".pennaroy-backup-<secs>.partial-<uuid>".
bool is_partial_backup_folder_name(std::string_view name);

// How old a partial backup in a destination must be before a backup takes
// it for a stopped one's leftover.
inline constexpr std::int64_t kStaleBackupPartialSeconds = std::int64_t{24} * 60 * 60;

// Before a backup writes into `destination`: removes the hidden partial
// folders and files earlier backups left there when they were stopped. The
// destination may be shared: only entries this user owns are removed, each
// through descriptors (a folder swapped for a link meanwhile is not entered).
// Another backup may be filling one of them right now (a second copy of the
// program, another computer on a shared folder), so an entry is removed only
// when it has not changed for kStaleBackupPartialSeconds and no one holds its
// lock.
void remove_stale_backup_partials(int destination, const std::filesystem::path& destination_path);
void remove_stale_backup_partials(const std::filesystem::path& destination);

}  // namespace pennaroy
