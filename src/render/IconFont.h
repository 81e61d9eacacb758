// The icon font: the program draws its icons as private-use code points (U+E8E5 open,
// U+E721 search, ...) and this one table maps each of them to a glyph of the Material Icons
// font that the surface draws with. Pure lookups, callable from any thread.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace Quillmere {

// Family the surface draws mapped icon glyphs with.
inline constexpr char16_t kIconFontFamily[] = u"Material Icons";

struct IconGlyph {
    char16_t codePoint; // what the program draws
    char16_t glyph;     // code point of the Material Icons glyph shown for it
    const char* name;   // the glyph's name in the icon font
};

// Every icon code point the program uses, sorted by code point.
std::span<const IconGlyph> IconGlyphTable();

// True for the Basic Multilingual Plane's private-use area, U+E000 to U+F8FF.
constexpr bool IsPrivateUse(char16_t c) {
    return c >= 0xE000 && c <= 0xF8FF;
}

// The Material Icons code point for `codePoint`, or 0 when the table has no mapping.
char16_t MapIconCodePoint(char16_t codePoint);

// `text` with every private-use unit replaced by its mapped glyph; units without a mapping
// are removed, so they draw nothing. Other characters are kept as they are.
std::u16string MapIconText(std::u16string_view text);

// True when `text` holds at least one private-use unit.
bool ContainsPrivateUse(std::u16string_view text);

} // namespace Quillmere
