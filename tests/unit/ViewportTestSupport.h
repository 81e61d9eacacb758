// What the viewport tests check the view against, worked out from the layout alone.
#pragma once

#include "ui/Viewport.h"

#include <cmath>
#include <cstddef>

namespace QuillmereTest {

// The page whose vertical centre is nearest the middle of the view (the rule the viewport's
// current page follows).
inline int PageAtMiddleOf(const Quillmere::Viewport& v) {
    const float middle = v.ScrollY() + v.Rect().Height() / 2;
    int best = 0;
    for (std::size_t i = 1; i < v.Pages().size(); ++i) {
        const Quillmere::PageLayout& p = v.Pages()[i];
        const Quillmere::PageLayout& b = v.Pages()[static_cast<std::size_t>(best)];
        if (std::fabs((p.top + p.bottom) / 2 - middle) < std::fabs((b.top + b.bottom) / 2 - middle))
            best = static_cast<int>(i);
    }
    return best;
}

} // namespace QuillmereTest
