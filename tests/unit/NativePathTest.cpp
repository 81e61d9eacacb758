// File names that are not UTF-8 (a Latin-1 "caf\xE9.pdf" from an old archive): the document
// opens by its own bytes, its notes file beside it and its fallback file keep those bytes, and
// the name turns into text (with U+FFFD) only where it is shown. Also the Qt side's file URLs.
// Every file is a copy made in a temporary folder.
#include "base/PathText.h"
#include "document/Document.h"
#include "notes/NotesKeeper.h"
#include "notes/NotesStore.h"
#include "window/NativePath_qt.h"

#include "base/StringConv.h"
#include "support/DocumentTestSupport.h"
#include "support/TestSupport.h"

#include <QString>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

using namespace Quillmere;
using namespace QuillmereTest;
namespace fs = std::filesystem;

namespace {

const std::string kLatin1Name = "caf\xE9.pdf"; // "café.pdf" in Latin-1: not valid UTF-8

// A copy of the fixture NAME at `dir`/caf\xE9.pdf.
fs::path Latin1Copy(const TempDir& dir, const std::string& fixture) {
    const fs::path target = dir.path() / kLatin1Name;
    fs::copy_file(fs::path(ToUtf8(FixturePath(fixture))), target);
    return target;
}

// The names in `dir` as the file system holds them.
std::set<std::string> NamesIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.insert(entry.path().filename());
    return names;
}

Note N(std::uint64_t id, std::u16string text) {
    return Note{id, 0, std::move(text), noteColorPalette[0], 1'765'000'000'000 + id};
}

} // namespace

TEST(NativePath, DocumentWithALatin1NameOpens) {
    TempDir dir;
    const fs::path pdf = Latin1Copy(dir, "sizes.pdf");
    Document doc;
    ASSERT_TRUE(doc.Open(pdf)) << "failure " << static_cast<int>(doc.LastFailure());
    EXPECT_GT(doc.GetPageCount(), 0);
    EXPECT_EQ(doc.GetPath().native(), pdf.native());
    // Without a title of its own the document is named by its file, shown as text.
    EXPECT_EQ(doc.GetTitle(), u"caf\uFFFD");
}

TEST(NativePath, NotesOfALatin1NamedDocumentAreSavedAndReadBesideIt) {
    TempDir dir;
    const fs::path pdf = Latin1Copy(dir, "text.pdf");
    NotesStore store;
    ASSERT_TRUE(store.Save(pdf, {N(1, u"caf\u00e9 au lait")}, {Bookmark{1, u"Page 2", 7}}));
    // The sidecar is the PDF's own bytes with the suffix, not a UTF-8 respelling of them.
    EXPECT_EQ(NamesIn(dir.path()),
              (std::set<std::string>{kLatin1Name, kLatin1Name + ".quillmere_notes.json"}));
    EXPECT_EQ(NotesStore::SidecarPath(pdf).native(), pdf.native() + ".quillmere_notes.json");

    NotesStore reader;
    const LoadReport report = reader.LoadWithReport(pdf);
    EXPECT_EQ(report.status, LoadStatus::Loaded);
    ASSERT_EQ(report.lists.notes.size(), 1u);
    EXPECT_EQ(report.lists.notes[0].text, u"caf\u00e9 au lait");
    ASSERT_EQ(report.lists.bookmarks.size(), 1u);
    EXPECT_EQ(report.lists.bookmarks[0].page, 1);
}

TEST(NativePath, FallbackFileKeepsTheLatin1NameAndMessagesShowItAsText) {
    TempDir dir;
    TempDir data;
    const fs::path pdf = Latin1Copy(dir, "text.pdf");
    // A read-only notes file beside the PDF sends the notes to the fallback folder.
    const fs::path sidecar = NotesStore::SidecarPath(pdf);
    WriteFile(sidecar, NotesStore::Serialize({}, {}));
    fs::permissions(sidecar, fs::perms::owner_read);

    NotesKeeper keeper(data.path());
    std::vector<NotesMessage> messages;
    NotesAndBookmarks lists = keeper.Open(pdf, messages);
    EXPECT_TRUE(messages.empty());
    lists.notes.push_back(N(1, u"kept elsewhere"));
    const NotesSaveOutcome outcome = keeper.Save(lists, std::nullopt, messages);
    EXPECT_FALSE(outcome.besideDocument);
    ASSERT_TRUE(outcome.somewhere);

    const std::string fallbackName = keeper.FallbackFile().filename();
    EXPECT_EQ(fallbackName.rfind(kLatin1Name + ".", 0), 0u);
    EXPECT_TRUE(fs::exists(keeper.FallbackFile()));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].text.find(u"Notes for caf\uFFFD.pdf cannot be saved beside it"),
              std::u16string::npos)
        << ToUtf8(messages[0].text);

    // Read back with the document from the fallback file.
    NotesKeeper again(data.path());
    std::vector<NotesMessage> later;
    const NotesAndBookmarks back = again.Open(pdf, later);
    ASSERT_EQ(back.notes.size(), 1u);
    EXPECT_EQ(back.notes[0].text, u"kept elsewhere");
}

TEST(NativePath, TextOfAPathReplacesOnlyWhatIsNotUtf8) {
    EXPECT_EQ(PathText(fs::path("/books/caf\xE9.pdf")), u"/books/caf\uFFFD.pdf");
    EXPECT_EQ(PathText(fs::path("/books/\xC3\x9C"
                                "ber.pdf")),
              u"/books/\u00DCber.pdf");
    EXPECT_EQ(PathTextUtf8(fs::path("caf\xE9.pdf")), "caf\xEF\xBF\xBD.pdf");
    EXPECT_EQ(FileNameText(fs::path("/books/caf\xE9.pdf")), u"caf\uFFFD.pdf");
    EXPECT_EQ(FileNameText(fs::path("/books/")), u"/books/");
}

TEST(NativePath, DroppedFileUrlsKeepTheirBytes) {
    struct Case {
        const char* url;
        std::string path; // "" for a URL that is no local file
    };
    for (const Case& c : {Case{"file:///tmp/caf%E9.pdf", "/tmp/caf\xE9.pdf"},
                          Case{"file:///tmp/caf%C3%A9.pdf", "/tmp/caf\xC3\xA9.pdf"},
                          Case{"file:///tmp/My%20Book.pdf", "/tmp/My Book.pdf"},
                          Case{"file://localhost/tmp/a.pdf", "/tmp/a.pdf"},
                          Case{"file://server/share/a.pdf", "//server/share/a.pdf"},
                          Case{"https://example.org/a.pdf", ""}}) {
        EXPECT_EQ(LocalFileOfUrl(QUrl(QString::fromLatin1(c.url))).native(), c.path) << c.url;
    }
    // A UTF-8 name passes through Qt's file names both ways.
    const fs::path utf8("/tmp/\xC3\x9C"
                        "ber.pdf");
    EXPECT_EQ(PathOfQString(PathToQString(utf8)).native(), utf8.native());
    EXPECT_TRUE(PathOfQString(QString()).empty());
}
