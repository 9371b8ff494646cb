#pragma once
// The church profile (an audited Admin change) and the church logo copy.
#include <string>
#include <string_view>

#include "access/state.h"
#include "admin/records.h"
#include "base/args.h"
#include "base/result.h"

namespace pennaroy {

struct UpdateChurchProfileInput {
  static constexpr std::string_view kName = "UpdateChurchProfileInput";
  static constexpr std::size_t kFields = 10;
  ChurchProfile profile;
  static Result<UpdateChurchProfileInput> read(const InputReader& r);
};

inline constexpr const char* kProfileFieldsRequiredText =
    "Church name, address, city, state, and zip code are required.";
inline constexpr const char* kLogoPathRequiredText = "Logo path is required.";
inline constexpr const char* kLogoNotFoundText = "Selected logo file was not found.";
inline constexpr const char* kLogoExtensionText =
    "Logo must be an image file: png, jpg, jpeg, webp, gif, or svg.";

// Admin only. Answers the profile as stored after the change.
Result<ChurchProfile> update_church_profile(const UpdateChurchProfileInput& input,
                                            std::string_view session_token, AppState& state);

// The lower-cased extension a logo copy gets: the part of the file name after
// its last dot ("png" when there is none or it is not valid UTF-8).
std::string logo_extension(const std::filesystem::path& source);

// Admin only. Copies the picture to <data folder>/logos/church-logo-<unix
// seconds>.<ext> and answers the copy's full path; the profile is untouched.
Result<std::string> save_church_logo(std::string_view source_path, std::string_view session_token,
                                     const AppHandle& app, AppState& state);

}  // namespace pennaroy
