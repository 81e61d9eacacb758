// Window driven headless with the reading comforts: a document reopened comes back at the page,
// the place on it, the zoom mode and the sidebar tab it was left at; a document rewritten with
// fewer pages comes back at its last page; Ctrl+G goes to a page by number or label.
#include "window/Window.h"

#include "base/StringConv.h"
#include "document/ReadingMode.h"
#include "notes/NotesStore.h"
#include "support/DocumentTestSupport.h"
#include "support/LabelledPdf.h"
#include "support/ManyPagesPdf.h"
#include "support/TestSupport.h"
#include "ui/StartScreen.h"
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
        ASSERT_TRUE(CreateOnFake(window, fake));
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
    FakeWindowServices nextFake; // outlives the window
    Window next;
    ASSERT_TRUE(CreateOnFake(next, nextFake));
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
    fake.Paint();
    EXPECT_TRUE(Toolbar::IsActive(Toolbar::kFitWidth, window.GetToolbarState()));
    window.GetToolbar().onFitPage(); // the toolbar's choice beside fit width
    EXPECT_EQ(View().GetZoomMode(), ZoomMode::FitPage);
    fake.Paint(); // the toolbar shows which fit is in force
    EXPECT_TRUE(Toolbar::IsActive(Toolbar::kFitPage, window.GetToolbarState()));
    EXPECT_FALSE(Toolbar::IsActive(Toolbar::kFitWidth, window.GetToolbarState()));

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

    FakeWindowServices nextFake; // outlives the window
    Window next;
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

// Ctrl+W leaves the document for the start screen with its notes saved and its place kept; the
// start screen then lists it first with the page reached, and its digit or a click opens it
// where it was left.
TEST_F(WindowReadingTest, CtrlWClosesToTheStartScreenWhichListsTheDocumentsReadLately) {
    EXPECT_TRUE(window.OnKeyDown('W', kModCtrl)); // no document: nothing to close
    EXPECT_TRUE(fake.titles.empty());
    const std::string other = (dir.path() / "other.pdf").string();
    ASSERT_TRUE(WriteManyPagesPdf(other, 12));
    window.OpenFile(FromUtf8(other));
    View().GoToPage(3);
    window.OpenFile(FromUtf8(book));
    ASSERT_TRUE(window.GetDocument());
    View().GoToPage(17);
    ASSERT_TRUE(window.OnKeyDown('N', kModCtrl | kModShift)); // a note being typed ...
    Type(u"kept");

    ASSERT_TRUE(window.OnKeyDown('W', kModCtrl));
    EXPECT_FALSE(window.GetDocument());
    EXPECT_TRUE(window.CurrentPath().empty());
    EXPECT_FALSE(window.GetToolbarState().hasDocument);
    EXPECT_EQ(window.GetStatusInfo().pageCount, 0);
    ASSERT_FALSE(fake.titles.empty());
    EXPECT_EQ(fake.titles.back(), u"Quillmere PDF Reader");
    EXPECT_TRUE(window.Thumbnails().empty());
    EXPECT_TRUE(window.GetNotesPanel().GetNotes().empty());
    EXPECT_FALSE(window.IsNotesVisible());
    ASSERT_FALSE(fake.watchedFiles.empty());
    EXPECT_TRUE(fake.watchedFiles.back().empty()); // the closed file is no longer watched
    // ... was saved beside the PDF.
    const auto saved = NotesStore::ReadFile(book + ".quillmere_notes.json");
    ASSERT_EQ(saved.lists.notes.size(), 1u);
    EXPECT_TRUE(saved.lists.notes[0].text.ends_with(u"kept"));

    // The start screen lists both, newest first, with the page each was left at.
    fake.Paint();
    EXPECT_TRUE(window.GetPageView().LastFrame().welcome);
    const StartScreen& start = window.GetPageView().GetStartScreen();
    ASSERT_EQ(start.Recent().size(), 2u);
    EXPECT_EQ(start.Recent()[0].name, u"book.pdf");
    EXPECT_EQ(start.Recent()[0].where, u"page 18 of 30");
    EXPECT_FALSE(start.Recent()[0].missing);
    EXPECT_EQ(start.Recent()[1].name, u"other.pdf");
    EXPECT_EQ(start.Recent()[1].where, u"page 4 of 12");
    EXPECT_EQ(start.ShownRows(), 2);

    // Its digit opens the second where it was left; Ctrl+W again, then a click on the first row.
    ASSERT_TRUE(window.OnKeyDown('2', kModNone));
    ASSERT_TRUE(window.GetDocument());
    EXPECT_EQ(window.CurrentPath(), FromUtf8(other));
    EXPECT_EQ(View().CurrentPage(), 3);
    EXPECT_FALSE(window.OnKeyDown('2', kModNone)); // with a document the digits do nothing
    ASSERT_TRUE(window.OnKeyDown('W', kModCtrl));
    fake.Paint();
    ASSERT_EQ(start.Recent().size(), 2u);
    EXPECT_EQ(start.Recent()[0].name, u"other.pdf");
    const auto rows = LayOutStartScreen(window.Layout().pageViewRect, 1.0f, 2).recentRows;
    ASSERT_EQ(rows.size(), 2u);
    const PointF onSecond{(rows[1].left + rows[1].right) / 2, (rows[1].top + rows[1].bottom) / 2};
    window.OnMouseMove(onSecond);
    EXPECT_EQ(start.HotRow(), 1);
    EXPECT_EQ(fake.cursors.back(), CursorShape::Hand);
    window.OnLButtonDown(onSecond);
    window.OnLButtonUp(onSecond);
    EXPECT_EQ(window.CurrentPath(), FromUtf8(book));
    EXPECT_EQ(View().CurrentPage(), 17);
    EXPECT_EQ(window.GetNotesPanel().GetNotes().size(), 1u);
}

TEST_F(WindowReadingTest, ARecentDocumentThatIsGoneIsGreyedAndRemovedWhenChosen) {
    const std::string gone = (dir.path() / "gone.pdf").string();
    ASSERT_TRUE(WriteManyPagesPdf(gone, 4));
    window.OpenFile(FromUtf8(gone));
    window.OpenFile(FromUtf8(book));
    ASSERT_TRUE(window.OnKeyDown('W', kModCtrl));
    std::filesystem::remove(gone);
    fake.Paint();
    const StartScreen& start = window.GetPageView().GetStartScreen();
    ASSERT_EQ(start.Recent().size(), 2u);
    EXPECT_FALSE(start.Recent()[0].missing);
    EXPECT_TRUE(start.Recent()[1].missing);

    ASSERT_TRUE(window.OnKeyDown('2', kModNone));
    EXPECT_FALSE(window.GetDocument()); // nothing to open
    EXPECT_EQ(window.GetStatusInfo().notice, u"gone.pdf is no longer in " +
                                                 FromUtf8(dir.path().string()) +
                                                 u"; removed from the recent documents");
    fake.Paint();
    ASSERT_EQ(start.Recent().size(), 1u);
    EXPECT_EQ(start.Recent()[0].name, u"book.pdf");
    EXPECT_TRUE(window.OnKeyDown('7', kModNone)); // no such row: taken, nothing happens
    EXPECT_FALSE(window.GetDocument());
}

// Notes that can be saved nowhere keep the document open when the user says so, as closing the
// window does; Ctrl+Q is the window's own close request.
TEST_F(WindowReadingTest, CtrlWAsksAboutNotesThatCanBeSavedNowhereAndCtrlQCloses) {
    window.OpenFile(FromUtf8(book));
    window.GetNotesKeeper().Store().SetReplaceFaultForTesting(
        [](ReplaceStep s) { return s == ReplaceStep::Open; });
    ASSERT_TRUE(window.OnKeyDown('N', kModCtrl | kModShift));
    ASSERT_TRUE(window.OnKeyDown(kKeyTab, 0));
    ASSERT_FALSE(window.GetNotesKeeper().AllSaved());
    fake.unsavedAnswer = UnsavedNotesChoice::Cancel;
    ASSERT_TRUE(window.OnKeyDown('W', kModCtrl));
    EXPECT_TRUE(window.GetDocument()); // stays, with its note
    EXPECT_EQ(fake.unsavedQuestions.size(), 1u);
    EXPECT_EQ(window.GetNotesPanel().GetNotes().size(), 1u);

    fake.unsavedAnswer = UnsavedNotesChoice::Discard;
    ASSERT_TRUE(window.OnKeyDown('W', kModCtrl));
    EXPECT_FALSE(window.GetDocument());

    EXPECT_EQ(fake.closeCalls, 0);
    ASSERT_TRUE(window.OnKeyDown('Q', kModCtrl));
    EXPECT_EQ(fake.closeCalls, 1);
}

// "Open Recent..." opens the palette narrowed to the documents read lately, the open one left
// out; choosing one opens it.
TEST_F(WindowReadingTest, OpenRecentInThePaletteListsTheOthersAndOpensOne) {
    const std::string other = (dir.path() / "other.pdf").string();
    ASSERT_TRUE(WriteManyPagesPdf(other, 12));
    window.OpenFile(FromUtf8(other));
    window.OpenFile(FromUtf8(book));  // other.pdf is remembered on leaving it
    window.OpenFile(FromUtf8(other)); // and book.pdf now
    ASSERT_TRUE(window.OnKeyDown('K', kModCtrl));
    Type(u"recent...");
    ASSERT_TRUE(window.OnKeyDown(kKeyReturn, kModNone));
    const CommandPaletteModel& model = window.GetCommandPalette().Model();
    ASSERT_TRUE(model.IsOpen());
    EXPECT_EQ(model.Query(), u"Open Recent: ");
    ASSERT_EQ(model.Filtered().size(), 1u); // other.pdf is open: only book.pdf
    const PaletteCommand* row = model.CommandAtRow(0);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->label, u"Open Recent: book.pdf \u2014 " + FromUtf8(dir.path().string()));
    ASSERT_TRUE(window.OnKeyDown(kKeyReturn, kModNone));
    EXPECT_FALSE(model.IsOpen());
    EXPECT_EQ(window.CurrentPath(), FromUtf8(book));
}

// The sidebar's edge is dragged to a new width, the cursor saying so over it, and the width is
// what the next start lays the window out with.
TEST_F(WindowReadingTest, TheSidebarEdgeIsDraggedAndItsWidthRemembered) {
    window.OpenFile(FromUtf8(book));
    const float edge = window.Layout().sidebarRect.right;
    const float y = (window.Layout().sidebarRect.top + window.Layout().sidebarRect.bottom) / 2;
    window.OnMouseMove({edge + 1.0f, y});
    ASSERT_FALSE(fake.cursors.empty());
    EXPECT_EQ(fake.cursors.back(), CursorShape::ResizeHorizontal);
    window.OnLButtonDown({edge + 1.0f, y});
    window.OnMouseMove({600.0f, y}); // past half the 800-pixel window: held at 400
    EXPECT_FLOAT_EQ(window.Layout().sidebarRect.right, 400.0f);
    window.OnMouseMove({390.0f, y});
    window.OnLButtonUp({390.0f, y});
    EXPECT_FLOAT_EQ(window.SidebarWidth(), 390.0f);
    EXPECT_FLOAT_EQ(window.Layout().sidebarRect.right, 390.0f);
    EXPECT_FLOAT_EQ(window.Layout().pageViewRect.left, 390.0f);
    EXPECT_FLOAT_EQ(View().Rect().left, 390.0f);
    window.OnMouseMove({700.0f, y}); // released: moving on changes nothing
    EXPECT_FLOAT_EQ(window.Layout().sidebarRect.right, 390.0f);
    window.OnDestroy(); // the settings are written at close

    FakeWindowServices nextFake; // outlives the window
    Window next;
    ASSERT_TRUE(CreateOnFake(next, nextFake));
    EXPECT_FLOAT_EQ(next.SidebarWidth(), 390.0f);
    EXPECT_FLOAT_EQ(next.Layout().sidebarRect.right, 390.0f);
}
