// OutlineItem: one node of a document's outline (table of contents) as the sidebar shows it.
// Built by Document::LoadOutline on the UI thread; plain data, copied freely. Targets are
// 0-based page indices of this document.
#pragma once

#include <string>
#include <vector>

namespace Quillmere {

struct OutlineItem {
    std::u16string title;              // empty when the entry has none
    int page = -1;                     // destination page, -1 when it is not in this document
    std::u16string uri;                // the entry's link target as MuPDF gives it; may be empty
    std::vector<OutlineItem> children; // sub-entries in document order
};

} // namespace Quillmere
