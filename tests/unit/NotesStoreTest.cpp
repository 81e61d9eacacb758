// NotesStore and note ids: the sidecar's exact bytes, round trips, the older array form, reading
// defaults and type errors, saves interrupted at every step, unreadable sidecars kept aside, and
// ids that stay unique within one millisecond.
#include "notes/NotesStore.h"
#include "notes/NoteIds.h"

#include "base/Logger.h"
#include "base/StringConv.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace Quillmere;
using namespace QuillmereTest;
namespace fs = std::filesystem;

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The PDF path of a document in `dir` (the PDF itself need not exist) and its sidecar.
struct Doc {
    // The sidecar name is built by hand here, not through NotesStore::SidecarPath, so file checks
    // don't lean on the code under test. The suffix follows the extension: "atlas.pdf" gives
    // "atlas.pdf.quillmere_notes.json" in the same directory.
    explicit Doc(const fs::path& dir, const std::string& name = "atlas.pdf")
        : pdf(dir / name), sidecar(dir / (name + ".quillmere_notes.json")) {}
    // The store takes UTF-16 paths while the tests work with fs::path. The narrow string is read
    // as UTF-8, which is how the non-ASCII directory and file names further down reach the store
    // unchanged.
    std::u16string Path() const { return FromUtf8(pdf.string()); }
    fs::path pdf;
    fs::path sidecar;
};

// Puts a carriage return before each line feed. The input must have bare line feeds, as kExample
// does: text that already had "\r\n" would come out as "\r\r\n".
std::string Crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// directory_iterator gives entries in no set order, so the names are sorted before they are
// compared with an expected list. Nothing is filtered out, which lets a forgotten temporary file
// show up in the result.
std::vector<std::string> DirectoryNames(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A createdAt of 0 stands for "same as the id": MakeTestNote(905, ...) is created at 905, while id
// 1001 with 77 keeps 77. A note with a nonzero id and a creation time of 0 can't be made this way,
// so tests that need one write Note{...} directly.
Note MakeTestNote(std::uint64_t id, int page, std::u16string text,
                  Color color = noteColorPalette[0], std::uint64_t createdAt = 0) {
    return Note{id, page, std::move(text), color, createdAt ? createdAt : id};
}

// The members stand in alphabetical order and there is no line break after the last brace; the
// byte comparison depends on both. 0.15000000596046448 is the float 0.15f widened to a double,
// which is why the tests can expect exactly 0.15f back.
const char kExample[] = R"({
  "bookmarks": [
    {
      "createdAt": 812,
      "label": "Page 3",
      "page": 2
    }
  ],
  "notes": [
    {
      "color": [
        1.0,
        1.0,
        1.0,
        0.15000000596046448
      ],
      "createdAt": 905,
      "id": 905,
      "page": 0,
      "text": "Note on page 1"
    }
  ]
})";

} // namespace

TEST(NotesStore, SidecarPathAppendsToTheWholePath) {
    // The suffix is appended and replaces nothing: the extension and its case stay, backslashes
    // are not turned round, and a name without an extension works the same way.
    EXPECT_EQ(NotesStore::SidecarPath(u"/books/atlas.pdf"),
              u"/books/atlas.pdf.quillmere_notes.json");
    EXPECT_EQ(NotesStore::SidecarPath(u"C:\\Books\\atlas.PDF"),
              u"C:\\Books\\atlas.PDF.quillmere_notes.json");
    EXPECT_EQ(NotesStore::SidecarPath(u"noext"), u"noext.quillmere_notes.json");
}

TEST(NotesStore, SaveWritesTheDocumentedExampleByteForByte) {
    TempDir dir;
    const Doc doc(dir.path());
    NotesStore store;
    // The capture has to exist before the save, because the line it looks for is written during
    // Save.
    const LogCapture log;
    ASSERT_TRUE(store.Save(
        doc.Path(), {MakeTestNote(905, 0, u"Note on page 1", Color{1.0f, 1.0f, 1.0f, 0.15f})},
        {Bookmark{2, u"Page 3", 812}}));
    // Comparing whole files pins down the CRLF line ends, the indent, the member order, the
    // printed form of the floats and the missing final line break together. A change to any of
    // these in the writer shows up here.
    EXPECT_EQ(ReadFile(doc.sidecar), Crlf(kExample));
    EXPECT_TRUE(
        log.HasLine("[INFO ] Saved 1 notes and 1 bookmarks to " + doc.sidecar.string() + "\n"))
        << testing::PrintToString(log.Lines());
    // The sidecar must be the directory's sole entry, so the temporary file used for the
    // replacement is gone after a successful save. The PDF was never created and is not in the
    // list.
    EXPECT_EQ(DirectoryNames(dir.path()),
              std::vector<std::string>{doc.sidecar.filename().string()});

    // Nothing to save gives two empty arrays printed as [].
    ASSERT_TRUE(store.Save(doc.Path(), {}, {}));
    EXPECT_EQ(ReadFile(doc.sidecar), "{\r\n  \"bookmarks\": [],\r\n  \"notes\": []\r\n}");
}

TEST(NotesStore, ReadsTheExampleWithEitherLineEnd) {
    // The writer uses CRLF, but a sidecar edited or copied by another tool may have bare line
    // feeds. JSON treats both as white space, so the two forms must give the same lists.
    for (const std::string& bytes : {std::string(kExample), Crlf(kExample)}) {
        NotesAndBookmarks read;
        std::string error;
        ASSERT_TRUE(NotesStore::Parse(bytes, read, error)) << error;
        ASSERT_EQ(read.notes.size(), 1u);
        EXPECT_EQ(read.notes[0],
                  MakeTestNote(905, 0, u"Note on page 1", Color{1.0f, 1.0f, 1.0f, 0.15f}));
        ASSERT_EQ(read.bookmarks.size(), 1u);
        EXPECT_EQ(read.bookmarks[0], (Bookmark{2, u"Page 3", 812}));
    }
}

TEST(NotesStore, NonAsciiTextAndLineBreaksRoundTripUnderANonAsciiPath) {
    TempDir dir;
    // The folder has to be made first: a save does not create missing folders, it fails.
    fs::create_directory(dir.path() / "Bücher 文書");
    const Doc doc(dir.path() / "Bücher 文書", "Ætlas – ūnïcode.pdf");
    // The third note holds the largest id, creation time and page their types allow. UINT64_MAX
    // has no exact double, so it would come back changed if the number went through floating point
    // on the way out or in. The second note has empty text and a creation time that differs from
    // its id.
    const std::vector<Note> notes = {
        MakeTestNote(1000, 3, u"Zeile 1\nÜber – 文書 😀\r\n\"quoted\" \\ tab\tend",
                     noteColorPalette[2]),
        MakeTestNote(1001, 0, u"", noteColorPalette[3], 77),
        MakeTestNote(UINT64_MAX, INT32_MAX, u"x", Color{0.1f, 0.2f, 0.3f, 0.4f}, UINT64_MAX)};
    // Page -1 is written and read back as it is: the store does not check pages against a
    // document, it keeps what it is given.
    const std::vector<Bookmark> bookmarks = {{0, u"Kapitel Ü 😀", 5}, {-1, u"", 0}};
    NotesStore store;
    ASSERT_TRUE(store.Save(doc.Path(), notes, bookmarks));
    const std::string bytes = ReadFile(doc.sidecar);
    EXPECT_NE(bytes.find("Zeile 1\\nÜber – 文書 😀\\r\\n\\\"quoted\\\" \\\\ tab\\tend"),
              std::string::npos)
        << bytes;
    EXPECT_NE(bytes.find("\"id\": 18446744073709551615"), std::string::npos);

    const LogCapture log;
    // A second store does the loading, so the lists can come from nowhere but the file.
    const NotesAndBookmarks read = NotesStore().Load(doc.Path());
    EXPECT_EQ(read.notes, notes);
    EXPECT_EQ(read.bookmarks, bookmarks);
    EXPECT_TRUE(
        log.HasLine("[INFO ] Loaded 3 notes and 2 bookmarks from " + doc.sidecar.string() + "\n"))
        << testing::PrintToString(log.Lines());
}

TEST(NotesStore, EmptyPathAndMissingSidecar) {
    TempDir dir;
    const Doc doc(dir.path());
    NotesStore store;
    const LogCapture log;
    EXPECT_FALSE(store.Save(u"", {MakeTestNote(1, 0, u"a")}, {}));
    // An empty document path plus the suffix would be a bare file name in the current working
    // directory. Save has to refuse before it gets that far.
    EXPECT_FALSE(fs::exists(".quillmere_notes.json"));
    EXPECT_TRUE(store.Load(u"").notes.empty());
    const NotesAndBookmarks read = store.Load(doc.Path());
    EXPECT_TRUE(read.notes.empty());
    EXPECT_TRUE(read.bookmarks.empty());
    // A document without a sidecar is the ordinary case for a PDF nobody has annotated, so loading
    // it logs nothing. The refused save with an empty path is silent too.
    EXPECT_TRUE(log.Lines().empty()) << testing::PrintToString(log.Lines());
    EXPECT_TRUE(DirectoryNames(dir.path()).empty());
}

TEST(NotesStore, OlderArrayFormLoadsNotesAndTheNextSaveWritesTheObjectForm) {
    TempDir dir;
    const Doc doc(dir.path());
    // In the older form the notes array is the whole file and there is no place for bookmarks. The
    // second note has neither a colour nor a creation time, so it also shows the defaults in use.
    WriteFile(doc.sidecar, R"([{"id": 7, "page": 4, "text": "old", "createdAt": 6},
                               {"id": 8, "page": 5, "text": "older"}])");
    NotesStore store;
    const NotesAndBookmarks read = store.Load(doc.Path());
    ASSERT_EQ(read.notes.size(), 2u);
    EXPECT_EQ(read.notes[0], (Note{7, 4, u"old", noteColorPalette[0], 6}));
    EXPECT_EQ(read.notes[1], (Note{8, 5, u"older", noteColorPalette[0], 0}));
    EXPECT_TRUE(read.bookmarks.empty());
    ASSERT_TRUE(store.Save(doc.Path(), read.notes, read.bookmarks));
    EXPECT_EQ(ReadFile(doc.sidecar), NotesStore::Serialize(read.notes, {}));
    // rfind with position 0 can match nowhere but at the start, so this is a prefix test: the
    // result is 0 if the file begins with the object form and npos otherwise.
    EXPECT_EQ(ReadFile(doc.sidecar).rfind("{\r\n  \"bookmarks\": [],", 0), 0u);
}

TEST(NotesStore, ColourDefaultsAndConversions) {
    // "color" member -> colour read. Without four usable elements the note gets the colour a new
    // note gets.
    struct Case {
        // Null leaves the member out altogether, giving the element {}. Any other text is pasted
        // in as the member's JSON value.
        const char* color;
        Color want;
    };
    const Color fallback = noteColorPalette[0];
    // Three elements are too few, so the whole colour falls back and no channel is taken over. Of
    // five elements the first four are used. Booleans count as 1 and 0, and 1e300, which no float
    // can hold, is clamped to FLT_MAX instead of becoming infinity.
    for (const Case& c : {
             Case{nullptr, fallback},
             Case{"[0.5, 0.25, 0.125]", fallback},
             Case{"[]", fallback},
             Case{"\"red\"", fallback},
             Case{"{\"r\": 1}", fallback},
             Case{"[0.5, 0.25, 0.125, 0.75, 9]", Color{0.5f, 0.25f, 0.125f, 0.75f}},
             Case{"[1, 0, 1, 0.15000000596046448]", Color{1.0f, 0.0f, 1.0f, 0.15f}},
             Case{"[true, false, 1, 0]", Color{1.0f, 0.0f, 1.0f, 0.0f}},
             Case{"[1e300, -1e300, 0, 0]", Color{FLT_MAX, -FLT_MAX, 0.0f, 0.0f}},
         }) {
        const std::string element = c.color ? std::string("{\"color\": ") + c.color + "}" : "{}";
        NotesAndBookmarks read;
        std::string error;
        // The element is wrapped in the older array form, the shortest input that yields one note.
        ASSERT_TRUE(NotesStore::Parse("[" + element + "]", read, error)) << element << error;
        ASSERT_EQ(read.notes.size(), 1u);
        EXPECT_EQ(read.notes[0].color, c.want) << element;
    }
}

TEST(NotesStore, MissingMembersTakeDefaultsAndExtraMembersAreIgnored) {
    NotesAndBookmarks read;
    std::string error;
    ASSERT_TRUE(NotesStore::Parse(R"({"version": 3, "notes": [{}, {"id": 4, "extra": [1]}],
                                      "bookmarks": [{}, {"page": 9, "x": null}]})",
                                  read, error))
        << error;
    ASSERT_EQ(read.notes.size(), 2u);
    // Parse gives a note without an id the id 0 and leaves it there. Making repeated ids distinct
    // is seen in Load, in the last test below.
    EXPECT_EQ(read.notes[0], (Note{0, 0, u"", noteColorPalette[0], 0}));
    EXPECT_EQ(read.notes[1], (Note{4, 0, u"", noteColorPalette[0], 0}));
    EXPECT_EQ(read.bookmarks, (std::vector<Bookmark>{{0, u"", 0}, {9, u"", 0}}));

    // An object with neither list, or with empty lists, reads as nothing and is not a failure.
    for (const char* empty : {"{}", R"({"notes": [], "bookmarks": []})"}) {
        NotesAndBookmarks none;
        EXPECT_TRUE(NotesStore::Parse(empty, none, error)) << empty;
        EXPECT_TRUE(none.notes.empty() && none.bookmarks.empty());
    }
}

TEST(NotesStore, NumbersOutOfRangeSaturateInsteadOfOverflowing) {
    NotesAndBookmarks read;
    std::string error;
    // Fractions are cut off, not rounded: 12.9 reads as 12, and 2147483647.9 as INT32_MAX. Values
    // outside the type stop at its nearest end: -5.5 and -1 are below an unsigned 0, and 1e30 is
    // far above UINT64_MAX (about 1.8e19). Converting such doubles with a plain cast would be
    // undefined behaviour in C++.
    ASSERT_TRUE(NotesStore::Parse(R"([{"id": -5.5, "page": 1e300, "createdAt": 1e30},
                                      {"id": 12.9, "page": -1e300, "createdAt": -1},
                                      {"page": 2147483647.9}])",
                                  read, error))
        << error;
    ASSERT_EQ(read.notes.size(), 3u);
    EXPECT_EQ(read.notes[0].id, 0u);
    EXPECT_EQ(read.notes[0].page, INT32_MAX);
    EXPECT_EQ(read.notes[0].createdAt, UINT64_MAX);
    EXPECT_EQ(read.notes[1].id, 12u);
    EXPECT_EQ(read.notes[1].page, INT32_MIN);
    EXPECT_EQ(read.notes[2].page, INT32_MAX);
}

TEST(NotesStore, IntegerPagesBeyondAPageIndexSaturateInsteadOfWrapping) {
    // Read modulo 2^32, 4294967298 would come back as page 2, a page of the document; beyond
    // the range it stays beyond it, so the reader lists it as unknown.
    struct Case {
        const char* page;
        std::int32_t read;
    };
    // The cases sit on both sides of each limit: 2147483647 is the last page that fits and
    // 2147483648 the first that doesn't, with -2147483649 just under the lower end.
    // 18446744073709551615 cut to 32 bits would read as -1. Small negative pages such as -7 are in
    // range and stay as they are.
    for (const Case c : {Case{"99999999999", INT32_MAX}, Case{"4294967298", INT32_MAX},
                         Case{"2147483648", INT32_MAX}, Case{"18446744073709551615", INT32_MAX},
                         Case{"-99999999999", INT32_MIN}, Case{"-2147483649", INT32_MIN},
                         Case{"2147483647", INT32_MAX}, Case{"-7", -7}, Case{"5", 5}}) {
        NotesAndBookmarks read;
        std::string error;
        // The same number goes into a note and a bookmark, so that the two readers can't drift
        // apart in how they treat the range.
        const std::string json = std::string(R"({"notes": [{"id": 1, "page": )") + c.page +
                                 R"(}], "bookmarks": [{"page": )" + c.page + "}]}";
        ASSERT_TRUE(NotesStore::Parse(json, read, error)) << c.page << ": " << error;
        ASSERT_EQ(read.notes.size(), 1u);
        ASSERT_EQ(read.bookmarks.size(), 1u);
        EXPECT_EQ(read.notes[0].page, c.read) << c.page;
        EXPECT_EQ(read.bookmarks[0].page, c.read) << c.page;
    }
}

TEST(NotesStore, NotesAsAnObjectStillLoadsTheBookmarks) {
    TempDir dir;
    const Doc doc(dir.path());
    const std::string bytes =
        R"({"notes": {"id": 1, "text": "inside an object"}, "bookmarks": [{"page": 3, "label": "B"}]})";
    WriteFile(doc.sidecar, bytes);
    NotesStore store;
    const LogCapture log;
    const NotesAndBookmarks read = store.Load(doc.Path());
    EXPECT_TRUE(read.notes.empty());
    // A "notes" member of the wrong kind doesn't stop the bookmarks from being read. This differs
    // from a bad element inside the notes array, which ends reading for both lists, as the next
    // test shows.
    EXPECT_EQ(read.bookmarks, (std::vector<Bookmark>{{3, u"B", 0}}));
    EXPECT_TRUE(
        log.HasLine("[WARN ] Failed to load notes/bookmarks: \"notes\" must be an array, but "
                    "is object\n"))
        << testing::PrintToString(log.Lines());
    // The notes it held could not be read: the file is kept aside, not overwritten later.
    EXPECT_FALSE(fs::exists(doc.sidecar));
    EXPECT_EQ(ReadFile(doc.sidecar.string() + ".unreadable"), bytes);
}

TEST(NotesStore, AWrongTypePartWayKeepsWhatWasReadBeforeIt) {
    // The third note (or second bookmark) is bad; what comes before it is kept and the warning
    // carries the reason.
    struct Case {
        const char* badNote;     // third element of "notes", or null
        const char* badBookmark; // second element of "bookmarks", or null
        std::size_t notes;
        std::size_t bookmarks;
        const char* reason;
    };
    // Element numbers in the messages count from 0, so "notes element 2" is the third note. A bad
    // note leaves 2 notes and 0 bookmarks; a bad bookmark leaves all 3 notes and the 1 bookmark
    // before it.
    for (const Case& c : {
             Case{"5", nullptr, 2, 0, "notes element 2 must be an object, but is number"},
             Case{R"({"id": "x"})", nullptr, 2, 0,
                  "[json.exception.type_error.302] type must be number, but is string"},
             Case{R"({"page": null})", nullptr, 2, 0,
                  "[json.exception.type_error.302] type must be number, but is null"},
             Case{R"({"text": 5})", nullptr, 2, 0,
                  "[json.exception.type_error.302] type must be string, but is number"},
             Case{R"({"color": [1, 1, "x", 1]})", nullptr, 2, 0,
                  "[json.exception.type_error.302] type must be number, but is string"},
             Case{R"({"createdAt": [1]})", nullptr, 2, 0,
                  "[json.exception.type_error.302] type must be number, but is array"},
             Case{nullptr, R"({"label": 7})", 3, 1,
                  "[json.exception.type_error.302] type must be string, but is number"},
             Case{nullptr, "[]", 3, 1, "bookmarks element 1 must be an object, but is array"},
         }) {
        TempDir dir;
        const Doc doc(dir.path());
        const std::string notes = std::string(R"([{"id": 1, "text": "one"}, {"id": 2}, )") +
                                  (c.badNote ? c.badNote : R"({"id": 3})") + "]";
        const std::string bookmarks = std::string(R"([{"page": 1}, )") +
                                      (c.badBookmark ? c.badBookmark : R"({"page": 2})") + "]";
        // Bookmarks come first in the text, yet a bad note leaves none of them read. The notes are
        // therefore read first whatever order the file has, and changing that order in the reader
        // would change the expected counts.
        WriteFile(doc.sidecar, "{\"bookmarks\": " + bookmarks + ", \"notes\": " + notes + "}");
        NotesStore store;
        const LogCapture log;
        const NotesAndBookmarks read = store.Load(doc.Path());
        // This has to be an ASSERT: the checks below index into the list and would run past its
        // end if it were shorter.
        ASSERT_EQ(read.notes.size(), c.notes) << c.reason;
        EXPECT_EQ(read.bookmarks.size(), c.bookmarks) << c.reason;
        if (c.notes >= 2) {
            EXPECT_EQ(read.notes[0], (Note{1, 0, u"one", noteColorPalette[0], 0}));
            EXPECT_EQ(read.notes[1].id, 2u);
        }
        EXPECT_TRUE(
            log.HasLine(std::string("[WARN ] Failed to load notes/bookmarks: ") + c.reason + "\n"))
            << testing::PrintToString(log.Lines());
        // A load that stopped part way must not also report success; the warning stands in place
        // of the "Loaded" line.
        EXPECT_FALSE(log.HasPrefix("[INFO ] Loaded"));
    }
}

TEST(NotesStore, AMalformedSidecarIsMovedAsideBeforeTheFirstSaveAndNothingIsLost) {
    TempDir dir;
    const Doc doc(dir.path());
    // The text ends after a comma, so it isn't valid JSON as a whole. Even the complete bookmark
    // and note in it are not recovered, unlike a file that parses but has a wrong type inside.
    const std::string broken =
        R"({"bookmarks": [{"page": 1}], "notes": [{"id": 1, "text": "kept"},)";
    WriteFile(doc.sidecar, broken);
    NotesStore store;
    const LogCapture log;
    const NotesAndBookmarks read = store.Load(doc.Path());
    EXPECT_TRUE(read.notes.empty() && read.bookmarks.empty());
    EXPECT_TRUE(log.HasPrefix("[WARN ] Failed to load notes/bookmarks: "
                              "[json.exception.parse_error.101] parse error"))
        << testing::PrintToString(log.Lines());
    const std::string aside = doc.sidecar.string() + ".unreadable";
    EXPECT_TRUE(log.HasLine("[WARN ] Kept the unreadable notes file as " + aside + "\n"));
    // The move happens during Load, before any save. That leaves the sidecar's name free, so a
    // later save has nothing old to replace.
    EXPECT_FALSE(fs::exists(doc.sidecar));
    EXPECT_EQ(ReadFile(aside), broken);

    // The next change saves the new list beside the kept file.
    ASSERT_TRUE(store.Save(doc.Path(), {MakeTestNote(50, 1, u"new")}, {}));
    EXPECT_EQ(ReadFile(aside), broken);
    EXPECT_EQ(store.Load(doc.Path()).notes, std::vector<Note>{MakeTestNote(50, 1, u"new")});
}

TEST(NotesStore, APartlyReadSidecarIsKeptUnderTheFirstFreeNameAndThePartReadIsSaved) {
    TempDir dir;
    const Doc doc(dir.path());
    const std::string bad = R"({"bookmarks": [{"page": 8, "label": "lost until restored"}],
        "notes": [{"id": 1, "text": "first"}, {"id": 2, "text": "second"}, 5]})";
    const std::string aside = doc.sidecar.string() + ".unreadable";
    // With ".unreadable" and ".unreadable.1" taken, the next free name is ".unreadable.2". Files
    // kept earlier must not be overwritten, since they may hold the last copy of somebody's notes.
    WriteFile(aside, "earlier");
    WriteFile(aside + ".1", "earlier still");
    WriteFile(doc.sidecar, bad);
    NotesStore store;
    const LogCapture log;
    const NotesAndBookmarks read = store.Load(doc.Path());
    ASSERT_EQ(read.notes.size(), 2u);
    EXPECT_TRUE(log.HasLine("[WARN ] Kept the unreadable notes file as " + aside + ".2\n"))
        << testing::PrintToString(log.Lines());
    EXPECT_EQ(ReadFile(aside + ".2"), bad);
    EXPECT_EQ(ReadFile(aside), "earlier");
    EXPECT_EQ(ReadFile(aside + ".1"), "earlier still");

    // What was read goes back into a fresh sidecar; the kept file still has everything.
    ASSERT_TRUE(store.Save(doc.Path(), read.notes, read.bookmarks));
    const NotesAndBookmarks again = NotesStore().Load(doc.Path());
    EXPECT_EQ(again.notes, read.notes);
    EXPECT_EQ(again.notes[1].text, u"second");
    EXPECT_EQ(ReadFile(aside + ".2"), bad);
}

TEST(NotesStore, AnUnreadableSidecarThatCannotBeMovedIsNeverOverwritten) {
    TempDir dir;
    const Doc doc(dir.path());
    const std::string broken = "{\"notes\": [";
    WriteFile(doc.sidecar, broken);
    NotesStore store;
    bool refuseMove = true;
    // The hook holds refuseMove by reference, so changing the variable later is enough to let the
    // move through without setting the hook again.
    store.SetMoveAsideFaultForTesting([&] { return refuseMove; });
    const LogCapture log;
    EXPECT_TRUE(store.Load(doc.Path()).notes.empty());
    EXPECT_TRUE(log.HasPrefix("[WARN ] Could not move the unreadable notes file aside"));
    // The move failed, so the sidecar still has the only copy of the unreadable bytes. Replacing
    // it now would destroy them, and the save has to fail instead.
    EXPECT_FALSE(store.Save(doc.Path(), {MakeTestNote(1, 0, u"a")}, {}));
    EXPECT_TRUE(log.HasLine("[WARN ] Failed to save notes/bookmarks: " + doc.sidecar.string() +
                            " could not be read and is kept as it is\n"))
        << testing::PrintToString(log.Lines());
    EXPECT_EQ(ReadFile(doc.sidecar), broken);

    // Once the move succeeds, the save goes ahead and the old bytes are beside it.
    refuseMove = false;
    // No load comes between the two saves, so it is Save itself that moves the old file aside
    // here. One refused move does not block the store for good.
    ASSERT_TRUE(store.Save(doc.Path(), {MakeTestNote(1, 0, u"a")}, {}));
    EXPECT_EQ(ReadFile(doc.sidecar.string() + ".unreadable"), broken);
    EXPECT_EQ(store.Load(doc.Path()).notes.size(), 1u);
}

TEST(NotesStore, ASaveInterruptedAtAnyStepLeavesThePreviousFileIntact) {
    for (const ReplaceStep step : {ReplaceStep::Open, ReplaceStep::Write, ReplaceStep::Sync,
                                   ReplaceStep::Close, ReplaceStep::Rename}) {
        TempDir dir;
        const Doc doc(dir.path());
        NotesStore store;
        const std::vector<Note> before = {MakeTestNote(1, 0, u"before")};
        ASSERT_TRUE(store.Save(doc.Path(), before, {{0, u"Page 1", 3}}));
        const std::string previous = ReadFile(doc.sidecar);

        std::vector<ReplaceStep> asked;
        // Returning true makes the step fail. The hook also records the steps it is asked about,
        // so that the test can tell how far the save got.
        store.SetReplaceFaultForTesting([&](ReplaceStep s) {
            asked.push_back(s);
            return s == step;
        });
        const LogCapture log;
        // 200 notes of 500 characters make about 100,000 characters of text, far more than the
        // single note saved before. A half-written replacement could not be mistaken for the
        // previous file.
        std::vector<Note> after;
        for (int i = 0; i < 200; ++i)
            after.push_back(MakeTestNote(10 + i, i, std::u16string(500, u'x')));
        EXPECT_FALSE(store.Save(doc.Path(), after, {}));
        // The failed step must be the last one asked about: once a step fails, the save goes no
        // further, so a failed write or sync can't be followed by the rename that would put the
        // new file in place.
        EXPECT_EQ(asked.back(), step);
        EXPECT_EQ(ReadFile(doc.sidecar), previous) << static_cast<int>(step);
        EXPECT_EQ(DirectoryNames(dir.path()),
                  std::vector<std::string>{doc.sidecar.filename().string()})
            << "temporary file left behind at step " << static_cast<int>(step);
        EXPECT_TRUE(log.HasPrefix("[WARN ] Failed to save notes/bookmarks: "))
            << testing::PrintToString(log.Lines());
        EXPECT_FALSE(log.HasPrefix("[INFO ] Saved"));
        EXPECT_EQ(NotesStore().Load(doc.Path()).notes, before);

        // An empty function takes the fault away. The same store then saves normally, so an
        // interrupted save leaves nothing in it that blocks the next one.
        store.SetReplaceFaultForTesting({});
        ASSERT_TRUE(store.Save(doc.Path(), after, {}));
        EXPECT_EQ(NotesStore().Load(doc.Path()).notes.size(), after.size());
    }
}

TEST(NotesStore, AFailedFirstSaveCreatesNothingAndARealFailureIsLogged) {
    TempDir dir;
    const Doc doc(dir.path());
    NotesStore store;
    // Failing at Write means the open step has already been passed. The empty directory afterwards
    // shows that the temporary file is cleaned up even when there was no earlier sidecar.
    store.SetReplaceFaultForTesting([](ReplaceStep s) { return s == ReplaceStep::Write; });
    EXPECT_FALSE(store.Save(doc.Path(), {MakeTestNote(1, 0, u"a")}, {}));
    EXPECT_TRUE(DirectoryNames(dir.path()).empty());

    // A directory that does not exist: the system itself refuses.
    const Doc nowhere(dir.path() / "missing-dir");
    const LogCapture log;
    // A fresh store is used because the first one still carries the write fault, which could hide
    // the system's own refusal.
    EXPECT_FALSE(NotesStore().Save(nowhere.Path(), {MakeTestNote(1, 0, u"a")}, {}));
    EXPECT_TRUE(log.HasLine("[WARN ] Failed to save notes/bookmarks: " + nowhere.sidecar.string() +
                            " cannot be replaced: its folder does not exist\n"))
        << testing::PrintToString(log.Lines());
}

TEST(NotesStore, SaveKeepsPermissions) {
    TempDir dir;
    const Doc doc(dir.path());
    NotesStore store;
    ASSERT_TRUE(store.Save(doc.Path(), {MakeTestNote(1, 0, u"a")}, {}));
    // This is mode 0640. A save puts a new file in the old one's place, so the mode has to be
    // carried over on purpose; otherwise a notes file shared with a group, or kept private, would
    // change its access on the next save.
    fs::permissions(doc.sidecar,
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_TRUE(store.Save(doc.Path(), {MakeTestNote(2, 0, u"b")}, {}));
    EXPECT_EQ(fs::status(doc.sidecar).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// Whatever stands at the sidecar's name that is not a notes file of ours is neither read nor
// written: a link (a PDF unpacked from an archive can bring one pointing at any file of the
// user's), a FIFO (opening it would wait for ever), a link to an endless device, an oversized
// file, JSON of another kind, and a file the user made read-only. Each load returns at once
// with nothing, each save fails with a plain reason, and the thing itself is left as it was.
TEST(NotesStore, WhatIsNotANotesFileIsNeitherReadNorWritten) {
    struct Case {
        // Names the case in SCOPED_TRACE, so that a failure in the shared loop says which setup it
        // belongs to.
        const char* what;
        std::function<void(const Doc&, const fs::path& dir)> make;
        // The read-only file is the one case that expects Loaded: its notes can be read as usual
        // and only the save is refused. The others expect Untouchable.
        LoadStatus status;
        const char* reason; // the save's short reason
    };
    const Case cases[] = {
        {"a link to a file of the user's",
         [](const Doc& d, const fs::path& dir) {
             WriteFile(dir / "precious.txt", "{\"notes\": []}");
             fs::create_symlink(dir / "precious.txt", d.sidecar);
         },
         LoadStatus::Untouchable, "it is a symbolic link"},
        {"a link to an endless device",
         [](const Doc& d, const fs::path&) { fs::create_symlink("/dev/zero", d.sidecar); },
         LoadStatus::Untouchable, "it is a symbolic link"},
        {"a FIFO",
         [](const Doc& d, const fs::path&) { ASSERT_EQ(mkfifo(d.sidecar.c_str(), 0600), 0); },
         LoadStatus::Untouchable, "it is not a regular file"},
        {"an oversized file",
         [](const Doc& d, const fs::path&) {
             WriteFile(d.sidecar, std::string(kMaxReadBytes + 1, ' '));
         },
         LoadStatus::Untouchable, "it is not a notes file"},
        {"JSON that is not a notes file",
         [](const Doc& d, const fs::path&) { WriteFile(d.sidecar, "{\"name\": \"settings\"}"); },
         LoadStatus::Untouchable, "it is not a notes file"},
        {"a bare JSON value", [](const Doc& d, const fs::path&) { WriteFile(d.sidecar, "42"); },
         LoadStatus::Untouchable, "it is not a notes file"},
        {"a notes file made read-only",
         [](const Doc& d, const fs::path&) {
             WriteFile(d.sidecar, NotesStore::Serialize({MakeTestNote(7, 1, u"mine")}, {}));
             fs::permissions(d.sidecar, fs::perms::owner_read | fs::perms::group_read);
         },
         LoadStatus::Loaded, "the file is read-only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const Doc doc(dir.path());
        c.make(doc, dir.path());
        // Describes the sidecar without opening it, because opening the FIFO or reading the
        // endless device would hang the test. A link is described by its target, anything else by
        // its file type. symlink_status does not follow links, so a size is added for a real
        // regular file and not for what a link points at.
        const auto snapshot = [&] {
            std::string state =
                fs::is_symlink(doc.sidecar)
                    ? "link:" + fs::read_symlink(doc.sidecar).string()
                    : std::to_string(static_cast<int>(fs::status(doc.sidecar).type()));
            if (fs::is_regular_file(fs::symlink_status(doc.sidecar)))
                state += ":" + std::to_string(fs::file_size(doc.sidecar));
            return state;
        };
        const std::string before = snapshot();
        // The target exists in the first case alone. Elsewhere the string stays empty, which the
        // checks below use to mean that there is no target to compare and one directory entry to
        // expect instead of two.
        const std::string targetBefore =
            fs::exists(dir.path() / "precious.txt") ? ReadFile(dir.path() / "precious.txt") : "";

        NotesStore store;
        // Load and save go through the same store, as in real use. A FIFO opened by either call
        // would make the test hang here instead of failing.
        const LoadReport report = store.LoadWithReport(doc.Path());
        EXPECT_EQ(report.status, c.status) << report.problem;
        const SaveReport save = store.SaveWithReport(doc.Path(), {MakeTestNote(9, 0, u"new")}, {});
        EXPECT_FALSE(save.ok);
        EXPECT_EQ(save.reason, c.reason);

        EXPECT_EQ(snapshot(), before);
        if (!targetBefore.empty()) {
            EXPECT_EQ(ReadFile(dir.path() / "precious.txt"), targetBefore);
        }
        // Nothing was moved aside or left beside it.
        EXPECT_EQ(DirectoryNames(dir.path()).size(), targetBefore.empty() ? 1u : 2u)
            << testing::PrintToString(DirectoryNames(dir.path()));
    }
}

TEST(NotesStore, TemporaryFilesOfAKilledSaveAreRemovedByTheNextSave) {
    TempDir dir;
    const Doc doc(dir.path());
    // What a save killed between creating and renaming its temporary file leaves: one of a
    // process that is gone (pid 1 is alive, so a dead one is found by forking), and one of a
    // live process that may be saving right now, which is left alone.
    const pid_t child = fork();
    if (child == 0) _exit(0);
    ASSERT_GT(child, 0);
    waitpid(child, nullptr, 0);
    // The process id stands between ".tmp-" and the final number. The cleanup can tell a leftover
    // from a save in progress by it, so the name the store gives its temporary files and the one
    // built here must agree.
    const fs::path dead = doc.sidecar.string() + ".tmp-" + std::to_string(child) + "-0";
    const fs::path alive = doc.sidecar.string() + ".tmp-1-0";
    WriteFile(dead, "half");
    WriteFile(alive, "busy");
    // This store has not loaded or saved anything before, so the leftovers are found by looking in
    // the directory and not from anything the store remembers.
    ASSERT_TRUE(NotesStore().Save(doc.Path(), {MakeTestNote(1, 0, u"a")}, {}));
    EXPECT_FALSE(fs::exists(dead));
    EXPECT_TRUE(fs::exists(alive));
    EXPECT_EQ(NotesStore().Load(doc.Path()).notes.size(), 1u);
}

TEST(NotesStore, APartlyReadFileReportsHowManyEntriesWereSkipped) {
    TempDir dir;
    const Doc doc(dir.path());
    WriteFile(doc.sidecar, R"({"notes": [{"id": 1, "text": "a"}, {"id": 2}, 5, {"id": 4}],
                              "bookmarks": [{"page": 1}, "x"]})");
    NotesStore store;
    const LoadReport report = store.LoadWithReport(doc.Path());
    EXPECT_EQ(report.status, LoadStatus::Partial);
    EXPECT_EQ(report.lists.notes.size(), 2u);
    // The 5 and the valid {"id": 4} after it both count: 4 entries less the 2 that were read.
    // Since the notes are read first, the bookmarks were never reached and both of those count as
    // skipped.
    EXPECT_EQ(report.skippedNotes, 2u);
    EXPECT_EQ(report.lists.bookmarks.size(), 0u); // reading ends at the first bad entry
    EXPECT_EQ(report.skippedBookmarks, 2u);
    EXPECT_EQ(report.keptAs, doc.sidecar.string() + ".unreadable");
    EXPECT_TRUE(fs::exists(report.keptAs));
}

TEST(NoteIds, TwoNotesMadeInTheSameMillisecondHaveDifferentIds) {
    std::vector<Note> notes;
    const std::uint64_t tick = 123'456;
    // MakeNote looks at the list as it stands before the push, so each note has to be added before
    // the next one is made. Two notes made from the same list and the same tick would have nothing
    // to tell them apart.
    notes.push_back(MakeNote(notes, 0, u"first", tick, tick));
    notes.push_back(MakeNote(notes, 0, u"second", tick, tick));
    notes.push_back(MakeNote(notes, 2, u"third", tick, tick));
    EXPECT_EQ(notes[0].id, tick);
    EXPECT_EQ(notes[1].id, tick + 1);
    EXPECT_EQ(notes[2].id, tick + 2);
    EXPECT_EQ(notes[1].color, noteColorPalette[0]);
    // Only the id moves on to avoid a clash; the creation time stays the real tick. The two can
    // differ, so the id can't be used as a time.
    EXPECT_EQ(notes[1].createdAt, tick);

    // Deleting by id, as the panel does, removes exactly one note.
    const std::uint64_t gone = notes[0].id;
    std::erase_if(notes, [&](const Note& n) { return n.id == gone; });
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].text, u"second");

    // With the real clock, many notes in a tight loop still differ.
    std::vector<Note> burst;
    // The loop can make many notes within one millisecond, so the clock alone would repeat ids.
    // The set drops repeats, and its size equals the list's only if no id occurs twice.
    for (int i = 0; i < 100; ++i)
        burst.push_back(MakeNote(burst, 0, u"x"));
    std::set<std::uint64_t> ids;
    for (const Note& n : burst)
        ids.insert(n.id);
    EXPECT_EQ(ids.size(), burst.size());
}

TEST(NoteIds, NewIdRules) {
    struct Case {
        std::vector<std::uint64_t> ids;
        std::uint64_t now;
        std::uint64_t want;
    };
    // The current time is used if it is above the ids present; otherwise the highest id plus one,
    // so 900 at time 500 gives 901. After UINT64_MAX that sum would wrap to 0, so the lowest free
    // id from 1 up is taken: with 1, 2 and 4 in use, that is 3.
    for (const Case& c : {Case{{}, 500, 500}, Case{{10, 20}, 500, 500}, Case{{10, 500}, 500, 501},
                          Case{{900, 10}, 500, 901}, Case{{UINT64_MAX, 1, 2, 4}, 500, 3},
                          Case{{UINT64_MAX}, UINT64_MAX, 1}}) {
        std::vector<Note> notes;
        for (std::uint64_t id : c.ids)
            notes.push_back(MakeTestNote(id, 0, u""));
        EXPECT_EQ(NewNoteId(notes, c.now), c.want) << c.now;
    }
}

TEST(NoteIds, LoadGivesSharedIdsFreshOnesAndKeepsTheFirst) {
    TempDir dir;
    const Doc doc(dir.path());
    WriteFile(doc.sidecar, R"({"notes": [{"id": 905, "text": "a"}, {"id": 905, "text": "b"},
                                         {"text": "c"}, {"text": "d"}]})");
    const LogCapture log;
    const NotesAndBookmarks read = NotesStore().Load(doc.Path());
    std::vector<std::uint64_t> ids;
    for (const Note& n : read.notes)
        ids.push_back(n.id);
    // The first 905 keeps its id and the second becomes 906, one above the highest. The two notes
    // without an id both read as 0: the first of them keeps 0, as nothing earlier has it, and the
    // second becomes 907. That makes two changed notes, the number in the log line.
    EXPECT_EQ(ids, (std::vector<std::uint64_t>{905, 906, 0, 907}));
    EXPECT_TRUE(log.HasLine("[INFO ] Gave 2 notes new ids: an earlier note had the same id\n"));
    EXPECT_TRUE(log.HasPrefix("[INFO ] Loaded 4 notes and 0 bookmarks from "));
}
