// UTF-16 <-> UTF-8 conversion at the program's boundaries (MuPDF, JSON, file names, the log).
// Program strings are std::u16string; invalid input is replaced with U+FFFD, never thrown.
#pragma once

#include <string>
#include <string_view>

namespace Quillmere {

std::string ToUtf8(std::u16string_view text);
std::u16string FromUtf8(std::string_view text);

// The two halves of a character outside the Basic Multilingual Plane.
constexpr bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
constexpr bool IsLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

} // namespace Quillmere
