#pragma once
// Small file-descriptor helpers shared by the journal and the text export.
#include <string_view>

#include "shell/result.h"

namespace pennaroy {

// Writes every byte, retrying after interruptions; a failure answers the
// system's error text.
Status write_all(int fd, std::string_view bytes);

}  // namespace pennaroy
