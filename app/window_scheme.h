#pragma once
// Serves the window's private scheme (scheme.h says what it answers) to the
// web view, with the headers every answer carries.
#include <webkit2/webkit2.h>

#include <filesystem>
#include <optional>

#include "scheme.h"

namespace pennaroy::app {

void serve_scheme_request(WebKitURISchemeRequest* request, EmbeddedTable files,
                          const std::optional<std::filesystem::path>& logos_dir);

}  // namespace pennaroy::app
