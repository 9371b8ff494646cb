#include "scheme.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <system_error>

#include "base/data_folder.h"
#include "base/file_io.h"

namespace pennaroy::app {

namespace fs = std::filesystem;

namespace {

struct TypeEntry {
  std::string_view extension;
  std::string_view type;
};

// Searched front to back by content_type_for_path. Every extension here is lowercase because
// extension_of lowercases before comparing, so "LOGO.PNG" finds "png".
constexpr std::array<TypeEntry, 20> kTypes{{
    {"html", "text/html; charset=utf-8"},
    {"htm", "text/html; charset=utf-8"},
    {"js", "text/javascript; charset=utf-8"},
    {"mjs", "text/javascript; charset=utf-8"},
    {"css", "text/css; charset=utf-8"},
    {"json", "application/json"},
    {"txt", "text/plain; charset=utf-8"},
    {"png", "image/png"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},
    {"webp", "image/webp"},
    {"svg", "image/svg+xml"},
    {"ico", "image/x-icon"},
    {"woff", "font/woff"},
    {"woff2", "font/woff2"},
    {"ttf", "font/ttf"},
    {"otf", "font/otf"},
    {"wasm", "application/wasm"},
    {"map", "application/json"},
}};

std::string lower_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Only the last segment counts, so "/a.b/file" gives an empty extension and "x.tar.gz" gives "gz".
// A name with no dot, or whose only dot is its first character (".bashrc"), also gives empty,
// which matches no table entry.
std::string extension_of(std::string_view path) {
  auto slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return lower_ascii(name.substr(dot + 1));
}

// The -1 lets percent_decode reject an escape such as "%G1".
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Splits "pennaroy://host/path?query#fragment" into host and path.
bool split_app_uri(std::string_view uri, std::string_view& host, std::string_view& path) {
  constexpr std::string_view kPrefix = "pennaroy://";
  if (uri.size() < kPrefix.size()) return false;
  if (lower_ascii(uri.substr(0, kPrefix.size())) != kPrefix) return false;
  std::string_view rest = uri.substr(kPrefix.size());
  auto end = rest.find_first_of("?#");
  if (end != std::string_view::npos) rest = rest.substr(0, end);
  auto slash = rest.find('/');
  host = slash == std::string_view::npos ? rest : rest.substr(0, slash);
  path = slash == std::string_view::npos ? std::string_view("/") : rest.substr(slash);
  return true;
}

SchemeResponse not_found() { return {404, "text/plain; charset=utf-8", "Not Found"}; }

}  // namespace

std::string_view content_type_for_path(std::string_view path) {
  std::string ext = extension_of(path);
  for (const auto& e : kTypes) {
    if (e.extension == ext) return e.type;
  }
  return "application/octet-stream";
}

const EmbeddedFile* find_embedded(EmbeddedTable table, std::string_view path) {
  for (const auto& f : table) {
    if (f.path == path) return &f;
  }
  return nullptr;
}

Result<std::string> unpack_embedded(const EmbeddedFile& file) {
  // The buffer is sized to the recorded unpacked size. `decoded` goes in as the room available and
  // comes back as the bytes written, so output shorter than original_size is also refused.
  std::string out(file.original_size, '\0');
  std::size_t decoded = out.size();
  auto rc = BrotliDecoderDecompress(file.size, file.data, &decoded,
                                    reinterpret_cast<std::uint8_t*>(out.data()));
  if (rc != BROTLI_DECODER_RESULT_SUCCESS || decoded != file.original_size) {
    return fail("embedded file " + std::string(file.path) + " could not be unpacked");
  }
  return out;
}

std::optional<std::string> percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '%') {
      // An escape needs two characters after '%': "%4" at the end fails, while "%41" gives "A".
      // '+' is kept as it is.
      if (i + 2 >= text.size()) return std::nullopt;
      int hi = hex_value(text[i + 1]);
      int lo = hex_value(text[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      char decoded = static_cast<char>(hi * 16 + lo);
      // "%00" is refused so that a decoded name can never carry an embedded NUL.
      if (decoded == '\0') return std::nullopt;
      out.push_back(decoded);
      i += 2;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::optional<fs::path> resolve_logo_file(const fs::path& logos_dir,
                                          std::string_view encoded_name) {
  // Every check below runs on the decoded name, so "%2F" or "%2e%2e" are caught like "/" and "..".
  auto name = percent_decode(encoded_name);
  if (!name || name->empty()) return std::nullopt;
  if (name->find_first_of("/\\") != std::string::npos) return std::nullopt;
  if ((*name)[0] == '.') return std::nullopt;  // ".", "..", hidden files
  std::string ext = extension_of(*name);
  // kLogoExtensions is compared with the lowercased extension, so "Logo.PNG" passes if "png" is
  // listed.
  if (std::find(kLogoExtensions.begin(), kLogoExtensions.end(), ext) == kLogoExtensions.end()) {
    return std::nullopt;
  }
  fs::path file = logos_dir / *name;
  // A second guard: the joined path must sit directly in logos_dir.
  if (file.parent_path() != logos_dir) return std::nullopt;
  std::error_code ec;
  // symlink_status does not follow links, so a symbolic link is refused even when it points at a
  // regular file.
  auto st = fs::symlink_status(file, ec);
  if (ec || st.type() != fs::file_type::regular) return std::nullopt;
  return file;
}

SchemeResponse answer_scheme_request(std::string_view uri, EmbeddedTable table,
                                     const std::optional<fs::path>& logos_dir) {
  std::string_view host;
  std::string_view raw_path;
  if (!split_app_uri(uri, host, raw_path) || lower_ascii(host) != kSchemeHost) return not_found();

  // The prefix is tested on the still-encoded path, and logos are tried before the embedded table,
  // so no embedded file under /logos/ is ever served.
  if (raw_path.starts_with(kLogosPrefix)) {
    if (!logos_dir) return not_found();
    auto file = resolve_logo_file(*logos_dir, raw_path.substr(kLogosPrefix.size()));
    if (!file) return not_found();
    auto body = read_whole_file(*file);
    if (!body) return not_found();
    // The type comes from the resolved file's name, not from the raw request text.
    return {200, std::string(content_type_for_path(file->filename().string())), std::move(*body)};
  }

  auto path = percent_decode(raw_path);
  if (!path) return not_found();
  if (*path == "/") *path = "/index.html";
  const EmbeddedFile* file = find_embedded(table, *path);
  if (!file) return not_found();
  auto body = unpack_embedded(*file);
  // Only an unpack failure answers 500, with the unpack error as the body.
  if (!body) return {500, "text/plain; charset=utf-8", body.error()};
  return {200, std::string(file->content_type), std::move(*body)};
}

// Only the first literal "<head>" counts, so "<HEAD>" or "<head lang=...>" gives nullopt and the
// page is loaded through the scheme instead.
std::optional<std::string> page_under_policy(std::string_view html) {
  constexpr std::string_view kHead = "<head>";
  const std::size_t head = html.find(kHead);
  if (head == std::string_view::npos) return std::nullopt;
  std::string policy;
  // The policy is escaped for use inside a double-quoted attribute; a '"' in it becomes "&quot;"
  // and cannot end the content value early.
  for (char c : kContentSecurityPolicy) {
    switch (c) {
      case '&': policy += "&amp;"; break;
      case '"': policy += "&quot;"; break;
      case '<': policy += "&lt;"; break;
      case '>': policy += "&gt;"; break;
      default: policy += c;
    }
  }
  std::string page;
  // The extra 64 bytes cover the meta element's fixed text, which is 54 characters.
  page.reserve(html.size() + policy.size() + 64);
  page.append(html.substr(0, head + kHead.size()));
  page.append("<meta http-equiv=\"Content-Security-Policy\" content=\"")
      .append(policy)
      .append("\">");
  page.append(html.substr(head + kHead.size()));
  return page;
}

bool is_app_uri(std::string_view uri) {
  std::string_view host;
  std::string_view path;
  return split_app_uri(uri, host, path) && lower_ascii(host) == kSchemeHost;
}

bool is_allowed_navigation(std::string_view uri) {
  if (is_app_uri(uri)) return true;
  if (uri == "about:blank") return true;
  constexpr std::string_view kBlob = "blob:";
  if (uri.size() > kBlob.size() && lower_ascii(uri.substr(0, kBlob.size())) == kBlob) {
    return is_app_uri(uri.substr(kBlob.size()));
  }
  return false;
}

}  // namespace pennaroy::app
