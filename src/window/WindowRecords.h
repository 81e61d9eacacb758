// WindowRecords: the small records the Window keeps for its panels: what the toolbar and the
// status bar show, and the outline flattened into rows for the sidebar. Plain values owned by
// the Window, UI thread only; page indices are 0-based.
#pragma once

#include "document/OutlineItem.h"
#include "document/ReadingMode.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Quillmere {

struct ToolbarState {
    bool hasDocument = false;
    int currentPage = 0;
    int pageCount = 0;
    float zoom = 1.0f; // 1.0 = 100 %
    bool sidebarOn = true;
    bool notesOn = false;
    ReadingMode mode = ReadingMode::SmartInvert;
};

struct StatusInfo {
    int currentPage = 0;
    int pageCount = 0; // 0 shows the no-document text
    float zoom = 1.0f;
    const char16_t* modeName = u"Smart Invert"; // the current mode's catalogue name
    std::uint64_t fileSize = 0;                 // bytes
    const char16_t* encoding = u"UTF-8";
    int noteCount = 0;
};

// One outline entry as a sidebar row.
struct OutlineRow {
    std::u16string title;
    int page = -1; // -1 when the entry has no page in this document
    int depth = 0; // 0 for top-level entries
};

// Depth-first document order: each entry is followed by all its descendants before its next
// sibling.
std::vector<OutlineRow> FlattenOutline(const std::vector<OutlineItem>& items);

} // namespace Quillmere
