// OutlineRows: flattening of the outline tree into the sidebar's rows, a depth-first walk
// that carries the depth along. UI thread (pure).
#include "ui/OutlineRows.h"

namespace Quillmere {

namespace {

void AppendRows(const std::vector<OutlineItem>& items, int depth, std::vector<OutlineRow>& rows) {
    for (const OutlineItem& item : items) {
        rows.push_back(OutlineRow{item.title, item.page, depth});
        if (!item.children.empty()) AppendRows(item.children, depth + 1, rows);
    }
}

} // namespace

std::vector<OutlineRow> FlattenOutline(const std::vector<OutlineItem>& items) {
    std::vector<OutlineRow> rows;
    AppendRows(items, 0, rows);
    return rows;
}

} // namespace Quillmere
