// StatusBar: the item texts, the left-to-right layout with estimated widths and skipping, and
// the drawing of the bar. UI thread; physical client pixels.
#include "ui/StatusBar.h"

#include "render/D2DContext.h"
#include "render/DeviceContext.h"

#include <cstdio>
#include <string_view>

namespace Quillmere {

namespace {

// Lets LayoutItems place items without a device or a text format. Draw clips each text to its box
// because real glyphs may be wider than this.
constexpr float kCharWidth = 9.0f;  // DIPs per UTF-16 unit: the estimate, never measured
constexpr float kItemGap = 12.0f;   // DIPs before each item and after its text
constexpr float kSideMargin = 8.0f; // DIPs

// Widens each char to one UTF-16 unit, which is correct for ASCII only. Other characters must be
// added as UTF-16 literals, as NotesText does.
std::u16string Ascii(const char* s) {
    return std::u16string(s, s + std::char_traits<char>::length(s));
}

} // namespace

// Units are powers of 1024. Exactly 1048576 bytes still reads "1024 KB", and one byte more reads
// "1.0 MB". A few hundred bytes round to "0 KB".
std::u16string StatusBar::FormatFileSize(std::uint64_t bytes) {
    char buffer[48];
    if (bytes <= 1048576u)
        std::snprintf(buffer, sizeof buffer, "%.0f KB", static_cast<double>(bytes) / 1024.0);
    else
        std::snprintf(buffer, sizeof buffer, "%.1f MB", static_cast<double>(bytes) / 1048576.0);
    return Ascii(buffer);
}

std::u16string StatusBar::PageText(int currentPage, int pageCount) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "Page %d / %d", currentPage + 1, pageCount);
    return Ascii(buffer);
}

// The page index counts from 0 and is shown from 1: index 4 of 120 with label "iv" gives "Page 5
// (iv) / 120". An empty label falls back to the plain form.
std::u16string StatusBar::PageText(int currentPage, int pageCount, const std::u16string& label) {
    if (label.empty()) return PageText(currentPage, pageCount);
    return u"Page " + Ascii(std::to_string(currentPage + 1).c_str()) + u" (" + label + u") / " +
           Ascii(std::to_string(pageCount).c_str());
}

// The zoom is a factor: 1.25 gives "125%".
std::u16string StatusBar::ZoomText(float zoom) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%.0f%%", static_cast<double>(zoom) * 100.0);
    return Ascii(buffer);
}

std::u16string StatusBar::NotesText(int noteCount) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, " %d Note%s", noteCount, noteCount > 1 ? "s" : "");
    return u"\u270E" + Ascii(buffer);
}

// With a null context the old format is dropped while the width and ratio stay as they were. A
// ratio that is not positive becomes 1.
void StatusBar::Init(D2DContext* ctx) {
    context = ctx;
    format.reset();
    if (!context) return;
    dpr = context->Dpr() > 0.0f ? context->Dpr() : 1.0f;
    width = static_cast<float>(context->PhysicalWidth());
    format = context->MakeTextFormat({.size = 11.0f});
}

// Changes only the numbers used for layout. The text format is made in Init alone.
void StatusBar::SetSize(float w, float scale) {
    width = w;
    dpr = scale > 0.0f ? scale : 1.0f;
}

// Walks a cursor from the left margin. At ratio 1, "Page 1 / 10" has 11 units, so its box runs
// from 20 to 131 (99 of text plus 12 of gap). The next separator is at 131 and the zoom text
// starts at 144.
std::vector<StatusItem> StatusBar::LayoutItems(const StatusInfo& info, float top) const {
    const float s = dpr;
    const float h = kHeight * s;
    const float rightLimit = width - kSideMargin * s;
    float cursor = kSideMargin * s;
    std::vector<StatusItem> items;

    auto add = [&](std::u16string text, bool muted, bool separator) {
        StatusItem item;
        item.text = std::move(text);
        item.muted = muted;
        if (separator && cursor > 0.0f) {
            item.hasSeparator = true;
            item.separatorX = cursor;
            // The separator is one physical pixel wide at any ratio, matching the line width in
            // Draw.
            cursor += 1.0f;
        }
        cursor += kItemGap * s;
        const float estimate = static_cast<float>(item.text.size()) * kCharWidth * s;
        if (cursor + estimate > rightLimit - kItemGap * s) {
            // The item stays in the list with no box set. The cursor keeps the gap already added
            // but not the text width, so a later, shorter item may still fit.
            item.skipped = true;
        } else {
            item.rect = RectF{cursor, top, cursor + estimate + kItemGap * s, top + h};
            cursor += estimate + kItemGap * s;
        }
        items.push_back(std::move(item));
    };

    // Without a page the other fields are ignored and the bar holds one muted text.
    if (info.pageCount < 1) {
        add(kNoDocumentText, true, false);
        return items;
    }
    add(PageText(info.currentPage, info.pageCount, info.pageLabel), false, false);
    add(ZoomText(info.zoom), false, true);
    if (info.modeName) add(info.modeName, false, true);
    if (info.noteCount > 0) add(NotesText(info.noteCount), false, true);
    if (info.fileSize > 0) add(FormatFileSize(info.fileSize), false, true);
    if (info.encoding) add(info.encoding, true, true);
    // The notice comes last, so it gets only the room that the earlier items left.
    if (!info.notice.empty()) add(info.notice, false, true);
    return items;
}

void StatusBar::Draw(DeviceContext* dc, float top, const StatusInfo& info) {
    if (!dc || !context) return;
    const float s = dpr;
    const float h = kHeight * s;
    Brush* border = context->GetBrush(context->BorderColor());
    // The background goes first, since it would otherwise cover the border line along the top
    // edge.
    dc->FillRectangle(RectF{0.0f, top, width, top + h},
                      context->GetBrush(context->BackgroundColor()));
    dc->DrawLine(PointF{0.0f, top}, PointF{width, top}, border, 1.0f);

    for (const StatusItem& item : LayoutItems(info, top)) {
        if (item.hasSeparator)
            dc->DrawLine(PointF{item.separatorX, top + 6.0f * s},
                         PointF{item.separatorX, top + 24.0f * s}, border, 1.0f);
        if (item.skipped) continue;
        const Color color = item.muted ? context->MutedTextColor() : context->TextColor();
        dc->DrawText(item.text, format.get(), item.rect, context->GetBrush(color),
                     DrawTextOptions::Clip);
    }
}

} // namespace Quillmere
