// ScrollBars: where the page view's two scroll bars lie for one view rectangle, content size,
// scroll offset and device pixel ratio; which bar a point is on; and the scroll offset that
// puts a dragged thumb under the pointer. A bar shows only while its content is longer than the
// view; when both show, each stops short of the other's corner. Pure values used on the UI
// thread; physical pixels.
#pragma once

#include "render/Geometry.h"

#include <cstdint>

namespace Quillmere {

enum class ScrollAxis : std::uint8_t { None, Vertical, Horizontal };

struct ScrollBar {
    bool shown = false;
    RectF track;            // the strip along the view's edge
    RectF thumb;            // inside the track, its length in proportion to the view
    float travel = 0.0f;    // how far the thumb can move along the track
    float maxScroll = 0.0f; // content length minus view length
};

class ScrollBars {
  public:
    static constexpr float kWidth = 8.0f;     // DIPs across a bar
    static constexpr float kThumbMin = 24.0f; // DIPs: the shortest a thumb gets

    ScrollBars(const RectF& view, float contentWidth, float contentHeight, float scrollX,
               float scrollY, float dpr);

    const ScrollBar& Vertical() const { return vertical; }
    const ScrollBar& Horizontal() const { return horizontal; }
    const ScrollBar& Of(ScrollAxis axis) const {
        return axis == ScrollAxis::Horizontal ? horizontal : vertical;
    }
    // The bar whose track holds `p`, or None.
    ScrollAxis BarAt(PointF p) const;
    // The scroll offset along `axis` at which the thumb starts at `thumbStart` (a coordinate
    // along the axis), clamped to the content.
    float ScrollForThumbAt(ScrollAxis axis, float thumbStart) const;

  private:
    ScrollBar vertical;
    ScrollBar horizontal;
};

} // namespace Quillmere
