// Toolbar: the 52-DIP strip under the title bar: eleven icon buttons (open, previous and next
// page, zoom out, zoom in, fit width, fit page, reading modes, sidebar and notes toggles, settings)
// with separators, hover and active states, the zoom percentage, and each button's description as a
// tooltip after the pointer rests on it. UI thread only; physical pixels of the client area.
//
// The window calls: Init (creation, DPI change); SetSize on every resize; Draw in every paint
// while the toolbar is shown (it stores the top used by HitTest); OnMouseMove, OnLButtonDown,
// OnLButtonUp, OnMouseLeave from its pointer handlers; and Tick with the current time whenever
// the timer asked for through onScheduleTick fires. Buttons act through the callbacks.
#pragma once

#include "render/Geometry.h"
#include "render/TextFormat.h"
#include "ui/ToolbarState.h"
#include "ui/Tooltip.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Quillmere {

class D2DContext;
class DeviceContext;

struct ToolbarButtonInfo {
    char16_t glyph;              // icon-font code point
    const char16_t* description; // shown as the button's tooltip
    bool toggle;
    bool separatorBefore;
};

class Toolbar {
  public:
    static constexpr int kButtonCount = 11;
    static constexpr float kHeight = 52.0f;     // DIPs
    static constexpr float kButtonSize = 42.0f; // DIPs, square

    enum Button : int {
        kOpen = 0,
        kPreviousPage,
        kNextPage,
        kZoomOut,
        kZoomIn,
        kFitWidth,
        kFitPage,
        kReadingModes,
        kToggleSidebar,
        kToggleNotes,
        kSettings,
    };

    // The fixed button table; an index outside 0..10 gives an entry with no glyph or text.
    static const ToolbarButtonInfo& ButtonInfo(int index);
    // Whether button `index` shows as on: reading modes in every mode but Original, the
    // sidebar and notes toggles with their panels; the others never.
    static bool IsActive(int index, const ToolbarState& state);
    // The zoom text: zoom × 100 rounded to a whole percent and "%", as in the status bar.
    static std::u16string ZoomLabel(float zoom);

    std::function<void()> onOpen;
    // A zoom factor to apply; a negative value means fit to width.
    std::function<void(float)> onZoom;
    // The whole page in view.
    std::function<void()> onFitPage;
    // The reading-modes button's rectangle, to anchor the picker under it.
    std::function<void(const RectF&)> onReadingModes;
    std::function<void()> onToggleSidebar;
    std::function<void()> onToggleNotes;
    std::function<void()> onSettings;
    std::function<void()> onPreviousPage;
    std::function<void()> onNextPage;
    // Asks the window to call Tick with the current time after this many milliseconds (a
    // single-shot timer); raised when the pointer comes to rest on a button.
    std::function<void(int)> onScheduleTick;

    // Binds the context (not owned), copies `dpr` and the physical width, makes the icon
    // format (18, centred) and the label format (11, weight 400, centred).
    void Init(D2DContext* context);
    void SetSize(float width, float scale);
    // The top used by HitTest until the next Draw (the window may set it at layout).
    void SetTop(float top) { this->top = top; }

    // The strip over (0, top, width, top + 52 × dpr), then the tooltip when it shows.
    void Draw(DeviceContext* dc, float top, const ToolbarState& state);

    RectF ButtonRect(int index, float top) const;
    RectF ButtonRect(int index) const { return ButtonRect(index, top); }
    // Where the zoom label is drawn: 100 DIPs wide, centred on the strip, but never over the
    // buttons: in a narrow window (or at a large scale) it starts 12 DIPs right of the last.
    RectF ZoomLabelRect(float top) const;
    // The first button whose rectangle (at the stored top) holds the point; -1 for none.
    int HitTest(PointF client) const;

    // Pointer input; `nowMs` is the current time in milliseconds (any monotonic clock).
    // Each returns true when the toolbar must be repainted.
    bool OnMouseMove(PointF client, std::uint64_t nowMs);
    // Stores the pressed button; true when the press is on a button (the click is the
    // toolbar's), false lets it go on to the panels below.
    bool OnLButtonDown(PointF client);
    // Runs the pressed button's action when released over the same button. True then (also
    // without an installed callback); false, with the press cleared, otherwise.
    bool OnLButtonUp(PointF client, const ToolbarState& state);
    bool OnMouseLeave();
    // Shows the hovered button's description once the pointer has rested on it long enough.
    // True when the tooltip just appeared.
    bool Tick(std::uint64_t nowMs);

    int Hovered() const { return hovered; }
    int Pressed() const { return pressed; }
    float Top() const { return top; }
    float Width() const { return width; }
    float Scale() const { return dpr; }
    const Tooltip& GetTooltip() const { return tooltip; }

    // The text formats the panel made at its last Init (null where one could not be made), in
    // a fixed order: a DPI change must remake every one of them at the new scale.
    std::vector<const TextFormat*> TextFormats() const {
        return {iconFormat.get(), labelFormat.get(), tooltip.TextFormats().front()};
    }

  private:
    void DrawButton(DeviceContext* dc, int index, const ToolbarState& state);

    D2DContext* context = nullptr;
    std::unique_ptr<TextFormat> iconFormat;
    std::unique_ptr<TextFormat> labelFormat;
    float width = 0.0f;
    float dpr = 1.0f;
    float top = 0.0f;
    int hovered = -1;
    int pressed = -1;
    Tooltip tooltip;
};

} // namespace Quillmere
