#pragma once
// File-system pieces of backups and restores: removal that never follows a
// link, tree copies that skip links, and writes that are on disk (file and
// folder synchronised) before the caller reports anything as done.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "base/file_io.h"
#include "base/result.h"

namespace pennaroy {

// Removes what stands at `path`: a folder with everything in it, anything
// else (a symbolic link included, never followed) as a file. A path whose
// status cannot be read counts as nothing there.
Status remove_path_if_exists(const std::filesystem::path& path);

// rename(2) with the system's error text. Tests may make chosen renames fail.
Status rename_path(const std::filesystem::path& from, const std::filesystem::path& to);
// Test hook: answers an errno to refuse the rename with, or 0 to let it run.
// An empty function removes the hook.
void set_rename_fault_for_testing(
    std::function<int(const std::filesystem::path& from, const std::filesystem::path& to)> fault);

// True when something (a link included) stands at the path.
bool exists_no_follow(const std::filesystem::path& path);

// fsync of the folder holding `path` (after a rename or a new entry).
Status sync_parent(const std::filesystem::path& path);

// Copies one regular file to `target` through a temporary name beside it:
// the copy gets the source's bytes and permission bits, is synchronised, and
// then renamed over the target. A failure leaves any earlier target as it was.
Status copy_file_durably(const std::filesystem::path& source, const std::filesystem::path& target);

// Copies a folder tree. A source that cannot be looked up copies nothing (the
// destination is not created). Regular files are copied durably with their
// permission bits, folders recursively, everything else (links, devices,
// pipes, sockets) is skipped. Each written folder is synchronised.
Status copy_dir_recursive(const std::filesystem::path& source,
                          const std::filesystem::path& destination);

// A new file written under a hidden temporary name in the target's folder,
// made durable and renamed into place by commit(). Destroyed uncommitted, the
// temporary file is removed, so the target name never shows a partial file.
class DurableFile {
 public:
  // Creates the temporary file with `mode` (before umask).
  static Result<DurableFile> create(const std::filesystem::path& target, unsigned mode);
  DurableFile(DurableFile&& other) noexcept;
  DurableFile& operator=(DurableFile&&) = delete;
  DurableFile(const DurableFile&) = delete;
  DurableFile& operator=(const DurableFile&) = delete;
  ~DurableFile();

  Status write(std::string_view bytes);
  // Sets the permission bits, synchronises the file, renames it onto the
  // target and synchronises the folder.
  Status commit(unsigned mode);

  const std::filesystem::path& temporary_path() const { return temp_; }

 private:
  DurableFile(int fd, std::filesystem::path temp, std::filesystem::path target)
      : fd_(fd), temp_(std::move(temp)), target_(std::move(target)) {}
  void discard();
  int fd_ = -1;
  std::filesystem::path temp_;
  std::filesystem::path target_;
};

// Writes `bytes` to `target` as a DurableFile with the given mode.
Status write_file_durably(const std::filesystem::path& target, std::string_view bytes,
                          unsigned mode);

// Lists a folder, handing each entry's path and type (links not followed)
// to `visit` in the order the system lists them; the first error ends it.
Status visit_folder(
    const std::filesystem::path& folder,
    const std::function<Status(const std::filesystem::path&, std::filesystem::file_type)>& visit);

// Reads a file in chunks of up to `chunk` bytes, handing each to `sink`.
Status read_file_chunks(const std::filesystem::path& path, std::size_t chunk,
                        const std::function<Status(std::string_view)>& sink);

}  // namespace pennaroy
