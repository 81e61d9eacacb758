// NavigationHistory: the two lists of places, behind and ahead of the reader, and the moves
// between them.
#include "ui/NavigationHistory.h"

#include <cmath>

namespace Quillmere {
namespace {

// The same place: the same page and within a point of the same spot on it.
bool SamePlace(const PageHit& a, const PageHit& b) {
    return a.page == b.page && std::fabs(a.x - b.x) < 1.0f && std::fabs(a.y - b.y) < 1.0f;
}

} // namespace

void NavigationHistory::Record(const PageHit& from) {
    ahead.clear();
    if (!behind.empty() && SamePlace(behind.back(), from)) return;
    behind.push_back(from);
    while (behind.size() > kMaxPlaces)
        behind.pop_front();
}

std::optional<PageHit> NavigationHistory::Back(const PageHit& current) {
    if (behind.empty()) return std::nullopt;
    const PageHit target = behind.back();
    behind.pop_back();
    ahead.push_front(current);
    return target;
}

std::optional<PageHit> NavigationHistory::Forward(const PageHit& current) {
    if (ahead.empty()) return std::nullopt;
    const PageHit target = ahead.front();
    ahead.pop_front();
    behind.push_back(current);
    while (behind.size() > kMaxPlaces)
        behind.pop_front();
    return target;
}

void NavigationHistory::Clear() {
    behind.clear();
    ahead.clear();
}

} // namespace Quillmere
