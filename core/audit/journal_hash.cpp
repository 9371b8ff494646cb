// The journal's hashing and text forms: SHA-256 of an entry's canonical
// form (compact JSON, keys in byte order, entryHash left out), the line the
// append writes, and the state file's text. What these write is the file
// format: a changed byte breaks every chain already on disk.
#include <openssl/evp.h>

#include <memory>

#include "audit/journal.h"
#include "audit/journal_internal.h"
#include "base/json_write.h"

namespace pennaroy {

using namespace journal_detail;

namespace {

constexpr const char* kHexDigits = "0123456789abcdef";

}  // namespace

namespace journal_detail {

Sha256Digest sha256(std::string_view bytes) {
  // The digest is fetched once and the context kept per thread: the
  // integrity check hashes every line of the journal.
  static EVP_MD* const md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  thread_local const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(),
                                                                                 &EVP_MD_CTX_free);
  Sha256Digest digest{};
  unsigned int length = 0;
  if (md == nullptr || ctx == nullptr || EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1 ||
      EVP_DigestUpdate(ctx.get(), bytes.data(), bytes.size()) != 1 ||
      EVP_DigestFinal_ex(ctx.get(), digest.data(), &length) != 1) {
    EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr);
  }
  return digest;
}

// True when `hex` is the digest's lower-case hex text, as the hash is stored.
bool digest_matches_hex(const Sha256Digest& digest, std::string_view hex) {
  if (hex.size() != kSha256Bytes * 2) return false;
  for (std::size_t i = 0; i < kSha256Bytes; ++i) {
    if (hex[2 * i] != kHexDigits[digest[i] >> 4] || hex[2 * i + 1] != kHexDigits[digest[i] & 0xF]) {
      return false;
    }
  }
  return true;
}

}  // namespace journal_detail

namespace {

std::string sha256_hex(std::string_view bytes) {
  const Sha256Digest digest = sha256(bytes);
  std::string out(kSha256Bytes * 2, '\0');
  for (std::size_t i = 0; i < kSha256Bytes; ++i) {
    out[2 * i] = kHexDigits[digest[i] >> 4];
    out[2 * i + 1] = kHexDigits[digest[i] & 0xF];
  }
  return out;
}

// The writer has no unsigned form; sequence and time are written as their digits.
void unsigned_member(JsonWriter& w, std::string_view key, std::uint64_t value) {
  w.key(key).raw(std::to_string(value));
}

}  // namespace

std::string audit_journal_entry_hash(const AuditJournalEntry& entry) {
  // Canonical form: compact, keys in byte order, entryHash left out.
  std::string out;
  JsonWriter w(out);
  w.begin_object();
  w.member("action", entry.action);
  w.member("afterJson", entry.after_json);
  w.member("beforeJson", entry.before_json);
  unsigned_member(w, "createdAtUnix", entry.created_at_unix);
  w.member("entityId", entry.entity_id);
  w.member("entityType", entry.entity_type);
  if (entry.event_key) w.member("eventKey", *entry.event_key);
  w.member("previousHash", entry.previous_hash);
  unsigned_member(w, "sequence", entry.sequence);
  w.member("summary", entry.summary);
  w.end_object();
  return sha256_hex(out);
}

std::string audit_journal_line_text(const AuditJournalEntry& entry) {
  std::string out;
  JsonWriter w(out);
  w.begin_object();
  unsigned_member(w, "sequence", entry.sequence);
  unsigned_member(w, "createdAtUnix", entry.created_at_unix);
  w.member("action", entry.action);
  w.member("entityType", entry.entity_type);
  w.member("entityId", entry.entity_id);
  w.member("summary", entry.summary);
  w.member("beforeJson", entry.before_json);
  w.member("afterJson", entry.after_json);
  w.member("previousHash", entry.previous_hash);
  w.member("entryHash", entry.entry_hash);
  if (entry.event_key) w.member("eventKey", *entry.event_key);
  w.end_object();
  return out;
}

std::string audit_journal_state_text(const AuditJournalStateSnapshot& state) {
  std::string out = "{\n  \"sequence\": ";
  out += std::to_string(state.sequence);
  out += ",\n  \"lastHash\": ";
  append_json_string(out, state.last_hash);
  out += "\n}";
  return out;
}

}  // namespace pennaroy
