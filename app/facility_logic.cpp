/*
 * Reads the page's arguments for the shell facilities and works out paths for them. Dialog filters
 * become case-insensitive globs, path parts are joined, and a save default is split into folder
 * and name. A download gets a free name in the downloads folder. Each facility is checked against
 * the configured permissions, and the prompt labels are chosen by the page's language.
 */
#include "facility_logic.h"

#include <cctype>
#include <filesystem>
#include <system_error>

#include "app_config.h"

namespace pennaroy::app {

namespace fs = std::filesystem;

std::string extension_glob(const std::string& extension) {
  // Letters become two-case brackets and glob metacharacters one-character brackets, so "tar?"
  // gives "*.[tT][aA][rR][?]".
  std::string glob = "*.";
  for (char c : extension) {
    auto u = static_cast<unsigned char>(c);
    if (std::isalpha(u)) {
      glob += '[';
      glob += static_cast<char>(std::tolower(u));
      glob += static_cast<char>(std::toupper(u));
      glob += ']';
    } else if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\') {
      glob += '[';
      glob += c;
      glob += ']';
    } else {
      glob += c;
    }
  }
  return glob;
}

Result<std::vector<DialogFilter>> read_dialog_filters(const nlohmann::json& value) {
  std::vector<DialogFilter> filters;
  if (value.is_null()) return filters;
  if (!value.is_array()) return fail("dialog filters must be a list");
  for (const auto& f : value) {
    if (!f.is_object() || !f.contains("name") || !f["name"].is_string() ||
        !f.contains("extensions") || !f["extensions"].is_array()) {
      return fail("each dialog filter needs a name and a list of extensions");
    }
    DialogFilter filter{f["name"].get<std::string>(), {}};
    for (const auto& ext : f["extensions"]) {
      if (!ext.is_string()) return fail("dialog filter extensions must be texts");
      std::string e = ext.get<std::string>();
      // ".png" and "png" read alike. A bare "*" stays a match-all pattern, and an empty extension
      // adds nothing.
      if (!e.empty() && e[0] == '.') e.erase(0, 1);
      if (e.empty()) continue;
      filter.patterns.push_back(e == "*" ? std::string("*") : extension_glob(e));
    }
    filters.push_back(std::move(filter));
  }
  return filters;
}

Result<std::string> join_path_parts(const nlohmann::json& parts) {
  if (!parts.is_array()) return fail("path parts must be a list of texts");
  fs::path joined;
  for (const auto& p : parts) {
    if (!p.is_string()) return fail("path parts must be a list of texts");
    std::string part = p.get<std::string>();
    if (part.empty()) continue;
    // An absolute part replaces what came before: ["a", "/b", "c"] joins to "/b/c".
    joined /= part;
  }
  return joined.string();
}

SaveDefault split_save_default(const std::string& default_path) {
  SaveDefault out;
  if (default_path.empty()) return out;
  fs::path p(default_path);
  // With the error_code overloads, a failed check reads as "not a folder" instead of throwing.
  std::error_code ec;
  if (fs::is_directory(p, ec)) {
    out.folder = p.string();
    return out;
  }
  // For "/home/x/report.csv" with /home/x existing, folder is "/home/x" and name is "report.csv".
  // A missing parent leaves folder empty.
  out.name = p.filename().string();
  fs::path parent = p.parent_path();
  if (!parent.empty() && fs::is_directory(parent, ec)) out.folder = parent.string();
  return out;
}

std::string download_destination(const std::string& downloads_dir, const std::string& suggested) {
  std::string name = suggested;
  // "../a/b.txt" keeps only "b.txt".
  auto slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name = name.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") name = "download";
  fs::path dir(downloads_dir);
  fs::path candidate = dir / name;
  std::error_code ec;
  // symlink_status makes a dangling link count as taken. If "b.txt" exists, the loop tries "b
  // (1).txt", then "b (2).txt", and so on.
  if (!fs::exists(fs::symlink_status(candidate, ec))) return candidate.string();
  std::string stem = fs::path(name).stem().string();
  std::string ext = fs::path(name).extension().string();
  for (int i = 1;; ++i) {
    candidate = dir / (stem + " (" + std::to_string(i) + ")" + ext);
    if (!fs::exists(fs::symlink_status(candidate, ec))) return candidate.string();
  }
}

bool facility_granted(const std::string& op) {
  std::string_view needed;
  if (op == "openFile" || op == "openFolder") {
    needed = "dialog:open";
  } else if (op == "saveFile") {
    needed = "dialog:save";
  } else if (op == "downloadDir") {
    needed = "path:downloadDir";
  } else if (op == "joinPath") {
    needed = "path:join";
  } else {
    return false;
  }
  // The needed name must appear exactly in config::kPermissions.
  for (auto p : config::kPermissions) {
    if (p == needed) return true;
  }
  return false;
}

PromptLabels prompt_labels(std::string_view lang) {
  // "es", "ES" and "es-MX" give Spanish; "est" and "e" do not.
  const bool spanish = lang.size() >= 2 &&
                       std::tolower(static_cast<unsigned char>(lang[0])) == 'e' &&
                       std::tolower(static_cast<unsigned char>(lang[1])) == 's' &&
                       (lang.size() == 2 || lang[2] == '-');
  if (spanish) return {"Pennaroy", "Cancelar", "Aceptar"};
  return {"Pennaroy", "Cancel", "OK"};
}

}  // namespace pennaroy::app
