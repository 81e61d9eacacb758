// Which file the icon font is drawn from. Systems often install Material Icons three times: as
// TrueType and as WOFF and WOFF2 web fonts. When fontconfig hands Qt the WOFF2 copy, the first
// icon drawn decompresses the whole font (about 10 ms, on the way to the first frame); the
// TrueType copy of the same font opens at once. Main thread, after the application object.
// Also fontconfig's configuration, read ahead on a thread of its own.
#pragma once

#include <string>

namespace Quillmere {

// The first file fontconfig lists for `family` that is not a web font (.woff, .woff2); empty
// when the family has none.
std::string UncompressedFontFile(const std::string& family);

// Registers the icon font's uncompressed file with the font database, so that icons are drawn
// from it. True when such a file was found and registered; false when the family is missing
// (the panels then leave their icons out) or has no such file (logged), and the font
// database's own choice stands.
bool PreferUncompressedIconFont();

// Reads fontconfig's configuration and font cache (about 8 ms), which the font database then
// reads through. Any thread: the entry point runs it beside the application object's start,
// before the first font is asked for.
void LoadFontConfiguration();

} // namespace Quillmere
