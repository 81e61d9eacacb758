// The window and its page view together, headless (a fake window system, real documents, the
// real render pipeline): a plain click on the page leaves nothing selected for the next note.
#include "window/Window.h"

#include "app/StringConv.h"
#include "document/ReadingMode.h"
#include "notes/NotesStore.h"
#include "support/DocumentTestSupport.h"
#include "support/TestSupport.h"
#include "unit/FakeWindowServices.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace Quillmere;
using namespace QuillmereTest;

namespace {

// A window of `width` × `height` physical pixels, created and laid out.
struct Reader {
    Reader(std::uint32_t width, std::uint32_t height) {
        SetCurrentReadingMode(ReadingMode::SmartInvert);
        fake.width = width;
        fake.height = height;
        fake.window = &window;
        window.Bind(&fake);
        created = window.OnCreate() == 0;
        window.OnSize(fake.width, fake.height);
    }
    Viewport& View() { return window.GetPageView().GetViewport(); }
    // Paints until the notes panel's slide has reached `fraction` (the slide follows the clock
    // between paints; the bound only stops a slide that never ends). `each` runs after every
    // paint.
    bool PaintUntilSlide(float fraction, const std::function<void()>& each = {}) {
        for (int i = 0; i < 2000 && window.GetNotesPanel().SlideFraction() != fraction; ++i) {
            fake.Paint();
            if (each) each();
        }
        return window.GetNotesPanel().SlideFraction() == fraction;
    }

    FakeWindowServices fake; // outlives the window: workers post to it while the pool stops
    Window window;
    bool created = false;
};

} // namespace

TEST(WindowNotes, ANoteAfterAPlainClickOnThePageIsANoteOnThePage) {
    // A click on the page to put the focus there selects nothing, so the next note reads
    // "Note on page N" rather than the one character nearest the click.
    TempDir dir;
    Reader r(800, 600);
    ASSERT_TRUE(r.created);
    const std::string pdf = (dir.path() / "two.pdf").string();
    std::filesystem::copy_file(ToUtf8(FixturePath("text.pdf")), pdf);
    r.window.OpenFile(FromUtf8(pdf));
    const auto chars = r.window.GetDocument()->GetPageText(0);
    ASSERT_FALSE(chars.empty());
    const Viewport& v = r.View();
    const PageLayout& page = v.Pages()[0];
    const float s = v.Scale();
    const PointF onText{v.Rect().left + page.left + (chars[1].x0 + chars[1].x1) / 2 * s,
                        v.Rect().top + page.top + (chars[1].y0 + chars[1].y1) / 2 * s};
    r.window.OnMouseMove(onText);
    r.window.OnLButtonDown(onText);
    r.window.OnLButtonUp(onText);
    EXPECT_TRUE(r.window.GetPageView().SelectedText().empty());
    ASSERT_TRUE(r.window.OnKeyDown('N', kModCtrl | kModShift));
    ASSERT_EQ(r.window.GetNotesPanel().GetNotes().size(), 1u);
    EXPECT_EQ(r.window.GetNotesPanel().GetNotes()[0].text, u"Note on page 1");
}

