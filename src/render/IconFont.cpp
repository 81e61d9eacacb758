// The icon code point table. Each program code point is given the Material Icons glyph that
// shows the same idea (a folder for "open", a magnifier for "search", a moon for the dark
// modes); the glyph names are those of the installed font.
#include "render/IconFont.h"

#include <algorithm>
#include <array>

namespace Quillmere {

namespace {

// Sorted by codePoint for the binary search below.
constexpr std::array<IconGlyph, 43> kIconGlyphs{{
    {0xE1A3, 0xE8FF, "zoom_in"},               // zoom in (command palette)
    {0xE1D6, 0xE900, "zoom_out"},              // zoom out (command palette)
    {0xE703, 0xE43B, "photo_filter"},          // Sepia: warm photo filter
    {0xE706, 0xE518, "light_mode"},            // Savanna, Original: brightness
    {0xE70B, 0xF1FC, "sticky_note_2"},         // notes, note markers, sidebar toggle
    {0xE70D, 0xE5CF, "expand_more"},           // chevron down
    {0xE713, 0xE8B8, "settings"},              // settings
    {0xE71F, 0xE900, "zoom_out"},              // zoom out (toolbar)
    {0xE721, 0xE8B6, "search"},                // search
    {0xE72A, 0xE5C8, "arrow_forward"},         // forward through the places visited
    {0xE72B, 0xE5C4, "arrow_back"},            // back to the place before a jump
    {0xE734, 0xE83A, "star_border"},           // bookmarks (favourite star)
    {0xE73E, 0xE5CA, "check"},                 // check mark
    {0xE73F, 0xEA10, "fit_screen"},            // fit width (toolbar)
    {0xE740, 0xE5D0, "fullscreen"},            // full screen
    {0xE749, 0xE8AD, "print"},                 // print (command palette)
    {0xE74B, 0xE2C4, "file_download"},         // export notes
    {0xE74E, 0xE161, "save"},                  // save
    {0xE765, 0xE312, "keyboard"},              // keys and mouse (command palette)
    {0xE76B, 0xE5CB, "chevron_left"},          // previous page
    {0xE76C, 0xE5CC, "chevron_right"},         // next page, collapsed section
    {0xE793, 0xE51C, "dark_mode"},             // dark mode, Smart Invert, Predator
    {0xE7B3, 0xE8F4, "visibility"},            // Hunter: an eye
    {0xE7C3, 0xE26C, "notes"},                 // notes panel
    {0xE7C4, 0xE02F, "library_books"},         // pages tab
    {0xE7E5, 0xE891, "invert_colors"},         // Full Invert
    {0xE7E8, 0xEF44, "bedtime"},               // Twilight
    {0xE7E9, 0xE879, "exit_to_app"},           // quit
    {0xE81C, 0xE889, "history"},               // open recent
    {0xE81D, 0xE176, "waves"},                 // Ocean
    {0xE840, 0xE8DE, "toc"},                   // outline tab
    {0xE8A3, 0xE8FF, "zoom_in"},               // zoom in (toolbar)
    {0xE8AD, 0xE880, "find_in_page"},          // go to page
    {0xE8B1, 0xEA99, "forest"},                // Forest
    {0xE8B7, 0xEA35, "eco"},                   // Autumn: a leaf
    {0xE8BB, 0xE5CD, "close"},                 // close the document
    {0xE8E5, 0xE2C8, "folder_open"},           // open file
    {0xE9A6, 0xE3C5, "crop_portrait"},         // fit page: a whole page in view
    {0xE9C8, 0xEB3B, "ac_unit"},               // Glacier: a snowflake
    {0xE9E9, 0xEA10, "fit_screen"},            // fit to width (command palette)
    {0xEA15, 0xEF55, "local_fire_department"}, // Campfire
    {0xEA80, 0xEA4A, "psychology"},            // Synapse: a mind
    {0xEB9F, 0xE3F4, "image"},                 // recolour pictures (command palette)
}};

static_assert(std::is_sorted(kIconGlyphs.begin(), kIconGlyphs.end(),
                             [](const IconGlyph& a, const IconGlyph& b) {
                                 return a.codePoint < b.codePoint;
                             }));

} // namespace

std::span<const IconGlyph> IconGlyphTable() {
    return kIconGlyphs;
}

char16_t MapIconCodePoint(char16_t codePoint) {
    auto it =
        std::lower_bound(kIconGlyphs.begin(), kIconGlyphs.end(), codePoint,
                         [](const IconGlyph& entry, char16_t c) { return entry.codePoint < c; });
    if (it == kIconGlyphs.end() || it->codePoint != codePoint) return 0;
    return it->glyph;
}

std::u16string MapIconText(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        if (!IsPrivateUse(c)) {
            out.push_back(c);
        } else if (char16_t glyph = MapIconCodePoint(c); glyph != 0) {
            out.push_back(glyph);
        }
    }
    return out;
}

bool ContainsPrivateUse(std::u16string_view text) {
    return std::any_of(text.begin(), text.end(), [](char16_t c) { return IsPrivateUse(c); });
}

} // namespace Quillmere
