#pragma once
// The window's private scheme: what it serves, from where, under which
// policy. Pure logic, free of GTK, so it can be tested on its own.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app_config.h"
#include "base/result.h"

namespace pennaroy::app {

// Pages live at pennaroy://app/...; the page is pennaroy://app/index.html.
inline constexpr std::string_view kSchemeName = "pennaroy";
inline constexpr std::string_view kSchemeHost = "app";
inline constexpr std::string_view kAppOrigin = "pennaroy://app";
// The church logos of the data folder's logos folder: pennaroy://app/logos/<file name>.
inline constexpr std::string_view kLogosPrefix = "/logos/";

// Sent with every answer of the scheme.
inline constexpr std::string_view kContentSecurityPolicy = config::kContentSecurityPolicy;

// One front-end file carried inside the program, Brotli-compressed.
struct EmbeddedFile {
  std::string_view path;          // "/index.html", "/assets/index-XXXX.js", ...
  std::string_view content_type;  // from the extension
  const unsigned char* data;      // compressed bytes
  std::size_t size;               // compressed size
  std::size_t original_size;      // unpacked size
};
using EmbeddedTable = std::span<const EmbeddedFile>;

// The table built into the program (generated at build time; window builds only).
EmbeddedTable embedded_files();

// The content type for a file name's extension (case-insensitive);
// "application/octet-stream" when unknown.
std::string_view content_type_for_path(std::string_view path);

const EmbeddedFile* find_embedded(EmbeddedTable table, std::string_view path);
Result<std::string> unpack_embedded(const EmbeddedFile& file);

// Decodes %XX escapes; nullopt for a malformed escape or an encoded NUL.
std::optional<std::string> percent_decode(std::string_view text);

// The logo file a /logos/<name> request names: a single plain file name with
// an image extension, directly inside the logos folder, that is a regular file
// (not a link). nullopt for anything else.
std::optional<std::filesystem::path> resolve_logo_file(const std::filesystem::path& logos_dir,
                                                       std::string_view encoded_name);

struct SchemeResponse {
  int status = 404;
  std::string content_type;
  std::string body;
};

// Answers one request of the scheme. `uri` is the full address
// ("pennaroy://app/assets/x.js?v=1"); `logos_dir` is the data folder's logos
// folder, or nullopt before it is known. Any path that is neither an embedded
// file nor an existing logo answers 404.
SchemeResponse answer_scheme_request(std::string_view uri, EmbeddedTable table,
                                     const std::optional<std::filesystem::path>& logos_dir);

// The page as the window loads it, with the content security policy as the
// first element of its head (a meta element, which the engine applies from
// there on, as it would the header): the window gives the page to the engine
// with the page's address instead of having the engine ask the scheme for it.
// nullopt when the page has no <head> to put it in (the window then loads the
// page through the scheme, with the header).
std::optional<std::string> page_under_policy(std::string_view html);

// True when `uri` belongs to the program's own page origin (pennaroy://app/...).
bool is_app_uri(std::string_view uri);

// Whether the web view may navigate its main frame or a sub-frame to `uri`:
// the app origin, about:blank, and blob addresses the app itself made.
bool is_allowed_navigation(std::string_view uri);

}  // namespace pennaroy::app
