// OutlineRows: the document outline as the sidebar lists it, a flat run of rows (title, target
// page, depth) in depth-first document order. Pure data made on the UI thread when a document
// opens; pages are 0-based indices, -1 for an entry without a target in this document.
#pragma once

#include "document/OutlineItem.h"

#include <string>
#include <vector>

namespace Quillmere {

struct OutlineRow {
    std::u16string title;
    int page = -1; // 0-based target page, -1 when the entry has none
    int depth = 0; // 0 for top-level entries

    friend bool operator==(const OutlineRow&, const OutlineRow&) = default;
};

// Each entry is followed by all its descendants (one level deeper) before its next sibling.
std::vector<OutlineRow> FlattenOutline(const std::vector<OutlineItem>& items);

} // namespace Quillmere
