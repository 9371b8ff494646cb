#pragma once
// Small file-descriptor helpers shared by the journal and the text export.
#include <filesystem>
#include <string>
#include <string_view>

#include "shell/result.h"

namespace pennaroy {

// Writes every byte, retrying after interruptions; a failure answers the
// system's error text.
Status write_all(int fd, std::string_view bytes);

// Reads the whole file; a failure answers the system's error text.
Result<std::string> read_whole_file(const std::filesystem::path& path);

}  // namespace pennaroy
