// StatusInfo: what the status bar shows, a record the window keeps current (page, zoom, mode
// name, note count, file size, encoding label) and hands to the status bar at each draw.
// Plain value, UI thread; no coordinates.
#pragma once

#include <cstdint>
#include <string>

namespace Quillmere {

struct StatusInfo {
    int currentPage = 0; // zero-based
    int pageCount = 0;   // 0: no document, the bar shows "No document open"
    // The document's label of the current page when it is not just its number ("iv").
    std::u16string pageLabel;
    float zoom = 1.0f; // 1.0 = 100 %
    // Name of the current reading mode, from its catalogue record (static text); may be null.
    const char16_t* modeName = u"Smart Invert";
    std::uint64_t fileSize = 0;          // bytes of the open file
    const char16_t* encoding = u"UTF-8"; // fixed label (static text); may be null
    int noteCount = 0;
    // A short notice ("Notes saved"), shown after the other items while the window keeps it.
    std::u16string notice;
};

} // namespace Quillmere
