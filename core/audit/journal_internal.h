#pragma once
// What the journal's source files share among themselves: the digest, the
// file names, the stream reader on an open file, the tail repair and the
// event-key cache. Private to audit/: everything outside uses journal.h.
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "audit/journal.h"
#include "base/result.h"

namespace pennaroy::journal_detail {

inline constexpr std::size_t kSha256Bytes = 32;
using Sha256Digest = std::array<unsigned char, kSha256Bytes>;

// SHA-256 of the bytes (journal_hash.cpp).
Sha256Digest sha256(std::string_view bytes);
// True when `hex` is the digest's lower-case hex text, as the hash is stored.
bool digest_matches_hex(const Sha256Digest& digest, std::string_view hex);

std::filesystem::path journal_file(const std::filesystem::path& dir);
std::filesystem::path state_file(const std::filesystem::path& dir);
bool can_stat(const std::filesystem::path& path);

// Closes the descriptor when the scope ends (for paths that return early).
struct FdCloser {
  int fd;
  ~FdCloser() {
    if (fd >= 0) ::close(fd);
  }
};

// Streams the open journal file from its start through a fixed buffer
// (journal.cpp; see read_audit_journal_lines).
Status read_journal_lines_fd(int fd, const JournalLineVisitor& visit);

// The tail repair before an append (journal_tail.cpp): settles the end of
// the open journal file and answers its size afterwards.
Result<off_t> settle_journal_tail(int fd);
// The same on the folder's journal file, when there is one.
Status settle_journal_file_tail(const std::filesystem::path& dir);

// The event-key cache (journal_keys.cpp). True when a line of the journal
// file carries the event key (never without a key).
Result<bool> journal_has_event(const std::filesystem::path& dir, const std::string* event_key,
                               const std::atomic<bool>* stop = nullptr);
// After an append to the open journal file whose identity was `before`.
void note_appended_line(const std::filesystem::path& dir, const struct stat& before, int fd,
                        const std::optional<std::string>& event_key);

}  // namespace pennaroy::journal_detail
