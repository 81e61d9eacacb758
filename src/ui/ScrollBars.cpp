// ScrollBars: the geometry of the page view's vertical and horizontal scroll bars. Pure.
#include "ui/ScrollBars.h"

#include <algorithm>

namespace Quillmere {

ScrollBars::ScrollBars(const RectF& view, float contentWidth, float contentHeight, float scrollX,
                       float scrollY, float dpr) {
    const float w = view.Width(), h = view.Height();
    const float across = kWidth * dpr;
    const float minThumb = kThumbMin * dpr;
    // Both flags are settled before any track is laid out, since each track's length depends on
    // whether the other bar shows. They also guarantee a positive maxScroll for the divisions
    // below.
    vertical.shown = contentHeight > h && h > 0.0f;
    // A page fitted to the width ends within a pixel of the view's edge (its sides are
    // rounded to whole pixels): that is not worth a bar.
    horizontal.shown = contentWidth > w + 1.0f && w > 0.0f;
    if (vertical.shown) {
        const float bottom = horizontal.shown ? view.bottom - across : view.bottom;
        vertical.track = RectF{view.right - across, view.top, view.right, bottom};
        const float length = vertical.track.Height();
        // At dpr 1, a track and view of 600 with content of 2400 give a thumb of 150 and a travel
        // of 450. Content of 60000 would give 6, raised to 24. The outer min keeps the thumb
        // within a track shorter than that.
        const float thumb = std::min(length, std::max(length * h / contentHeight, minThumb));
        vertical.maxScroll = contentHeight - h;
        vertical.travel = length - thumb;
        // With maxScroll = 1800, a scrollY of 900 puts the thumb 225 below the view's top. The
        // clamp holds it in the track when the offset is out of range.
        const float top =
            view.top + vertical.travel * std::clamp(scrollY / vertical.maxScroll, 0.0f, 1.0f);
        vertical.thumb = RectF{vertical.track.left + 1.5f * dpr, top,
                               vertical.track.right - 1.5f * dpr, top + thumb};
    }
    if (horizontal.shown) {
        const float right = vertical.shown ? view.right - across : view.right;
        horizontal.track = RectF{view.left, view.bottom - across, right, view.bottom};
        const float length = horizontal.track.Width();
        const float thumb = std::min(length, std::max(length * w / contentWidth, minThumb));
        horizontal.maxScroll = contentWidth - w;
        horizontal.travel = length - thumb;
        const float left =
            view.left + horizontal.travel * std::clamp(scrollX / horizontal.maxScroll, 0.0f, 1.0f);
        horizontal.thumb = RectF{left, horizontal.track.top + 1.5f * dpr, left + thumb,
                                 horizontal.track.bottom - 1.5f * dpr};
    }
}

// Tests the whole track, not just the thumb.
ScrollAxis ScrollBars::BarAt(PointF p) const {
    if (vertical.shown && vertical.track.Contains(p)) return ScrollAxis::Vertical;
    if (horizontal.shown && horizontal.track.Contains(p)) return ScrollAxis::Horizontal;
    return ScrollAxis::None;
}

float ScrollBars::ScrollForThumbAt(ScrollAxis axis, float thumbStart) const {
    const ScrollBar& bar = Of(axis);
    // A hidden bar, or a thumb that fills its track, has nowhere to go; this also avoids dividing
    // by zero.
    if (!bar.shown || !(bar.travel > 0.0f)) return 0.0f;
    const float trackStart = axis == ScrollAxis::Horizontal ? bar.track.left : bar.track.top;
    // Inverse of the constructor's mapping: 225 along a travel of 450 gives 1800 * 0.5 = 900.
    return bar.maxScroll * std::clamp((thumbStart - trackStart) / bar.travel, 0.0f, 1.0f);
}

} // namespace Quillmere
