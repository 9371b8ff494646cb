#include "backup/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>
#include <vector>

#include "audit/fault_point.h"
#include "base/error_text.h"
#include "base/file_io.h"
#include "base/uuid.h"

namespace fs = std::filesystem;

namespace pennaroy {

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
  // Hidden and unique: a leftover of a crash is never taken for the target.
  fs::path temp =
      target.parent_path() / ("." + target.filename().string() + ".partial-" + random_uuid_v4());
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
  if (fd < 0) return fail(io_error_text(errno));
  return DurableFile(fd, std::move(temp), target);
}

DurableFile::DurableFile(DurableFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      temp_(std::move(other.temp_)),
      target_(std::move(other.target_)) {
  other.temp_.clear();
}

DurableFile::~DurableFile() { discard(); }

void DurableFile::discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

Status DurableFile::write(std::string_view bytes) { return write_all(fd_, bytes); }

Status DurableFile::commit(unsigned mode) {
  if (::fchmod(fd_, static_cast<mode_t>(mode)) != 0) return fail(io_error_text(errno));
  if (::fsync(fd_) != 0) return fail(io_error_text(errno));
  int rc = ::close(fd_);
  fd_ = -1;
  if (rc != 0) return fail(io_error_text(errno));
  PENNAROY_FAULT_POINT("backup_file_before_rename");
  PR_TRY(rename_path(temp_, target_));
  temp_.clear();
  return sync_parent(target_);
}

Status write_file_durably(const fs::path& target, std::string_view bytes, unsigned mode) {
  PR_ASSIGN(DurableFile file, DurableFile::create(target, 0600));
  PR_TRY(file.write(bytes));
  return file.commit(mode);
}

Status read_file_chunks(const fs::path& path, std::size_t chunk,
                        const std::function<Status(std::string_view)>& sink) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(io_error_text(errno));
  std::vector<char> buffer(chunk);
  Status result;
  for (;;) {
    ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      result = fail(io_error_text(errno));
      break;
    }
    if (n == 0) break;
    result = sink(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
    if (!result) break;
  }
  ::close(fd);
  return result;
}

Status copy_file_durably(const fs::path& source, const fs::path& target) {
  struct stat st {};
  if (::stat(source.c_str(), &st) != 0) return fail(io_error_text(errno));
  PR_ASSIGN(DurableFile file, DurableFile::create(target, 0600));
  PR_TRY(
      read_file_chunks(source, 1 << 16, [&](std::string_view bytes) { return file.write(bytes); }));
  return file.commit(st.st_mode & 07777);
}

Status copy_dir_recursive(const fs::path& source, const fs::path& destination) {
  std::error_code ec;
  fs::file_status source_status = fs::symlink_status(source, ec);
  if (ec || source_status.type() == fs::file_type::not_found) return {};
  // A link in place of the folder is skipped like any link inside it: a
  // copy never reaches outside the tree it was given.
  if (source_status.type() == fs::file_type::symlink) return {};
  PR_TRY(create_folder(destination));
  // Folders the program makes are private; copied files keep their modes.
  PR_TRY(set_private_permissions(destination, 0700));
  PR_TRY(visit_folder(source, [&](const fs::path& entry, fs::file_type type) -> Status {
    fs::path target = destination / entry.filename();
    if (type == fs::file_type::regular) return copy_file_durably(entry, target);
    if (type == fs::file_type::directory) return copy_dir_recursive(entry, target);
    // Links, devices, pipes and sockets are not data of ours: skipped.
    return {};
  }));
  return sync_path(destination);
}

}  // namespace pennaroy
