// WindowRecords: flattening the outline tree into sidebar rows.
#include "window/WindowRecords.h"

namespace Quillmere {

namespace {

void Walk(const std::vector<OutlineItem>& items, int depth, std::vector<OutlineRow>& rows) {
    for (const OutlineItem& item : items) {
        rows.push_back(OutlineRow{item.title, item.page, depth});
        if (!item.children.empty()) Walk(item.children, depth + 1, rows);
    }
}

} // namespace

std::vector<OutlineRow> FlattenOutline(const std::vector<OutlineItem>& items) {
    std::vector<OutlineRow> rows;
    Walk(items, 0, rows);
    return rows;
}

} // namespace Quillmere
