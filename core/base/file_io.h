#pragma once
// Small file-descriptor helpers shared by the journal and the text export.
#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"
#include "base/utf8.h"

namespace pennaroy {

// Writes every byte, retrying after interruptions; a failure answers the
// system's error text.
Status write_all(int fd, std::string_view bytes);

// Creates the folder with every missing ancestor; an existing one is fine.
Status create_folder(const std::filesystem::path& dir);

// fsync of one file or folder by path (for a folder: makes the names made,
// removed or renamed in it durable).
Status sync_path(const std::filesystem::path& path);

// Reads the whole file; a failure answers the system's error text.
Result<std::string> read_whole_file(const std::filesystem::path& path);

// A path as UTF-8 text, ill-formed bytes replaced (utf8_lossy).
inline std::string path_display_text(const std::filesystem::path& path) {
  return utf8_lossy(path.native());
}

// Sets the permission bits of an existing path (following a link); a path
// that does not exist is left alone.
Status set_private_permissions(const std::filesystem::path& path, unsigned mode);

}  // namespace pennaroy
