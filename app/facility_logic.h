#pragma once
// Pure helpers behind the shell facilities the page may use (file choosers,
// downloads folder, path joining): argument reading and path handling.
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace pennaroy::app {

struct DialogFilter {
  std::string name;
  std::vector<std::string> patterns;  // glob patterns, e.g. "*.[pP][nN][gG]"
};

// A case-insensitive glob for one extension given without its dot ("png").
std::string extension_glob(const std::string& extension);

// Reads [{name, extensions: [..]}, ...]; a missing or null value is no filter.
Result<std::vector<DialogFilter>> read_dialog_filters(const nlohmann::json& value);

// Joins path parts as the file system does: a later absolute part replaces
// what came before; empty parts are skipped.
Result<std::string> join_path_parts(const nlohmann::json& parts);

// Splits a save dialog's default path into the folder to open (when it is an
// existing folder) and the file name to suggest.
struct SaveDefault {
  std::string folder;  // empty: leave the dialog's own choice
  std::string name;
};
SaveDefault split_save_default(const std::string& default_path);

// Where a download of the page lands: `suggested` (reduced to a plain file
// name; "download" when none is left) inside `downloads_dir`, with " (1)",
// " (2)", ... before the extension when that name is taken.
std::string download_destination(const std::string& downloads_dir, const std::string& suggested);

// Whether the page's grant includes the facility `op`.
bool facility_granted(const std::string& op);

// The window's own confirmation prompt, in the language of the page's `lang`
// attribute: Spanish for "es" and its regional forms, English otherwise (the
// page writes "en" or "es"; anything else, even before the page has said, is
// English).
struct PromptLabels {
  std::string title;
  std::string cancel;
  std::string ok;
};
PromptLabels prompt_labels(std::string_view lang);

}  // namespace pennaroy::app
