// ReadingModePicker: the drop-down list of the fourteen reading modes under the toolbar's
// reading-modes button: ten main modes with swatch, icon, name and description, then the
// collapsible "Classic Modes" section. Reports the chosen mode through onModeSelected. UI
// thread only. The picker rectangle is in physical client pixels; item rectangles are in the
// picker's content coordinates (x from 0 to 340 × dpr, y from 0 down, before scrolling).
//
// The window calls: Init (creation, DPI change); ToggleAt from its onReadingModes handler;
// Draw last in its paint while IsOpen; and, while open, OnMouseMove, OnLButtonDown (after the
// command palette declined the click), OnMouseWheel and OnKeyDown (Escape) before anything
// else handles them. The picker asks for repaints through onInvalidate.
#pragma once

#include "document/ReadingMode.h"
#include "render/Geometry.h"
#include "render/TextFormat.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace Quillmere {

class Brush;
class D2DContext;
class DeviceContext;

struct PickerItem {
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f; // content coordinates
    std::uint8_t mode = 0; // ReadingMode id (unused for the section header)
    bool sectionHeader = false;
};

class ReadingModePicker {
  public:
    static constexpr float kWidth = 340.0f;           // DIPs
    static constexpr float kMaxHeight = 520.0f;       // DIPs
    static constexpr float kMainRowHeight = 52.0f;    // DIPs
    static constexpr float kHeaderHeight = 40.0f;     // DIPs
    static constexpr float kClassicRowHeight = 36.0f; // DIPs
    static constexpr float kGapBelowAnchor = 4.0f;    // DIPs
    static constexpr float kRightMargin = 10.0f;      // physical pixels from the client's right

    // Raised with the mode of a clicked row, after the picker has closed itself.
    std::function<void(ReadingMode)> onModeSelected;
    std::function<void()> onInvalidate;

    // Binds the context (not owned) and makes its own formats in the system UI font ("Segoe
    // UI"; name 13/600, description 11.5/400 without wrapping, section header 12/600) and
    // icon font (14), sized by the context's `dpr`, and its one recoloured brush. A format
    // that cannot be made leaves its text undrawn; without the brush the context's cached
    // brushes are used.
    void Init(D2DContext* context);

    // Closes an open picker; opens a closed one under `anchor` (the button's rectangle), 4 DIPs
    // below it, shifted left so that its right edge stays 10 pixels inside `clientWidth`.
    // Hover cleared, scroll 0; `classicExpanded` keeps its value from the last opening.
    // The panel stays inside the client area: moved left when it would pass the right edge,
    // and no taller than the room below the anchor (the list scrolls), so every mode can be
    // reached in a small window.
    void ToggleAt(const RectF& anchor, float clientWidth, float clientHeight = 1.0e9f);
    void Close();

    void Draw(DeviceContext* dc);

    // Input while open; each returns true when it consumed the event (nothing else may then
    // handle it). Move: true inside the picker (hover follows the row under the pointer);
    // outside, the hover is cleared and false lets the move go on. Click: always consumed
    // while open: outside closes, on the header toggles the classic section, on a mode row
    // closes and raises onModeSelected. Wheel: consumed inside; `delta` is the wheel delta
    // (120 per notch), 60 pixels per notch. Key: Escape closes.
    bool OnMouseMove(PointF client);
    bool OnLButtonDown(PointF client);
    bool OnMouseWheel(PointF client, float delta);
    bool OnKeyDown(int key);

    // Inclusive on all four edges.
    bool Contains(PointF client) const;
    // The item under a client point (only y decides), or -1.
    int HitTest(PointF client) const;
    // Scroll range: 0 .. max(0, content height − picker height).
    float MaxScroll() const;

    bool IsOpen() const { return open; }
    const RectF& Rect() const { return rect; }
    float Dpr() const { return dpr; }
    float ScrollOffset() const { return scroll; }
    float ContentHeight() const { return contentHeight; }
    int HoveredIndex() const { return hovered; }
    bool ClassicExpanded() const { return classicExpanded; }
    const std::vector<PickerItem>& Items() const { return items; }

    // The text formats the panel made at its last Init (null where one could not be made), in
    // a fixed order: a DPI change must remake every one of them at the new scale.
    std::vector<const TextFormat*> TextFormats() const {
        return {nameFormat.get(), descriptionFormat.get(), iconFormat.get(), headerFormat.get()};
    }

  private:
    void Layout();
    void Invalidate();
    void SetHovered(int index);
    Brush* BrushFor(const Color& color);
    void DrawHeader(DeviceContext* dc, const PickerItem& item, bool isHovered);
    void DrawModeRow(DeviceContext* dc, const PickerItem& item, bool isHovered);

    D2DContext* context = nullptr;
    bool open = false;
    RectF rect;
    float dpr = 1.0f;
    float scroll = 0.0f;
    float contentHeight = 0.0f;
    int hovered = -1;
    bool classicExpanded = false;
    std::vector<PickerItem> items;
    std::unique_ptr<TextFormat> nameFormat;
    std::unique_ptr<TextFormat> descriptionFormat;
    std::unique_ptr<TextFormat> iconFormat;
    std::unique_ptr<TextFormat> headerFormat;
    std::unique_ptr<Brush> brush;
};

} // namespace Quillmere
