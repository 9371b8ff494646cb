#pragma once
// Text-file export: writes a text the front end built to the chosen path and,
// when asked, records the export in the audit trail.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "access/state.h"
#include "base/result.h"

namespace pennaroy {

inline constexpr const char* kNoFilePathText = "No file path selected.";

// The optional audit row of an export; written only when action, entity type
// and summary are all present and not blank.
struct ExportAudit {
  std::optional<std::string> action;
  std::optional<std::string> entity_type;
  std::optional<std::int64_t> entity_id;
  std::optional<std::string> summary;
};

// Creates or truncates `path` (used exactly as given) and writes all bytes of
// `contents`; no folder is created, nothing is synchronised to disk.
Status write_text_file(const std::string& path, std::string_view contents);

// Any signed-in user. The file is written before any lock is taken; an audit
// failure is answered although the file stays on disk.
Status save_text_file(const std::string& path, std::string_view contents,
                      std::string_view session_token, const ExportAudit& audit, AppState& state);

}  // namespace pennaroy
