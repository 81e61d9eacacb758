// NavigationHistory: the places the reader jumped away from (a link, an outline entry, a search
// hit, a bookmark, Go to page, Home, End), so that Back returns to them and Forward undoes a
// Back, as in a web browser. Places are positions, not only pages: the page at the view's
// corner and the point of it shown there. A plain list without a view; UI thread.
#pragma once

#include "ui/Viewport.h"

#include <cstddef>
#include <deque>
#include <optional>

namespace Quillmere {

class NavigationHistory {
  public:
    // Places kept behind the reader; the oldest goes first beyond it.
    static constexpr std::size_t kMaxPlaces = 100;

    // A jump is about to leave `from`: it becomes the place Back returns to, and every place
    // Forward could have gone to is forgotten (a new road was taken). A place equal to the last
    // one recorded is not recorded twice.
    void Record(const PageHit& from);
    // The place to go back to, with `current` kept for Forward; nothing when there is none.
    std::optional<PageHit> Back(const PageHit& current);
    // The place to go forward to, with `current` kept for Back; nothing when there is none.
    std::optional<PageHit> Forward(const PageHit& current);
    // Everything forgotten (another document).
    void Clear();

    bool CanGoBack() const { return !behind.empty(); }
    bool CanGoForward() const { return !ahead.empty(); }
    std::size_t BackCount() const { return behind.size(); }
    std::size_t ForwardCount() const { return ahead.size(); }

  private:
    std::deque<PageHit> behind; // oldest first
    std::deque<PageHit> ahead;  // the nearest first
};

} // namespace Quillmere
