#pragma once
// UTF-8 helpers: validation, code point counting, lossy conversion and Unicode
// white-space trimming.
#include <cstddef>
#include <string>
#include <string_view>

namespace pennaroy {

bool is_valid_utf8(std::string_view s);
// Decodes the code point at s[i] into `out` and answers its length in bytes;
// 0 when no well-formed sequence starts there.
std::size_t decode_utf8(std::string_view s, std::size_t i, char32_t& out);
// Number of code points (invalid bytes count one each).
std::size_t code_point_count(std::string_view s);
// The bytes of the text as UTF-8, every ill-formed sequence replaced by
// U+FFFD (one replacement per maximal ill-formed subpart).
std::string utf8_lossy(std::string_view bytes);
// True for every character with the Unicode White_Space property.
bool is_unicode_white_space(char32_t c);
// Removes leading and trailing Unicode white space.
std::string trim(std::string_view s);
// The same as a view into `s`, for readers that look at many texts and keep
// none (no copy is made).
std::string_view trim_view(std::string_view s);
inline bool is_blank(std::string_view s) { return trim_view(s).empty(); }

}  // namespace pennaroy
