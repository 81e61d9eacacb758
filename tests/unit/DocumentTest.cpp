// Document: titles, page counts and sizes measured at open, files that do not open, the page
// cache, reopening on the same object, pages outliving their document, the outline tree.
#include "document/Document.h"
#include "base/Logger.h"
#include "base/StringConv.h"
#include "document/MuPdfMessages.h"
#include "support/DocumentTestSupport.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

#include <mupdf/fitz.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace Quillmere;
using namespace QuillmereTest;

TEST(Document, TitleAndPageCountTable) {
    struct Case {
        const char* file;
        std::u16string title;
        int pages;
    };
    const Case cases[] = {
        {"text.pdf", u"Text sample", 2},
        {"links.pdf", u"Über Straße – 東京 \U0001F4D6", 6}, // UTF-16BE Title in the file
        {"report.pdf", u"report", 1},                       // empty Title: the file name
        {"sizes.pdf", u"sizes", 5},                         // no Info dictionary at all
    };
    for (const Case& c : cases) {
        Document doc;
        // ASSERT leaves the whole test at the first file that does not open, so the later rows are
        // not tried; the file name streamed behind it tells which row failed.
        ASSERT_TRUE(doc.Open(FixturePath(c.file))) << c.file;
        EXPECT_EQ(doc.GetTitle(), c.title) << c.file;
        EXPECT_EQ(doc.GetPageCount(), c.pages) << c.file;
        EXPECT_EQ(doc.GetPath(), FixturePath(c.file));
        // One size per page must be there straight after Open, before any page has been asked for.
        EXPECT_EQ(static_cast<int>(doc.GetPageSizes().size()), c.pages);
    }
}

TEST(Document, PageSizesAreRotatedAndAnUnloadablePageCountsAsLetter) {
    // Taken before the file is opened, so that the lines counted at the end include those Open
    // itself writes.
    const LogCapture mark;
    auto doc = OpenFixture("sizes.pdf");
    ASSERT_TRUE(doc);
    // Letter, landscape, Letter with /Rotate 90, A4, then a page missing from the page tree.
    const float expected[][2] = {{612, 792}, {792, 612}, {792, 612}, {595, 842}, {612, 792}};
    const auto& sizes = doc->GetPageSizes();
    // The loop below indexes both arrays from 0 to 4, so a wrong count has to end the test here.
    ASSERT_EQ(sizes.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        // Each entry carries its own page number, which must agree with its position. Page 2 is
        // stored as 612 × 792 with /Rotate 90 and so is expected as 792 × 612; page 4 cannot be
        // loaded, yet keeps its place with the Letter size instead of shortening the list.
        EXPECT_EQ(sizes[i].index, i);
        EXPECT_FLOAT_EQ(sizes[i].width, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(sizes[i].height, expected[i][1]) << i;
    }
    EXPECT_EQ(mark.Count("Document opened successfully: "), 1);
    EXPECT_EQ(mark.Count("(5 pages)"), 1);
}

TEST(Document, FilesThatDoNotOpen) {
    TempDir dir;
    // The bytes of a fixture that opens well, so that cut.pdf fails because of the cut and not
    // because of its content.
    const std::string good = ReadFile(std::string(QM_FIXTURE_DIR) + "/text.pdf");
    WriteFile(dir.path() / "notes.pdf", "These are plain words, not a PDF file.\n");
    WriteFile(dir.path() / "cut.pdf", good.substr(0, 100)); // cut inside the first object
    struct Case {
        std::string path;
        bool logged; // "MuPDF failed to open document: <path>"
    };
    const Case cases[] = {
        {(dir.path() / "notes.pdf").string(), true},
        {(dir.path() / "cut.pdf").string(), true},
        // Refused before MuPDF sees it: no such file, nothing to convert.
        {(dir.path() / "missing.pdf").string(), false},
        {"", false},
    };
    for (const Case& c : cases) {
        // A new capture per case: the first two cases log the message, and their lines must not
        // count for the later ones.
        const LogCapture mark;
        Document doc;
        EXPECT_FALSE(doc.Open(FromUtf8(c.path))) << c.path;
        // From here on every query is put to a document whose Open failed: each must answer with
        // zero, null or an empty list.
        EXPECT_EQ(doc.GetPageCount(), 0);
        EXPECT_TRUE(doc.GetPageSizes().empty());
        EXPECT_FALSE(doc.GetPage(0));
        EXPECT_TRUE(doc.LoadOutline().empty());
        EXPECT_TRUE(doc.Search(u"word").empty());
        // For the empty path the text searched for is the bare prefix, so a count of 0 there means
        // that no line of this kind was written for any file.
        EXPECT_EQ(mark.Count("MuPDF failed to open document: " + c.path), c.logged ? 1 : 0)
            << c.path;
    }
}

TEST(Document, FileCutOnlyInItsCrossReferenceTableIsRepairedAndOpens) {
    TempDir dir;
    const std::string good = ReadFile(std::string(QM_FIXTURE_DIR) + "/text.pdf");
    const std::size_t xref = good.rfind("xref\n");
    // Without this check a missing marker would go unnoticed: substr(0, npos) keeps the whole
    // file, and the test would pass on an undamaged copy.
    ASSERT_NE(xref, std::string::npos);
    WriteFile(dir.path() / "no-xref.pdf", good.substr(0, xref));
    Document doc;
    ASSERT_TRUE(doc.Open(FromUtf8((dir.path() / "no-xref.pdf").string())));
    // The repaired file must give the same page count and title as the intact text.pdf in the
    // table test.
    EXPECT_EQ(doc.GetPageCount(), 2);
    EXPECT_EQ(doc.GetTitle(), u"Text sample");
}

TEST(Document, GetPageHandsOutOneSharedPagePerValidIndex) {
    auto doc = OpenFixture("sizes.pdf");
    ASSERT_TRUE(doc);
    EXPECT_FALSE(doc->GetPage(-1));
    // Valid indexes run from 0 to the page count minus 1, so the count itself is the first one
    // refused; for this file that is 5.
    EXPECT_FALSE(doc->GetPage(doc->GetPageCount()));
    const std::shared_ptr<Page> first = doc->GetPage(1);
    ASSERT_TRUE(first);
    // Same address, same object: a second request does not build another page.
    EXPECT_EQ(doc->GetPage(1).get(), first.get());
    // Page 2 has the same 792 × 612 size as page 1 once rotated, so the sizes could not tell the
    // two apart; the pointers do.
    EXPECT_NE(doc->GetPage(2).get(), first.get());
    EXPECT_EQ(first->GetIndex(), 1);
    EXPECT_FLOAT_EQ(first->GetWidth(), 792.0f);
    EXPECT_FLOAT_EQ(first->GetHeight(), 612.0f);
}

TEST(Document, CloneContextGivesAFreshContextEachTime) {
    auto doc = OpenFixture("text.pdf");
    ASSERT_TRUE(doc);
    // Not const, unlike the next one, because it is moved from further down.
    ScopedContext a = doc->CloneContext();
    const ScopedContext b = doc->CloneContext();
    ASSERT_TRUE(a);
    ASSERT_TRUE(b);
    EXPECT_NE(a.get(), b.get());
    // A clone must also differ from the context the document itself works with, not just from
    // other clones.
    EXPECT_NE(a.get(), doc->GetContext());
    // Moved, the context has one owner: the guard it went to drops it, the other holds nothing.
    fz_context* held = a.get();
    ScopedContext moved = std::move(a);
    EXPECT_EQ(moved.get(), held);
    EXPECT_FALSE(a); // NOLINT(bugprone-use-after-move): a moved-from guard is empty
    // Assigning an empty guard over a full one gives up the context it held, so the guard tests
    // false afterwards.
    moved = ScopedContext(nullptr);
    EXPECT_FALSE(moved);
}

TEST(Document, OpeningASecondFileReplacesEverything) {
    Document doc;
    ASSERT_TRUE(doc.Open(FixturePath("links.pdf")));
    // Held until the end of the test on purpose: while the old page lives, its address cannot be
    // given to a new one, so comparing pointers after the second Open is reliable.
    const std::shared_ptr<Page> oldPage = doc.GetPage(0);
    const std::vector<TextChar> oldText = doc.GetPageText(0);
    ASSERT_FALSE(oldText.empty());
    // Page 0 of the first file must have text and links, or finding other text and no links after
    // the second Open would say nothing about emptied caches.
    ASSERT_EQ(doc.GetPageLinks(0).size(), 2u);

    ASSERT_TRUE(doc.Open(FixturePath("sizes.pdf")));
    EXPECT_EQ(doc.GetTitle(), u"sizes");
    EXPECT_EQ(doc.GetPath(), FixturePath("sizes.pdf"));
    EXPECT_EQ(doc.GetPageCount(), 5);
    ASSERT_EQ(doc.GetPageSizes().size(), 5u);
    EXPECT_FLOAT_EQ(doc.GetPageSizes()[1].width, 792.0f);
    EXPECT_NE(doc.GetPage(0).get(), oldPage.get());
    // The caches were emptied: page 0 now reads "Letter" and has no links.
    std::u16string text;
    for (const TextChar& c : doc.GetPageText(0))
        text += c.ch;
    EXPECT_EQ(text, u"Letter");
    EXPECT_TRUE(doc.GetPageLinks(0).empty());

    // A failed open leaves nothing of the previous file behind.
    EXPECT_FALSE(doc.Open(u"/nonexistent/file.pdf"));
    EXPECT_TRUE(doc.GetTitle().empty());
    EXPECT_EQ(doc.GetPageCount(), 0);
    EXPECT_TRUE(doc.GetPageText(0).empty());
}

TEST(Document, APageStillHeldAfterItsDocumentIsGoneKeepsRendering) {
    // A render job may release its Document before its Page; the page's MuPDF objects (and the
    // document and base context they belong to) must stay valid until the page goes.
    auto doc = OpenFixture("text.pdf");
    ASSERT_TRUE(doc);
    // Declared before the cloned context, so at the end of the scope the context would go first
    // and the page after it. The explicit reset at the end lets the page go while that context is
    // still alive.
    std::shared_ptr<Page> page = doc->GetPage(0);
    const ScopedContext scoped = doc->CloneContext();
    fz_context* own = scoped.get();
    ASSERT_TRUE(own);
    const RenderedTile before = page->RenderTile(own, 0, 0, 1.0f, ReadingMode::Original);
    doc.reset();
    // Another tile than before, (0, 1) instead of (0, 0), so the pixels drawn while the document
    // was alive cannot stand in for this one.
    const RenderedTile after = page->RenderTile(own, 0, 1, 1.0f, ReadingMode::Original);
    EXPECT_FALSE(before.pixels.empty());
    EXPECT_FALSE(after.pixels.empty());
    EXPECT_EQ(page->ExtractLinks(own).size(), 0u); // loads the page after the document went
    page.reset();
}

namespace {

// Writes the tree parent first, then its children one level deeper, as depth|page|title|uri lines.
// One string comparison then checks nesting, order and targets together: a grandchild of a top
// entry starts with "2|".
std::string Flatten(const std::vector<OutlineItem>& items, int depth = 0) {
    std::string out;
    for (const OutlineItem& item : items) {
        out += std::to_string(depth) + "|" + std::to_string(item.page) + "|" + ToUtf8(item.title) +
               "|" + ToUtf8(item.uri) + "\n";
        out += Flatten(item.children, depth + 1);
    }
    return out;
}

} // namespace

TEST(Document, OutlineTreeWithAWebEntry) {
    auto doc = OpenFixture("links.pdf");
    ASSERT_TRUE(doc);
    const LogCapture mark;
    const std::vector<OutlineItem> outline = doc->LoadOutline();
    // The page field counts from 0 while the uri counts from 1, so Introduction has page 0 and
    // #page=1. An entry that leads to the web has page -1 and its address as uri.
    EXPECT_EQ(Flatten(outline), "0|0|Introduction|#page=1&zoom=100,0,0\n"
                                "1|1|Background|#page=2&zoom=100,0,0\n"
                                "2|2|History|#page=3&zoom=100,0,0\n"
                                "1|3|Scope|#page=4&zoom=100,0,0\n"
                                "0|-1|Project web site|https://example.org/quillmere\n"
                                "0|5|Appendix|#page=6&zoom=100,0,0\n");
    // Three entries at the top: Introduction, the web site and Appendix. Background and Scope are
    // the two children of the first; History is counted under Background, not here.
    ASSERT_EQ(outline.size(), 3u);
    EXPECT_EQ(outline[0].children.size(), 2u);
    EXPECT_EQ(mark.Count("Failed to load PDF outline"), 0);
}

TEST(Document, NoOutlineGivesAnEmptyTreeAndNoWarning) {
    auto doc = OpenFixture("text.pdf");
    ASSERT_TRUE(doc);
    // Started after the file is open, so it covers the loading of the outline alone: having none
    // is a normal result and must not be logged as a failure.
    const LogCapture mark;
    EXPECT_TRUE(doc->LoadOutline().empty());
    EXPECT_EQ(mark.Count("Failed to load PDF outline"), 0);
}

// Why a file did not open, told apart before and after MuPDF is asked; nothing that could block
// (a FIFO) is ever opened.
TEST(DocumentOpen, EachFailureHasItsReason) {
    TempDir dir;
    // Returns a string by value, so the c_str() taken from it for mkfifo is good until the end of
    // that statement and must not be kept longer.
    const auto at = [&](const char* name) { return (dir.path() / name).string(); };
    WriteFile(at("notes.txt"), "just some text, not a PDF at all\n");
    // Has the %PDF header that notes.txt lacks, which is what separates Damaged from NotPdf in the
    // table below.
    WriteFile(at("broken.pdf"), "%PDF-1.7\n1 0 obj << /Type /Catalog garbage garbage\n");
    std::filesystem::create_directory(at("folder.pdf"));
    // Opening a FIFO for reading waits for a writer, and there is none here: if Open tried it, the
    // test would hang instead of failing.
    ASSERT_EQ(mkfifo(at("pipe.pdf").c_str(), 0600), 0);
    ASSERT_TRUE(WriteEncryptedCopy("links.pdf", at("locked.pdf"), "secret"));
    const struct {
        const char* name;
        OpenFailure failure;
    } cases[] = {
        {"missing.pdf", OpenFailure::NotFound}, {"folder.pdf", OpenFailure::NotAFile},
        {"pipe.pdf", OpenFailure::NotAFile},    {"notes.txt", OpenFailure::NotPdf},
        {"broken.pdf", OpenFailure::Damaged},   {"locked.pdf", OpenFailure::NeedsPassword},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Document doc;
        EXPECT_FALSE(doc.Open(FromUtf8(at(c.name))));
        EXPECT_EQ(doc.LastFailure(), c.failure);
        EXPECT_EQ(doc.GetPageCount(), 0);
        // Each reason in the table needs a text that can be shown to the user.
        EXPECT_FALSE(OpenFailureText(c.failure).empty());
    }
}

namespace {

// The log lines written since `since`.
std::vector<std::string> LogLinesSince(std::uint32_t since) {
    std::vector<std::string> lines;
    for (std::uint32_t s = since; s != LogRingSequence(); ++s)
        lines.emplace_back(LogRingSlots()[s & (kLogRingSize - 1)].text);
    return lines;
}

bool HasLine(const std::vector<std::string>& lines, const std::string& part) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

} // namespace

TEST(DocumentOpen, MuPdfsOwnWordsAboutADamagedFileReachTheLogWithItsName) {
    TempDir dir;
    const std::string broken = (dir.path() / "damaged-xref.pdf").string();
    // A real document whose cross-reference table is cut off: MuPDF repairs it, and says so.
    std::string bytes = ReadFile(FixturePath("links.pdf"));
    ASSERT_FALSE(bytes.empty());
    const std::size_t xref = bytes.rfind("xref");
    // With npos the sum in the next statement would wrap round to 5 and leave a five-byte file, so
    // the test has to stop here.
    ASSERT_NE(xref, std::string::npos);
    bytes.resize(xref + 6);
    WriteFile(broken, bytes);
    const std::uint32_t mark = LogRingSequence();
    {
        // The block ends the document's life before the log is read, so what is written up to and
        // during its destruction is included.
        Document doc;
        ASSERT_TRUE(doc.Open(FromUtf8(broken)));
        EXPECT_GT(doc.GetPageCount(), 0);
    }
    const std::vector<std::string> lines = LogLinesSince(mark);
    // The message carries the file name without its directory.
    EXPECT_TRUE(HasLine(lines, "[WARN ] MuPDF warning (damaged-xref.pdf): ")) << lines.size();
    EXPECT_TRUE(HasLine(lines, "repair")) << "the repair is told";
}

TEST(MuPdfMessages, RepeatsAreCollapsedIntoACount) {
    MuPdfMessages messages;
    messages.SetFileName("manual.pdf");
    const std::uint32_t mark = LogRingSequence();
    // The first of the 58 is logged in full and the other 57 are counted, hence "repeated 57
    // times". The count has to come before the first line of the different message that follows.
    for (int i = 0; i < 58; ++i)
        messages.Warning("unknown colorspace");
    messages.Error("cannot load object");
    messages.Error("cannot load object");
    // No different message follows the second run, so Flush is what closes it before the log is
    // read; its single repeat is told as "1 time".
    messages.Flush();
    const std::vector<std::string> lines = LogLinesSince(mark);
    const std::vector<std::string> expected = {
        "[WARN ] MuPDF warning (manual.pdf): unknown colorspace\n",
        "[WARN ] MuPDF warning (manual.pdf): ... repeated 57 times\n",
        "[ERROR] MuPDF error (manual.pdf): cannot load object\n",
        "[ERROR] MuPDF error (manual.pdf): ... repeated 1 time\n",
    };
    // The whole list is compared, so an extra line or another order fails as well.
    EXPECT_EQ(lines, expected);
}

TEST(DocumentOpen, AnEncryptedDocumentOpensWithItsPasswordOnly) {
    TempDir dir;
    const std::string locked = (dir.path() / "locked.pdf").string();
    ASSERT_TRUE(WriteEncryptedCopy("links.pdf", locked, "secret"));
    Document doc;
    ASSERT_FALSE(doc.Open(FromUtf8(locked)));
    ASSERT_EQ(doc.LastFailure(), OpenFailure::NeedsPassword);
    // Authenticate is called on the same object without a second Open. A wrong password leaves the
    // reason at NeedsPassword and the document without pages, so another try is possible.
    EXPECT_FALSE(doc.Authenticate(u"wrong"));
    EXPECT_EQ(doc.LastFailure(), OpenFailure::NeedsPassword);
    EXPECT_EQ(doc.GetPageCount(), 0);
    ASSERT_TRUE(doc.Authenticate(u"secret"));
    EXPECT_EQ(doc.LastFailure(), OpenFailure::None);
    EXPECT_EQ(doc.GetPageCount(), 6);
    EXPECT_FALSE(doc.GetPageText(1).empty()); // the text is readable once unlocked
}
