// Text selection and link rules (see TextSelection.h).
#include "ui/TextSelection.h"

#include <cmath>

namespace Quillmere {

int FindNearestChar(const std::vector<TextChar>& chars, float px, float py, float limit) {
    int best = -1;
    float bestDistance = 0.0f;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        const TextChar& c = chars[i];
        if (c.ch == u'\n') continue;
        if (px >= c.x0 && px <= c.x1 && py >= c.y0 && py <= c.y1) return static_cast<int>(i);
        const float cx = (c.x0 + c.x1) * 0.5f;
        const float cy = (c.y0 + c.y1) * 0.5f;
        const float d = (cy - py) * (cy - py) + (cx - px) * (cx - px);
        if (best < 0 || d < bestDistance) {
            best = static_cast<int>(i);
            bestDistance = d;
        }
    }
    return best >= 0 && bestDistance < limit ? best : -1;
}

std::u16string SelectedText(const std::vector<TextChar>& chars, int anchor, int focus) {
    const int size = static_cast<int>(chars.size());
    if (anchor < 0 || focus < 0 || anchor >= size || focus >= size) return {};
    const int from = anchor < focus ? anchor : focus;
    const int to = anchor < focus ? focus : anchor;
    std::u16string text;
    text.reserve(static_cast<std::size_t>(to - from + 1));
    for (int i = from; i <= to; ++i)
        text.push_back(chars[i].ch);
    return text;
}

PointerDecision DecidePointer(const std::vector<PageLink>& links,
                              const std::vector<TextChar>& chars, float px, float py) {
    for (std::size_t i = 0; i < links.size(); ++i) {
        const PageRect& r = links[i].rect;
        if (px >= r.x0 && px <= r.x1 && py >= r.y0 && py <= r.y1)
            return {PointerShape::Hand, static_cast<int>(i)};
    }
    if (FindNearestChar(chars, px, py, kIBeamReach) >= 0) return {PointerShape::IBeam, -1};
    return {PointerShape::Arrow, -1};
}

bool IsBeyondClick(float pressX, float pressY, float x, float y, float dpr) {
    const float dx = x - pressX;
    const float dy = y - pressY;
    return std::sqrt(dx * dx + dy * dy) >= 5.0f * dpr;
}

bool IsLinkClick(float pressX, float pressY, float releaseX, float releaseY, float dpr,
                 bool stillOverLink) {
    return stillOverLink && !IsBeyondClick(pressX, pressY, releaseX, releaseY, dpr);
}

bool IsOpenableUri(const std::u16string& uri) {
    const std::size_t colon = uri.find(u':');
    if (colon == std::u16string::npos || colon == 0) return false;
    std::u16string scheme;
    for (std::size_t i = 0; i < colon; ++i) {
        char16_t c = uri[i];
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
        scheme.push_back(c);
    }
    return scheme == u"http" || scheme == u"https" || scheme == u"mailto";
}

} // namespace Quillmere
