// Window driven headless with the reading comforts: a document reopened comes back at the page,
// the place on it, the zoom mode and the sidebar tab it was left at; a document rewritten with
// fewer pages comes back at its last page; Ctrl+G goes to a page by number or label.
#include "window/Window.h"

#include "base/StringConv.h"
#include "document/ReadingMode.h"
#include "support/DocumentTestSupport.h"
#include "support/LabelledPdf.h"
#include "support/ManyPagesPdf.h"
#include "support/TestSupport.h"
#include "ui/StatusBar.h"
#include "unit/FakeWindowServices.h"

#include <gtest/gtest.h>

using namespace Quillmere;
using namespace QuillmereTest;

namespace {

class WindowReadingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SetCurrentReadingMode(ReadingMode::SmartInvert);
        fake.window = &window;
        window.Bind(&fake);
        ASSERT_EQ(window.OnCreate(), 0);
        window.OnSize(fake.width, fake.height);
        book = (dir.path() / "book.pdf").string();
        ASSERT_TRUE(WriteManyPagesPdf(book, 30));
    }

    Viewport& View() { return window.GetPageView().GetViewport(); }
    void Type(std::u16string_view text) {
        for (char16_t c : text)
            window.OnKeyPress(kKeyNone, 0, std::u16string(1, c));
    }

    TempDir dir;
    std::string book;
    FakeWindowServices fake; // outlives the window: workers post to it while the pool stops
    Window window;
};

} // namespace

TEST_F(WindowReadingTest, ReopenedDocumentIsWhereItWasLeft) {
    window.OpenFile(FromUtf8(book));
    ASSERT_TRUE(window.GetDocument());
    EXPECT_EQ(View().CurrentPage(), 0); // never read before: the first page, fitted
    EXPECT_TRUE(View().IsFitWidth());

    View().SetZoom(1.5f);
    View().GoToPage(12);
    View().ScrollBy(0.0f, 137.0f);
    window.GetSidebar().SelectTab(SidebarTab::Outline);
    const auto left = View().Position();
    ASSERT_TRUE(left);
    const int page = View().CurrentPage();
    ASSERT_GE(page, 12);

    // Switching documents stores where this one was left.
    window.OpenFile(FixturePath("report.pdf"));
    EXPECT_EQ(View().CurrentPage(), 0);
    EXPECT_EQ(window.GetSidebar().ActiveTab(), SidebarTab::Outline); // nothing stored for it

    window.OpenFile(FromUtf8(book));
    const auto back = View().Position();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->page, left->page);
    EXPECT_NEAR(back->y, left->y, 0.5f);
    EXPECT_EQ(View().CurrentPage(), page);
    EXPECT_EQ(window.GetStatusInfo().currentPage, page);
    EXPECT_EQ(View().GetZoomMode(), ZoomMode::Fixed);
    EXPECT_FLOAT_EQ(View().Zoom(), 1.5f);
    EXPECT_FLOAT_EQ(window.GetToolbarState().zoom, 1.5f);
    EXPECT_EQ(window.GetSidebar().ActiveTab(), SidebarTab::Outline);
}

TEST_F(WindowReadingTest, ClosingStoresThePlaceAndFewerPagesClamp) {
    window.OpenFile(FromUtf8(book));
    View().GoToPage(25);
    window.OnDestroy(); // closing the window stores the place
    EXPECT_EQ(fake.quitCode, 0);

    // The book is rebuilt with five pages: it opens at its last page, fitted to the width.
    ASSERT_TRUE(WriteManyPagesPdf(book, 5));
    Window next;
    FakeWindowServices nextFake;
    nextFake.window = &next;
    next.Bind(&nextFake);
    ASSERT_EQ(next.OnCreate(), 0);
    next.OnSize(nextFake.width, nextFake.height);
    next.OpenFile(FromUtf8(book));
    ASSERT_TRUE(next.GetDocument());
    EXPECT_EQ(next.GetDocument()->GetPageCount(), 5);
    EXPECT_EQ(next.GetPageView().GetViewport().CurrentPage(), 4);
    EXPECT_TRUE(next.GetPageView().GetViewport().IsFitWidth());
}

TEST_F(WindowReadingTest, ADamagedStateFileIsToldAndSetAside) {
    const std::filesystem::path file = ReadingStateStore::DefaultPath();
    std::filesystem::create_directories(file.parent_path());
    WriteFile(file, "{\"documents\": [");
    window.OpenFile(FromUtf8(book));
    ASSERT_TRUE(window.GetDocument());
    EXPECT_EQ(View().CurrentPage(), 0);
    EXPECT_TRUE(window.GetMessageBar().IsShown());
    ASSERT_FALSE(window.GetMessageBar().Messages().empty());
    EXPECT_NE(ToUtf8(window.GetMessageBar().Messages().back()).find("damaged"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(file.string() + ".damaged"));
}

TEST_F(WindowReadingTest, GoToPageByNumberOrLabel) {
    const std::string labelled = (dir.path() / "labelled.pdf").string();
    WriteFile(labelled, LabelledPdf(8, "/PageLabels << /Nums [0 << /S /r >> 2 << /S /D >>] >>"));
    window.OpenFile(FromUtf8(labelled));
    ASSERT_TRUE(window.GetDocument());
    EXPECT_EQ(window.GetStatusInfo().pageLabel, u"i"); // the label beside the number
    EXPECT_EQ(StatusBar::PageText(0, 8, window.GetStatusInfo().pageLabel), u"Page 1 (i) / 8");

    // Ctrl+G, a label, Enter: the page printed "4" is the sixth.
    ASSERT_TRUE(window.OnKeyPress('G', kModCtrl, u"\x07"));
    ASSERT_TRUE(window.GetPromptBox().IsOpen());
    EXPECT_NE(window.GetPromptBox().Title().find(u"label"), std::u16string::npos);
    Type(u"4");
    window.OnKeyPress(kKeyReturn, 0, u"\r");
    EXPECT_FALSE(window.GetPromptBox().IsOpen());
    EXPECT_EQ(View().CurrentPage(), 5);
    EXPECT_EQ(window.GetStatusInfo().pageLabel, u"4");

    // An unknown label is said in the prompt, which stays open; Escape leaves the page as it is.
    window.OnKeyPress('G', kModCtrl, u"");
    Type(u"xii");
    window.OnKeyPress(kKeyReturn, 0, u"\r");
    ASSERT_TRUE(window.GetPromptBox().IsOpen());
    EXPECT_NE(window.GetPromptBox().Error().find(u"xii"), std::u16string::npos);
    Type(u"ii");
    window.OnKeyPress(kKeyEscape, 0, u"\x1b");
    EXPECT_FALSE(window.GetPromptBox().IsOpen());
    EXPECT_FALSE(window.IsGoToPageOpen());
    EXPECT_EQ(View().CurrentPage(), 5);

    // A page with no label of its own by number; the label equal to the number is not repeated.
    window.OnKeyPress('G', kModCtrl, u"");
    Type(u"ii");
    window.OnKeyPress(kKeyReturn, 0, u"\r");
    EXPECT_EQ(View().CurrentPage(), 1);
    window.OpenFile(FixturePath("report.pdf"));
    EXPECT_TRUE(window.GetStatusInfo().pageLabel.empty());
}

TEST_F(WindowReadingTest, AltLeftAndRightWalkThePlacesJumpsLeft) {
    window.OpenFile(FromUtf8(book));
    View().GoToPage(3);
    View().ScrollBy(0.0f, 90.0f);
    const PageHit start = *View().Position();

    window.OnKeyPress(kKeyEnd, 0, u""); // a jump: recorded
    EXPECT_EQ(View().CurrentPage(), 29);
    window.GetPageView().onLinkPage(12); // an internal link: recorded
    EXPECT_EQ(View().CurrentPage(), 12);
    View().ScrollBy(0.0f, 40.0f); // scrolling is no jump
    const PageHit onTwelve = *View().Position();
    window.OnKeyPress('G', kModCtrl, u""); // Go to page: recorded
    Type(u"21");
    window.OnKeyPress(kKeyReturn, 0, u"\r");
    EXPECT_EQ(View().CurrentPage(), 20);
    EXPECT_EQ(window.History().BackCount(), 3u);

    window.OnKeyPress(kKeyLeft, kModAlt, u"");
    EXPECT_EQ(View().Position()->page, onTwelve.page);
    EXPECT_NEAR(View().Position()->y, onTwelve.y, 0.5f); // the place, not just the page
    window.OnKeyPress(kKeyLeft, kModAlt, u"");
    EXPECT_EQ(View().CurrentPage(), 29);
    window.NavigateBack(); // the mouse's back button
    EXPECT_EQ(View().Position()->page, start.page);
    EXPECT_NEAR(View().Position()->y, start.y, 0.5f);
    window.OnKeyPress(kKeyLeft, kModAlt, u""); // nothing older: stays
    EXPECT_EQ(View().Position()->page, start.page);

    window.OnKeyPress(kKeyRight, kModAlt, u"");
    EXPECT_EQ(View().CurrentPage(), 29);
    window.NavigateForward(); // the mouse's forward button
    EXPECT_EQ(View().Position()->page, onTwelve.page);

    // A new jump from here forgets the road ahead (page 21).
    window.OnKeyPress(kKeyHome, 0, u"");
    EXPECT_EQ(View().CurrentPage(), 0);
    EXPECT_FALSE(window.History().CanGoForward());
    window.OnKeyPress(kKeyRight, kModAlt, u"");
    EXPECT_EQ(View().CurrentPage(), 0);
    window.OnKeyPress(kKeyLeft, kModAlt, u"");
    EXPECT_EQ(View().Position()->page, onTwelve.page);

    // Another document starts with no history.
    window.OpenFile(FixturePath("report.pdf"));
    EXPECT_FALSE(window.History().CanGoBack());
}

TEST_F(WindowReadingTest, FitPageByKeyToolbarAndPaletteIsRemembered) {
    window.OpenFile(FromUtf8(book));
    View().GoToPage(9); // a landscape page
    ASSERT_TRUE(window.OnKeyPress(kKey0 + 9, kModCtrl, u""));
    EXPECT_EQ(View().GetZoomMode(), ZoomMode::FitPage);
    const PageLayout& page = View().Pages()[9];
    EXPECT_GE(page.top - View().ScrollY(), 0.0f);
    EXPECT_LE(page.bottom - View().ScrollY(), View().Rect().Height());
    EXPECT_FLOAT_EQ(window.GetToolbarState().zoom, View().Zoom());

    window.OnKeyPress(kKey0, kModCtrl, u""); // Ctrl+0: back to the width
    EXPECT_TRUE(View().IsFitWidth());
    window.GetToolbar().onFitPage(); // the toolbar's choice beside fit width
    EXPECT_EQ(View().GetZoomMode(), ZoomMode::FitPage);

    // The mode is what reopening brings back.
    window.OpenFile(FixturePath("report.pdf"));
    EXPECT_TRUE(View().IsFitWidth());
    window.OpenFile(FromUtf8(book));
    EXPECT_EQ(View().GetZoomMode(), ZoomMode::FitPage);
    EXPECT_EQ(View().CurrentPage(), 9);
}

TEST_F(WindowReadingTest, ReadingModeAndSidebarAreRememberedBetweenStarts) {
    EXPECT_EQ(window.GetToolbarState().mode, ReadingMode::SmartInvert); // nothing stored yet
    EXPECT_TRUE(window.IsSidebarVisible());
    window.OnKeyPress('D', kModCtrl, u""); // the next mode
    window.OnKeyPress('B', kModCtrl, u""); // the sidebar hidden
    const ReadingMode chosen = window.GetToolbarState().mode;
    ASSERT_NE(chosen, ReadingMode::SmartInvert);
    window.OnDestroy();

    Window next;
    FakeWindowServices nextFake;
    nextFake.window = &next;
    next.Bind(&nextFake);
    ASSERT_EQ(next.OnCreate(), 0);
    EXPECT_EQ(next.GetToolbarState().mode, chosen);
    EXPECT_EQ(next.GetStatusInfo().modeName, GetReadingModeInfo(chosen).name);
    EXPECT_FALSE(next.IsSidebarVisible());
    EXPECT_FALSE(next.GetToolbarState().sidebarOn);
    SetCurrentReadingMode(ReadingMode::SmartInvert);
}

TEST_F(WindowReadingTest, ReloadKeepsThePlaceAndAHalfWrittenFileKeepsTheDocument) {
    window.OpenFile(FromUtf8(book));
    ASSERT_FALSE(fake.watchedFiles.empty());
    EXPECT_EQ(fake.watchedFiles.back(), FromUtf8(book)); // the open file is watched
    View().SetZoom(1.25f);
    View().GoToPage(12);
    View().ScrollBy(0.0f, 64.0f);
    const PageHit left = *View().Position();

    // Rebuilt with more pages: reloaded at the same place and zoom.
    ASSERT_TRUE(WriteManyPagesPdf(book, 40));
    ASSERT_TRUE(window.ReloadDocument());
    EXPECT_EQ(window.GetDocument()->GetPageCount(), 40);
    EXPECT_EQ(View().Position()->page, left.page);
    EXPECT_NEAR(View().Position()->y, left.y, 0.5f);
    EXPECT_FLOAT_EQ(View().Zoom(), 1.25f);
    EXPECT_EQ(window.GetStatusInfo().notice, u"Reloaded");

    // Caught half-written: the document shown stays, and the status bar says why.
    const std::shared_ptr<Document> shown = window.GetDocument();
    const std::string whole = ReadFile(book);
    WriteFile(book, whole.substr(0, 300));
    EXPECT_FALSE(window.ReloadDocument());
    EXPECT_EQ(window.GetDocument(), shown);
    EXPECT_EQ(View().Position()->page, left.page);
    EXPECT_EQ(window.GetStatusInfo().notice.rfind(u"Not reloaded (", 0), 0u)
        << ToUtf8(window.GetStatusInfo().notice);
}
