// WindowRecords: the outline flattened into rows for the sidebar. Plain values owned by the
// Window, UI thread only; page indices are 0-based. (What the toolbar and the status bar show
// is ui/ToolbarState.h and ui/StatusInfo.h.)
#pragma once

#include "document/OutlineItem.h"

#include <string>
#include <vector>

namespace Quillmere {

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
