#include "backup/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>
#include <utility>
#include <vector>

#include "audit/fault_point.h"
#include "base/error_text.h"
#include "base/file_io.h"
#include "base/uuid.h"

namespace fs = std::filesystem;

namespace pennaroy {

void UniqueFd::reset(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

Result<UniqueFd> open_folder(const fs::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return fail(io_error_text(errno));
  return UniqueFd(fd);
}

Result<UniqueFd> open_folder_at(int parent, const std::string& name) {
  int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return fail(io_error_text(errno));
  return UniqueFd(fd);
}

Result<UniqueFd> make_private_folder_at(int parent, const std::string& name) {
  // Made private from the start: no moment at which others may add to it.
  if (::mkdirat(parent, name.c_str(), 0700) != 0) {
    if (errno != EEXIST) return fail(io_error_text(errno));
    struct stat st {};
    if (::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
      // Someone else's entry: the link goes, what it points to is never met.
      if (::unlinkat(parent, name.c_str(), 0) != 0) return fail(io_error_text(errno));
      if (::mkdirat(parent, name.c_str(), 0700) != 0) return fail(io_error_text(errno));
    }
  }
  PR_ASSIGN(UniqueFd folder, open_folder_at(parent, name));
  if (::fchmod(folder.get(), 0700) != 0) return fail(io_error_text(errno));
  return folder;
}

Result<std::vector<std::string>> list_folder_at(int folder) {
  int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return fail(io_error_text(errno));
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    int err = errno;
    ::close(fd);
    return fail(io_error_text(err));
  }
  std::vector<std::string> names;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) break;
    std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  int err = errno;
  ::closedir(dir);
  if (err != 0) return fail(io_error_text(err));
  return names;
}

Result<std::size_t> count_regular_files_at(int folder) {
  PR_ASSIGN(std::vector<std::string> names, list_folder_at(folder));
  std::size_t count = 0;
  for (const std::string& name : names) {
    struct stat st {};
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) continue;
      return fail(io_error_text(errno));
    }
    if (S_ISREG(st.st_mode)) ++count;
    if (S_ISDIR(st.st_mode)) {
      PR_ASSIGN(UniqueFd inner, open_folder_at(folder, name));
      PR_ASSIGN(std::size_t below, count_regular_files_at(inner.get()));
      count += below;
    }
  }
  return count;
}

Result<bool> try_lock_exclusive(int fd) {
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) return false;
    return fail(io_error_text(errno));
  }
  return true;
}

Status remove_tree_at(int parent, const std::string& name) {
  struct stat st {};
  if (::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return {};
    return fail(io_error_text(errno));
  }
  if (S_ISDIR(st.st_mode)) {
    // Entered only through a descriptor opened without following a link:
    // a folder swapped for a link meanwhile fails here instead.
    PR_ASSIGN(UniqueFd folder, open_folder_at(parent, name));
    PR_ASSIGN(std::vector<std::string> names, list_folder_at(folder.get()));
    for (const std::string& inner : names) PR_TRY(remove_tree_at(folder.get(), inner));
    if (::unlinkat(parent, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
      return fail(io_error_text(errno));
    }
    return {};
  }
  if (::unlinkat(parent, name.c_str(), 0) != 0 && errno != ENOENT) {
    return fail(io_error_text(errno));
  }
  return {};
}

Status sync_fd(int fd) {
  if (::fsync(fd) != 0) return fail(io_error_text(errno));
  return {};
}

Status remove_path_if_exists(const fs::path& path) {
  std::error_code ec;
  // symlink_status: a link is looked at (and removed) as itself.
  fs::file_status st = fs::symlink_status(path, ec);
  if (ec || st.type() == fs::file_type::not_found) return {};
  if (st.type() == fs::file_type::directory) {
    // remove_all does not follow links met inside the tree either.
    fs::remove_all(path, ec);
  } else {
    fs::remove(path, ec);
  }
  if (ec) return fail(io_error_text(ec));
  return {};
}

namespace {
std::function<int(const fs::path&, const fs::path&)>& rename_fault() {
  static std::function<int(const fs::path&, const fs::path&)> fault;
  return fault;
}
}  // namespace

void set_rename_fault_for_testing(std::function<int(const fs::path&, const fs::path&)> fault) {
  rename_fault() = std::move(fault);
}

Status rename_path(const fs::path& from, const fs::path& to) {
  if (rename_fault()) {
    if (int err = rename_fault()(from, to); err != 0) return fail(io_error_text(err));
  }
  if (::rename(from.c_str(), to.c_str()) != 0) return fail(io_error_text(errno));
  return {};
}

Status rename_at(int folder, const fs::path& folder_path, const std::string& from,
                 const std::string& to) {
  if (rename_fault()) {
    if (int err = rename_fault()(folder_path / from, folder_path / to); err != 0) {
      return fail(io_error_text(err));
    }
  }
  if (::renameat(folder, from.c_str(), folder, to.c_str()) != 0) return fail(io_error_text(errno));
  return {};
}

Result<bool> rename_at_no_replace(int folder, const fs::path& folder_path, const std::string& from,
                                  const std::string& to) {
  if (rename_fault()) {
    if (int err = rename_fault()(folder_path / from, folder_path / to); err != 0) {
      return fail(io_error_text(err));
    }
  }
  if (::renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno == EEXIST) return false;
  if (errno != EINVAL && errno != ENOSYS) return fail(io_error_text(errno));
  // A file system that cannot refuse a taken name itself: looked up first.
  // Only a name that appears between the two calls, as an empty folder,
  // could then be replaced (a folder with anything in it never is).
  struct stat st {};
  if (::fstatat(folder, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return false;
  if (errno != ENOENT) return fail(io_error_text(errno));
  if (::renameat(folder, from.c_str(), folder, to.c_str()) == 0) return true;
  if (errno == EEXIST || errno == ENOTEMPTY) return false;
  return fail(io_error_text(errno));
}

Result<std::optional<std::string>> rename_to_first_free_name(
    int folder, const fs::path& folder_path, const std::string& from, int count,
    const std::function<std::string(int)>& name_for) {
  for (int n = 1; n <= count; ++n) {
    std::string name = name_for(n);
    PR_ASSIGN(bool moved, rename_at_no_replace(folder, folder_path, from, name));
    if (!moved) continue;
    if (auto synced = sync_fd(folder); !synced) {
      (void)rename_at(folder, folder_path, name, from);
      return fail(synced.error());
    }
    return std::optional<std::string>(std::move(name));
  }
  return std::optional<std::string>();
}

bool exists_no_follow(const fs::path& path) {
  std::error_code ec;
  return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
}

Status visit_folder(const fs::path& folder,
                    const std::function<Status(const fs::path&, fs::file_type)>& visit) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return fail(io_error_text(ec));
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return fail(io_error_text(ec));
    fs::file_status st = it->symlink_status(ec);
    if (ec) return fail(io_error_text(ec));
    PR_TRY(visit(it->path(), st.type()));
  }
  if (ec) return fail(io_error_text(ec));
  return {};
}

Status sync_parent(const fs::path& path) {
  fs::path parent = path.parent_path();
  return sync_path(parent.empty() ? fs::path(".") : parent);
}

Result<DurableFile> DurableFile::create(const fs::path& target, unsigned mode) {
  fs::path parent = target.parent_path();
  if (parent.empty()) parent = ".";
  PR_ASSIGN(UniqueFd folder, open_folder(parent));
  return create_at(folder.get(), parent, target.filename().native(), mode);
}

Result<DurableFile> DurableFile::create_at(int folder, const fs::path& folder_path,
                                           const std::string& name, unsigned mode) {
  int own = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
  if (own < 0) return fail(io_error_text(errno));
  UniqueFd dir(own);
  // Hidden and unique: a leftover of a crash is never taken for the target.
  // O_EXCL: whatever already stands at the name (a link above all) is an
  // error, never opened.
  std::string temp = "." + name + ".partial-" + random_uuid_v4();
  int fd = ::openat(dir.get(), temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    static_cast<mode_t>(mode));
  if (fd < 0) return fail(io_error_text(errno));
  // No one else knows the name yet, so this only fails where the file
  // system has no such locks; the file is written all the same.
  (void)try_lock_exclusive(fd);
  return DurableFile(std::move(dir), folder_path, fd, std::move(temp), name);
}

DurableFile::DurableFile(DurableFile&& other) noexcept
    : folder_(std::move(other.folder_)),
      folder_path_(std::move(other.folder_path_)),
      fd_(std::exchange(other.fd_, -1)),
      temp_(std::move(other.temp_)),
      target_(std::move(other.target_)) {
  other.temp_.clear();
}

DurableFile::~DurableFile() { discard(); }

void DurableFile::discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty() && folder_.get() >= 0) ::unlinkat(folder_.get(), temp_.c_str(), 0);
  temp_.clear();
}

Status DurableFile::write(std::string_view bytes) { return write_all(fd_, bytes); }

Status DurableFile::finish_writing(unsigned mode) {
  if (::fchmod(fd_, static_cast<mode_t>(mode)) != 0) return fail(io_error_text(errno));
  if (::fsync(fd_) != 0) return fail(io_error_text(errno));
  int rc = ::close(fd_);
  fd_ = -1;
  if (rc != 0) return fail(io_error_text(errno));
  PENNAROY_FAULT_POINT("backup_file_before_rename");
  return {};
}

Status DurableFile::commit(unsigned mode) {
  PR_TRY(finish_writing(mode));
  // renameat replaces a link at the target name as a name; a folder there
  // fails (EISDIR).
  PR_TRY(rename_at(folder_.get(), folder_path_, temp_, target_));
  temp_.clear();
  return sync_fd(folder_.get());
}

Result<std::optional<std::string>> DurableFile::commit_to_first_free_name(
    unsigned mode, int count, const std::function<std::string(int)>& name_for) {
  PR_TRY(finish_writing(mode));
  // On an error the temporary file goes with this object, as when uncommitted.
  PR_ASSIGN(std::optional<std::string> name,
            rename_to_first_free_name(folder_.get(), folder_path_, temp_, count, name_for));
  if (!name) {
    discard();
    return name;
  }
  temp_.clear();
  target_ = *name;
  return name;
}

Status write_file_durably(const fs::path& target, std::string_view bytes, unsigned mode) {
  PR_ASSIGN(DurableFile file, DurableFile::create(target, 0600));
  PR_TRY(file.write(bytes));
  return file.commit(mode);
}

namespace {

Status read_fd_chunks(int fd, std::size_t chunk,
                      const std::function<Status(std::string_view)>& sink) {
  std::vector<char> buffer(chunk);
  for (;;) {
    ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(io_error_text(errno));
    }
    if (n == 0) return {};
    PR_TRY(sink(std::string_view(buffer.data(), static_cast<std::size_t>(n))));
  }
}

// One regular file copied into the open folder `folder` under `name`, with
// its permission bits. The source is opened without following a link.
Status copy_file_into(const fs::path& source, int folder, const fs::path& folder_path,
                      const std::string& name) {
  UniqueFd in(::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (in.get() < 0) return fail(io_error_text(errno));
  struct stat st {};
  if (::fstat(in.get(), &st) != 0) return fail(io_error_text(errno));
  PR_ASSIGN(DurableFile file, DurableFile::create_at(folder, folder_path, name, 0600));
  PR_TRY(
      read_fd_chunks(in.get(), 1 << 16, [&](std::string_view bytes) { return file.write(bytes); }));
  return file.commit(st.st_mode & 07777);
}

}  // namespace

Status read_file_chunks(const fs::path& path, std::size_t chunk,
                        const std::function<Status(std::string_view)>& sink) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return fail(io_error_text(errno));
  return read_fd_chunks(fd.get(), chunk, sink);
}

Status copy_file_durably(const fs::path& source, const fs::path& target) {
  fs::path parent = target.parent_path();
  if (parent.empty()) parent = ".";
  PR_ASSIGN(UniqueFd folder, open_folder(parent));
  // The source of a restore is a file the user chose: a link to it is fine.
  UniqueFd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.get() < 0) return fail(io_error_text(errno));
  struct stat st {};
  if (::fstat(in.get(), &st) != 0) return fail(io_error_text(errno));
  PR_ASSIGN(DurableFile file,
            DurableFile::create_at(folder.get(), parent, target.filename().native(), 0600));
  PR_TRY(
      read_fd_chunks(in.get(), 1 << 16, [&](std::string_view bytes) { return file.write(bytes); }));
  return file.commit(st.st_mode & 07777);
}

Status copy_dir_into(const fs::path& source, int parent, const fs::path& parent_path,
                     const std::string& name, std::size_t* copied) {
  std::error_code ec;
  fs::file_status source_status = fs::symlink_status(source, ec);
  if (ec || source_status.type() == fs::file_type::not_found) return {};
  // A link in place of the folder is skipped like any link inside it: a
  // copy never reaches outside the tree it was given.
  if (source_status.type() == fs::file_type::symlink) return {};
  // Folders the program makes are private; copied files keep their modes.
  PR_ASSIGN(UniqueFd destination, make_private_folder_at(parent, name));
  const fs::path destination_path = parent_path / name;
  PR_TRY(visit_folder(source, [&](const fs::path& entry, fs::file_type type) -> Status {
    const std::string entry_name = entry.filename().native();
    if (type == fs::file_type::regular) {
      PR_TRY(copy_file_into(entry, destination.get(), destination_path, entry_name));
      if (copied != nullptr) ++*copied;
      return {};
    }
    if (type == fs::file_type::directory) {
      return copy_dir_into(entry, destination.get(), destination_path, entry_name, copied);
    }
    // Links, devices, pipes and sockets are not data of ours: skipped.
    return {};
  }));
  return sync_fd(destination.get());
}

Status copy_dir_recursive(const fs::path& source, const fs::path& destination) {
  std::error_code ec;
  fs::file_status source_status = fs::symlink_status(source, ec);
  if (ec || source_status.type() == fs::file_type::not_found) return {};
  if (source_status.type() == fs::file_type::symlink) return {};
  fs::path parent = destination.parent_path();
  if (parent.empty()) parent = ".";
  PR_TRY(create_folder(parent));
  PR_ASSIGN(UniqueFd folder, open_folder(parent));
  return copy_dir_into(source, folder.get(), parent, destination.filename().native());
}

}  // namespace pennaroy
