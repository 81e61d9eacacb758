// NavigationHistory as a plain list: back and forward through recorded places, a new jump
// after going back forgetting the road ahead, repeated places recorded once, and the bound.
#include "ui/NavigationHistory.h"

#include <gtest/gtest.h>

using namespace Quillmere;

namespace {

PageHit At(int page, float y = 0.0f) {
    return PageHit{page, 0.0f, y};
}

int PageOf(const std::optional<PageHit>& place) {
    return place ? place->page : -1;
}

} // namespace

TEST(NavigationHistory, BackAndForwardKeepPositions) {
    NavigationHistory history;
    EXPECT_FALSE(history.Back(At(0)));
    EXPECT_FALSE(history.Forward(At(0)));

    history.Record(At(0, 120.5f)); // a link on page 0 led to page 9
    history.Record(At(9, 33.0f));  // then the outline led to page 40
    // At page 40: back to page 9 at the place it was left, then to page 0.
    const auto first = history.Back(At(40, 7.0f));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->page, 9);
    EXPECT_FLOAT_EQ(first->y, 33.0f);
    const auto second = history.Back(*first);
    EXPECT_EQ(PageOf(second), 0);
    EXPECT_FLOAT_EQ(second->y, 120.5f);
    EXPECT_FALSE(history.Back(*second)); // nothing older
    EXPECT_FALSE(history.CanGoBack());

    // Forward retraces the same road, to the very spot on page 40.
    EXPECT_EQ(PageOf(history.Forward(At(0, 120.5f))), 9);
    const auto last = history.Forward(At(9, 33.0f));
    EXPECT_EQ(PageOf(last), 40);
    EXPECT_FLOAT_EQ(last->y, 7.0f);
    EXPECT_FALSE(history.Forward(*last));
    EXPECT_EQ(history.BackCount(), 2u);
}

TEST(NavigationHistory, ANewJumpAfterBackForgetsTheRoadAhead) {
    NavigationHistory history;
    history.Record(At(1));
    history.Record(At(2));
    ASSERT_EQ(PageOf(history.Back(At(3))), 2); // now on 2, with 3 ahead
    ASSERT_TRUE(history.CanGoForward());
    history.Record(At(2)); // Go to page from 2 to 7
    EXPECT_FALSE(history.CanGoForward());
    EXPECT_FALSE(history.Forward(At(7)));
    EXPECT_EQ(PageOf(history.Back(At(7))), 2);
    EXPECT_EQ(PageOf(history.Back(At(2))), 1);
}

TEST(NavigationHistory, SamePlaceOnceAndBounded) {
    NavigationHistory history;
    history.Record(At(4, 10.0f));
    history.Record(At(4, 10.4f)); // Home pressed twice from the same spot
    EXPECT_EQ(history.BackCount(), 1u);
    history.Record(At(4, 60.0f)); // another spot on the same page is another place
    EXPECT_EQ(history.BackCount(), 2u);

    NavigationHistory bounded;
    for (int page = 0; page < 250; ++page)
        bounded.Record(At(page));
    EXPECT_EQ(bounded.BackCount(), NavigationHistory::kMaxPlaces);
    int oldest = -1;
    PageHit here = At(250);
    while (const auto back = bounded.Back(here))
        oldest = back->page, here = *back;
    EXPECT_EQ(oldest, 150); // the newest hundred are kept
}
