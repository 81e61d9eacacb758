// StatusBar: the 30-DIP strip along the bottom of the window: page, zoom, reading mode, notes,
// file size, encoding label and a passing notice, separated by thin lines, or "No document
// open". It takes no input. UI thread only; physical client pixels.
//
// The window calls: Init (creation, DPI change); SetSize on every resize; Draw in every paint
// while the bar is shown, with the top of its rectangle and the StatusInfo record.
#pragma once

#include "render/Geometry.h"
#include "render/TextFormat.h"
#include "ui/StatusInfo.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Quillmere {

class D2DContext;
class DeviceContext;

inline constexpr char16_t kNoDocumentText[] = u"No document open";

// One item of the bar as laid out for a width: its text, whether it is dimmed, the separator
// drawn before it (if any) and its text rectangle, or that it was left out for lack of room.
struct StatusItem {
    std::u16string text;
    bool muted = false;
    bool hasSeparator = false; // a line at separatorX
    float separatorX = 0.0f;
    bool skipped = false;
    RectF rect; // where the text is drawn (when not skipped)
};

class StatusBar {
  public:
    static constexpr float kHeight = 30.0f; // DIPs

    // "%.0f KB" with bytes / 1024 up to 1 048 576 bytes inclusive, "%.1f MB" above.
    static std::u16string FormatFileSize(std::uint64_t bytes);
    // "Page n / m" (n one-based), "125%", the pencil and "1 Note" / "2 Notes".
    static std::u16string PageText(int currentPage, int pageCount);
    // "Page 5 (iv) / 120": the page's label beside its number; PageText without a label.
    static std::u16string PageText(int currentPage, int pageCount, const std::u16string& label);
    static std::u16string ZoomText(float zoom);
    static std::u16string NotesText(int noteCount);

    // Binds the context (not owned), copies `dpr` and the physical width, makes the format
    // (11, weight 400, leading, centred vertically).
    void Init(D2DContext* context);
    void SetSize(float width, float scale);

    // The items for `info` laid out left to right from 8 DIPs, each text estimated at 9 DIPs
    // per UTF-16 unit; an item that would pass the right limit (width − 20 DIPs) is skipped,
    // and later, shorter ones are still tried.
    std::vector<StatusItem> LayoutItems(const StatusInfo& info, float top) const;

    // The bar over (0, top, width, top + 30 × dpr).
    void Draw(DeviceContext* dc, float top, const StatusInfo& info);

    float Width() const { return width; }
    float Scale() const { return dpr; }

    // The text formats the panel made at its last Init (null where one could not be made), in
    // a fixed order: a DPI change must remake every one of them at the new scale.
    std::vector<const TextFormat*> TextFormats() const { return {format.get()}; }

  private:
    D2DContext* context = nullptr;
    std::unique_ptr<TextFormat> format;
    float width = 0.0f;
    float dpr = 1.0f;
};

} // namespace Quillmere
