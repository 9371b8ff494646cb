#pragma once
// File-system pieces of backups and restores: removal that never follows a
// link, tree copies that skip links, and writes that are on disk (file and
// folder synchronised) before the caller reports anything as done.
//
// A backup writes into a folder the user chose, which may be shared and
// writable by others: anyone there could swap a name for a link between two
// steps. So its writes go through descriptors of folders it opened without
// following links (the *_at functions below), never by walking a path again.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/file_io.h"
#include "base/result.h"

namespace pennaroy {

// An owned descriptor, closed once.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    reset(std::exchange(other.fd_, -1));
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }
  int get() const { return fd_; }
  void reset(int fd = -1);

 private:
  int fd_ = -1;
};

// Opens a folder the user named (a link to a folder is followed: the user
// chose it). The system's error text when it cannot be opened as a folder.
Result<UniqueFd> open_folder(const std::filesystem::path& path);

// Opens the folder `name` inside `parent` without following a link there.
// A link, or anything but a folder, fails (ELOOP or ENOTDIR).
Result<UniqueFd> open_folder_at(int parent, const std::string& name);

// A private (0700) folder `name` inside `parent`, opened without following a
// link: made when missing; an existing folder is taken and set to 0700
// through its descriptor; a link standing there is removed (the link, never
// what it points to) and the folder made in its place. Anything else there
// answers the system's error text.
Result<UniqueFd> make_private_folder_at(int parent, const std::string& name);

// Removes `name` inside `parent` and, for a folder, everything in it; links
// met are removed as links and never entered. Nothing there is no error.
Status remove_tree_at(int parent, const std::string& name);

// The names in an open folder ("." and ".." left out), in listing order.
Result<std::vector<std::string>> list_folder_at(int folder);

// fsync of an open file or folder.
Status sync_fd(int fd);

// renameat(2) within one open folder, through the same test hook as
// rename_path (called with `folder_path` joined to each name).
Status rename_at(int folder, const std::filesystem::path& folder_path, const std::string& from,
                 const std::string& to);

// The same, but never over anything standing at `to` (a folder, a file or a
// link): answers false and renames nothing when the name is taken.
Result<bool> rename_at_no_replace(int folder, const std::filesystem::path& folder_path,
                                  const std::string& from, const std::string& to);

// Renames `from` within the open folder to the first free one of
// name_for(1), name_for(2), ... name_for(count), never over anything standing
// at a name, and synchronises the folder. Answers the name taken, or nullopt
// when every one is taken. When the folder cannot be synchronised the name
// is taken back (renamed to `from` again, where that succeeds) and the error
// answered: an error leaves nothing under a new name.
Result<std::optional<std::string>> rename_to_first_free_name(
    int folder, const std::filesystem::path& folder_path, const std::string& from, int count,
    const std::function<std::string(int)>& name_for);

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

// Copies a folder tree. A source that cannot be looked up, or that is a
// link, copies nothing (the destination is not created). Regular files are
// copied durably with their permission bits, folders recursively (each made
// private, see make_private_folder_at), everything else (links, devices,
// pipes, sockets) is skipped. Each written folder is synchronised.
Status copy_dir_recursive(const std::filesystem::path& source,
                          const std::filesystem::path& destination);
// The same into the folder `name` inside the open folder `parent`, whose
// path `parent_path` names it for the rename test hook. Adds the number of
// regular files it copied to `copied` when given.
Status copy_dir_into(const std::filesystem::path& source, int parent,
                     const std::filesystem::path& parent_path, const std::string& name,
                     std::size_t* copied = nullptr);

// The regular files in an open folder and every folder below it (links are
// neither counted nor followed).
Result<std::size_t> count_regular_files_at(int folder);

// flock(2) without waiting: true when this descriptor now holds the lock,
// false when another one holds it; an error for a file system that has no
// such locks (or any other failure).
Result<bool> try_lock_exclusive(int fd);

// A new file written under a hidden temporary name in the target's folder,
// made durable and renamed into place by commit(). Destroyed uncommitted, the
// temporary file is removed, so the target name never shows a partial file.
class DurableFile {
 public:
  // Creates the temporary file with `mode` (before umask) in the target's
  // folder (a link to a folder on the way is followed). The temporary file
  // is locked (flock) while it is open, so a sweep of leftovers in a shared
  // folder can tell it from one a stopped process left.
  static Result<DurableFile> create(const std::filesystem::path& target, unsigned mode);
  // The same for the file `name` inside the open folder `folder` (whose
  // path `folder_path` only names it for the rename test hook); neither the
  // temporary name nor the target name is ever followed as a link (a link
  // at the target name is replaced by the file, its target untouched).
  static Result<DurableFile> create_at(int folder, const std::filesystem::path& folder_path,
                                       const std::string& name, unsigned mode);
  DurableFile(DurableFile&& other) noexcept;
  DurableFile& operator=(DurableFile&&) = delete;
  DurableFile(const DurableFile&) = delete;
  DurableFile& operator=(const DurableFile&) = delete;
  ~DurableFile();

  Status write(std::string_view bytes);
  // Sets the permission bits, synchronises the file, renames it onto the
  // target and synchronises the folder.
  Status commit(unsigned mode);
  // The same, but never over anything standing at a name: the file takes
  // the first free one of name_for(1), name_for(2), ... name_for(count) and
  // answers it; nullopt (the file discarded) when every one is taken.
  Result<std::optional<std::string>> commit_to_first_free_name(
      unsigned mode, int count, const std::function<std::string(int)>& name_for);

 private:
  // Sets the permission bits, synchronises and closes the file.
  Status finish_writing(unsigned mode);
  DurableFile(UniqueFd folder, std::filesystem::path folder_path, int fd, std::string temp,
              std::string target)
      : folder_(std::move(folder)),
        folder_path_(std::move(folder_path)),
        fd_(fd),
        temp_(std::move(temp)),
        target_(std::move(target)) {}
  void discard();
  UniqueFd folder_;
  std::filesystem::path folder_path_;
  int fd_ = -1;
  std::string temp_;
  std::string target_;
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
