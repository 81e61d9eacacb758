// ReadingStateStore: where a document was left, written and read back, one entry per path and
// the newest first, at most a thousand kept, a changed file still found by its path, a damaged
// file set aside for a fresh start, a file that may not be replaced left as it was, and
// clamping to a document that lost pages.
#include "window/ReadingStateStore.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <sys/stat.h>

using namespace Quillmere;
using namespace QuillmereTest;

namespace {

DocumentKey Key(const std::string& path, std::uint64_t size = 1000, std::int64_t time = 5) {
    return DocumentKey{path, size, time};
}

ReadingState State(int page, float y, ZoomMode mode, float zoom, SidebarTab tab) {
    ReadingState state;
    state.page = page;
    state.x = 3.5f;
    state.y = y;
    state.zoomMode = mode;
    state.zoom = zoom;
    state.sidebarTab = tab;
    return state;
}

nlohmann::json Documents(const std::filesystem::path& file) {
    return nlohmann::json::parse(ReadFile(file)).at("documents");
}

} // namespace

TEST(ReadingStateStore, DefaultPathFollowsXdgStateHome) {
    const std::string saved = std::getenv("XDG_STATE_HOME") ? std::getenv("XDG_STATE_HOME") : "";
    setenv("XDG_STATE_HOME", "/state", 1);
    EXPECT_EQ(ReadingStateStore::DefaultPath(), "/state/quillmere/reading_state.json");
    setenv("XDG_STATE_HOME", "not/absolute", 1); // ignored, as XDG says
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "/tmp";
    EXPECT_EQ(ReadingStateStore::DefaultPath(),
              std::filesystem::path(home) / ".local/state/quillmere/reading_state.json");
    setenv("XDG_STATE_HOME", saved.c_str(), 1);
}

TEST(ReadingStateStore, RoundTripOneEntryPerPathNewestFirst) {
    TempDir dir;
    const std::filesystem::path file = dir.path() / "state" / "reading_state.json";
    ReadingStateStore store(file);
    EXPECT_FALSE(store.Find(Key("/books/a.pdf")));
    EXPECT_TRUE(store.TakeProblem().empty()); // a missing file is no problem

    const ReadingState a = State(41, -12.25f, ZoomMode::Fixed, 1.75f, SidebarTab::Outline);
    const ReadingState b = State(2, 300.0f, ZoomMode::FitPage, 0.5f, SidebarTab::Bookmarks);
    ASSERT_TRUE(store.Remember(Key("/books/a.pdf"), a));
    ASSERT_TRUE(store.Remember(Key("/books/b.pdf"), b));

    // A new store (the next start) reads what the first wrote.
    ReadingStateStore next(file);
    const auto foundA = next.Find(Key("/books/a.pdf"));
    ASSERT_TRUE(foundA);
    EXPECT_EQ(foundA->state, a);
    EXPECT_TRUE(foundA->sameFile);
    ASSERT_TRUE(next.Find(Key("/books/b.pdf")));
    EXPECT_EQ(next.Find(Key("/books/b.pdf"))->state, b);

    // Leaving a again replaces its entry and puts it first.
    const ReadingState later = State(50, 0.0f, ZoomMode::FitWidth, 1.0f, SidebarTab::Pages);
    ASSERT_TRUE(next.Remember(Key("/books/a.pdf"), later));
    const nlohmann::json documents = Documents(file);
    ASSERT_EQ(documents.size(), 2u);
    EXPECT_EQ(documents[0]["path"], "/books/a.pdf");
    EXPECT_EQ(documents[0]["zoom_mode"], "fit_width");
    EXPECT_EQ(documents[1]["path"], "/books/b.pdf");
    EXPECT_EQ(next.Find(Key("/books/a.pdf"))->state, later);
    // Replaced atomically: no temporary file stays beside it.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path()))
        files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1);
}

TEST(ReadingStateStore, ARewrittenFileIsFoundByItsPathAndNamesAreBytes) {
    TempDir dir;
    ReadingStateStore store(dir.path() / "reading_state.json");
    const ReadingState left = State(7, 10.0f, ZoomMode::FitWidth, 1.0f, SidebarTab::Pages);
    ASSERT_TRUE(store.Remember(Key("/papers/draft.pdf", 1000, 5), left));

    const auto exact = store.Find(Key("/papers/draft.pdf", 1000, 5));
    ASSERT_TRUE(exact);
    EXPECT_TRUE(exact->sameFile);
    for (const DocumentKey& changed :
         {Key("/papers/draft.pdf", 1200, 5), Key("/papers/draft.pdf", 1000, 9)}) {
        const auto found = store.Find(changed);
        ASSERT_TRUE(found);
        EXPECT_FALSE(found->sameFile);
        EXPECT_EQ(found->state, left);
    }
    EXPECT_FALSE(store.Find(Key("/papers/draft.pdf.bak")));

    // A name that is not UTF-8 is kept as its bytes and found again.
    const std::string latin1 = "/papers/r\xe9sum\xe9.pdf";
    ASSERT_TRUE(store.Remember(Key(latin1), left));
    ASSERT_TRUE(store.Find(Key(latin1)));
    EXPECT_FALSE(store.Find(Key("/papers/r\xc3\xa9sum\xc3\xa9.pdf")));
}

TEST(ReadingStateStore, KeepsTheNewestThousand) {
    TempDir dir;
    const std::filesystem::path file = dir.path() / "reading_state.json";
    nlohmann::json documents = nlohmann::json::array();
    for (int i = 0; i < 1000; ++i) // newest first: doc0 is the newest, doc999 the oldest
        documents.push_back({{"path", "/d/doc" + std::to_string(i) + ".pdf"},
                             {"size", 1000},
                             {"modified_ns", 5},
                             {"page", i}});
    WriteFile(file, nlohmann::json{{"documents", documents}}.dump());

    ReadingStateStore store(file);
    ASSERT_TRUE(store.Remember(Key("/d/new.pdf"), ReadingState{}));
    const nlohmann::json kept = Documents(file);
    ASSERT_EQ(kept.size(), ReadingStateStore::kMaxDocuments);
    EXPECT_EQ(kept[0]["path"], "/d/new.pdf");
    EXPECT_EQ(kept[999]["path"], "/d/doc998.pdf");
    EXPECT_FALSE(store.Find(Key("/d/doc999.pdf")));
    ASSERT_TRUE(store.Find(Key("/d/doc500.pdf")));
    EXPECT_EQ(store.Find(Key("/d/doc500.pdf"))->state.page, 500);
}

TEST(ReadingStateStore, ADamagedFileIsSetAsideAndTheStoreStartsAfresh) {
    const char* damaged[] = {
        "{\"documents\": [ {\"path\": \"/a.pdf\"", // cut off mid-write
        "[]",                                      // not an object
        "{\"documents\": 3}",                      // not a list
        "\x89PNG\r\n\x1a\n",                       // not JSON at all
    };
    for (const char* bytes : damaged) {
        SCOPED_TRACE(bytes);
        TempDir dir;
        const std::filesystem::path file = dir.path() / "reading_state.json";
        WriteFile(file, bytes);
        ReadingStateStore store(file);
        EXPECT_FALSE(store.Find(Key("/a.pdf")));
        const std::string problem = store.TakeProblem();
        EXPECT_NE(problem.find("damaged"), std::string::npos) << problem;
        EXPECT_NE(problem.find("reading_state.json.damaged"), std::string::npos) << problem;
        EXPECT_EQ(ReadFile(dir.path() / "reading_state.json.damaged"), bytes);
        EXPECT_FALSE(std::filesystem::exists(file));
        // The next leave writes a fresh file; the damaged one stays for whoever wants it.
        ASSERT_TRUE(
            store.Remember(Key("/a.pdf"), State(3, 0, ZoomMode::Fixed, 2, SidebarTab::Pages)));
        EXPECT_EQ(store.Find(Key("/a.pdf"))->state.page, 3);
        EXPECT_TRUE(std::filesystem::exists(dir.path() / "reading_state.json.damaged"));
    }
}

TEST(ReadingStateStore, AFileThatMayNotBeReplacedIsLeftAsItWas) {
    TempDir dir;
    const std::filesystem::path file = dir.path() / "reading_state.json";
    ReadingStateStore store(file);
    ASSERT_TRUE(store.Remember(Key("/a.pdf"), State(1, 0, ZoomMode::Fixed, 2, SidebarTab::Pages)));
    const std::string before = ReadFile(file);
    ASSERT_EQ(chmod(file.c_str(), 0444), 0);
    std::string error;
    EXPECT_FALSE(
        store.Remember(Key("/a.pdf"), State(9, 0, ZoomMode::Fixed, 2, SidebarTab::Pages), &error));
    EXPECT_NE(error.find("read-only"), std::string::npos) << error;
    EXPECT_EQ(ReadFile(file), before);
    EXPECT_EQ(store.Find(Key("/a.pdf"))->state.page, 1);
}

TEST(ReadingStateStore, KeyIsTheAbsolutePathWithSizeAndTime) {
    TempDir dir;
    const std::filesystem::path pdf = dir.path() / "doc.pdf";
    WriteFile(pdf, "12345");
    const auto key = ReadingStateStore::KeyFor(pdf);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->path, pdf.string());
    EXPECT_EQ(key->size, 5u);
    std::filesystem::last_write_time(pdf, std::filesystem::last_write_time(pdf) +
                                              std::chrono::seconds(3));
    EXPECT_NE(ReadingStateStore::KeyFor(pdf)->modifiedNs, key->modifiedNs);
    EXPECT_FALSE(ReadingStateStore::KeyFor(dir.path() / "missing.pdf"));
}

TEST(ReadingStateStore, ClampsToTheDocumentsPages) {
    struct Case {
        int page, pageCount;
        int expectPage;
        float expectY;
    } cases[] = {
        {5, 10, 5, 40.0f},                    // fits: kept with its place on the page
        {9, 10, 9, 40.0f}, {10, 10, 9, 0.0f}, // past the end: the last page, from its top
        {400, 3, 2, 0.0f}, {-2, 3, 0, 40.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        ReadingState state;
        state.page = c.page;
        state.y = 40.0f;
        const ReadingState clamped = ClampToPages(state, c.pageCount);
        EXPECT_EQ(clamped.page, c.expectPage);
        EXPECT_EQ(clamped.y, c.expectY);
    }
}

TEST(ReadingStateStore, RecentDocumentsAreTheNewestWithTheirPagesAndAGoneOneIsForgotten) {
    TempDir dir;
    const std::filesystem::path file = dir.path() / "reading_state.json";
    ReadingStateStore store(file);
    EXPECT_TRUE(store.Recent(10).empty()); // no file yet

    const std::string latin1 = "/papers/r\xe9sum\xe9.pdf";
    for (int i = 0; i < 12; ++i) {
        ReadingState state;
        state.page = i;
        state.currentPage = i;
        state.pageCount = 100 + i;
        ASSERT_TRUE(store.Remember(Key("/d/doc" + std::to_string(i) + ".pdf"), state));
    }
    ReadingState latinState;
    latinState.page = 3;
    ASSERT_TRUE(store.Remember(Key(latin1), latinState)); // newest; pages not known
    ASSERT_TRUE(store.Remember(Key("/d/doc11.pdf", 2000, 9), [] {
        ReadingState again; // read again after it was rewritten: one entry, newest
        again.page = 39;    // the corner is in the gap above page 41, which the status bar shows
        again.currentPage = 40;
        again.pageCount = 120;
        return again;
    }()));

    const std::vector<RecentDocument> recent = ReadingStateStore(file).Recent(10);
    ASSERT_EQ(recent.size(), 10u);
    EXPECT_EQ(recent[0].path, "/d/doc11.pdf");
    EXPECT_EQ(recent[0].page, 40);
    EXPECT_EQ(recent[0].pageCount, 120);
    EXPECT_EQ(recent[1].path.string(), latin1); // a name kept as bytes comes back as bytes
    EXPECT_EQ(recent[1].pageCount, 0);
    EXPECT_EQ(recent[2].path, "/d/doc10.pdf");
    EXPECT_EQ(recent[2].page, 10);
    EXPECT_EQ(recent[2].pageCount, 110);
    EXPECT_EQ(recent[9].path, "/d/doc3.pdf");

    // A file that is gone is forgotten wherever it is in the list; the others keep their order.
    ASSERT_TRUE(store.Forget(latin1));
    ASSERT_TRUE(store.Forget("/d/doc10.pdf"));
    EXPECT_TRUE(store.Forget("/d/never-read.pdf")); // nothing to forget is no failure
    const std::vector<RecentDocument> after = store.Recent(3);
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[0].path, "/d/doc11.pdf");
    EXPECT_EQ(after[1].path, "/d/doc9.pdf");
    EXPECT_EQ(after[2].path, "/d/doc8.pdf");
    EXPECT_FALSE(store.Find(Key(latin1)));
    EXPECT_EQ(Documents(file).size(), 11u); // thirteen read, two forgotten
}

TEST(ReadingStateStore, AFileThatCannotBeReadListsNothingAndForgettingLeavesItAlone) {
    TempDir dir;
    const std::filesystem::path file = dir.path() / "reading_state.json";
    std::filesystem::create_directories(file); // not a plain file: cannot be read
    ReadingStateStore store(file);
    EXPECT_TRUE(store.Recent(10).empty());
    EXPECT_NE(store.TakeProblem().find("not a plain file"), std::string::npos);
    std::string error;
    EXPECT_FALSE(store.Forget("/d/a.pdf", &error));
    EXPECT_NE(error.find("not a plain file"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_directory(file)); // left as it was
}
