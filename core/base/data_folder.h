#pragma once
// The names inside the private data folder. Stored data depends on them:
// never change them.
#include <array>
#include <string_view>

namespace pennaroy {

// Reverse-domain application identifier; names the data folder.
inline constexpr const char* kAppIdentifier = "org.pennaroy.bookkeeping";
inline constexpr const char* kDatabaseFileName = "brackwold.sqlite3";
inline constexpr const char* kJournalDirName = ".audit-journal";
inline constexpr const char* kLogosDirName = "logos";

// The image kinds a church logo may have (lower-case extensions).
inline constexpr std::array<std::string_view, 6> kLogoExtensions{"png",  "jpg", "jpeg",
                                                                 "webp", "gif", "svg"};

}  // namespace pennaroy
