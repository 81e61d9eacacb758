// Where notes are kept when things go wrong: the three-way merge of a notes file changed by
// another window (as a table), the fallback file when the file beside the PDF cannot be written
// (told once, read back with the document, moved back when it can be), no place at all, and the
// messages about files that could not be read.
#include "notes/NotesKeeper.h"
#include "notes/NotesMerge.h"

#include "base/StringConv.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace Quillmere;
using namespace QuillmereTest;
namespace fs = std::filesystem;

namespace {

// The time is derived from the id, so two notes made with the same id and page differ only in
// their text. In the merge table that makes an edit a change of text and nothing else.
Note N(std::uint64_t id, std::u16string text, int page = 0) {
    return Note{id, page, std::move(text), noteColorPalette[0], 1'765'000'000'000 + id};
}

// Without a label the bookmark is named by its 1-based page: B(4) is "Page 5".
Bookmark B(int page, std::u16string label = u"") {
    return Bookmark{page, label.empty() ? u"Page " + FromUtf8(std::to_string(page + 1)) : label,
                    1'765'000'000'000};
}

// Keeps the list's order, so comparing the result checks order and count as well as the texts.
std::vector<std::u16string> Texts(const std::vector<Note>& notes) {
    std::vector<std::u16string> out;
    for (const Note& n : notes)
        out.push_back(n.text);
    return out;
}

// Bookmarks reduced to their 0-based pages, in list order; labels and times are not compared.
std::vector<int> Pages(const std::vector<Bookmark>& bookmarks) {
    std::vector<int> out;
    for (const Bookmark& b : bookmarks)
        out.push_back(b.page);
    return out;
}

// Looks at warnings only: a notice with the same words does not count.
bool HasWarningWith(const std::vector<NotesMessage>& messages, const std::u16string& part) {
    for (const NotesMessage& m : messages)
        if (m.kind == NotesMessage::Kind::Warning && m.text.find(part) != std::u16string::npos)
            return true;
    return false;
}

// Replaces the whole mode with read permission for everybody, so no write bit is left for the
// store to find.
void MakeReadOnly(const fs::path& file) {
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

void MakeWritable(const fs::path& file) {
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
}

} // namespace

// Each row merges two descendants of the same base: `ours` is what this window holds and `theirs`
// is what the file holds now. Notes are matched by id and bookmarks by page. Notes of this window
// come first in the result and those taken from the other side follow.
TEST(NotesMerge, ChangesOnEitherSideAreKept) {
    const NotesAndBookmarks base{{N(1, u"one"), N(2, u"two"), N(3, u"three")}, {B(1), B(5)}};
    struct Case {
        const char* what;
        NotesAndBookmarks ours;
        NotesAndBookmarks theirs;
        std::vector<std::u16string> notes;
        std::vector<int> bookmarks;
        // These count only what the other side brought in, notes and bookmarks together. In
        // "deleted there stays deleted" note 2 and the bookmark on page 5 are gone, so removed is
        // 2; the rows that change only `ours` count nothing. A note deleted here but edited there
        // comes back at the end of the list and counts as added, not changed.
        std::size_t added, changed, removed;
    };
    const Case cases[] = {
        {"nothing changed", base, base, {u"one", u"two", u"three"}, {1, 5}, 0, 0, 0},
        {"added here",
         {{N(1, u"one"), N(2, u"two"), N(3, u"three"), N(4, u"mine")}, {B(1), B(5), B(7)}},
         base,
         {u"one", u"two", u"three", u"mine"},
         {1, 5, 7},
         0,
         0,
         0},
        {"added there",
         base,
         {{N(1, u"one"), N(2, u"two"), N(3, u"three"), N(9, u"theirs")}, {B(0), B(1), B(5)}},
         {u"one", u"two", u"three", u"theirs"},
         {0, 1, 5},
         2,
         0,
         0},
        {"added on both sides",
         {{N(1, u"one"), N(2, u"two"), N(3, u"three"), N(4, u"mine")}, {B(1), B(5)}},
         {{N(1, u"one"), N(2, u"two"), N(3, u"three"), N(9, u"theirs")}, {B(1), B(5)}},
         {u"one", u"two", u"three", u"mine", u"theirs"},
         {1, 5},
         1,
         0,
         0},
        {"deleted here stays deleted",
         {{N(1, u"one"), N(3, u"three")}, {B(5)}},
         base,
         {u"one", u"three"},
         {5},
         0,
         0,
         0},
        {"deleted there stays deleted",
         base,
         {{N(1, u"one"), N(3, u"three")}, {B(1)}},
         {u"one", u"three"},
         {1},
         0,
         0,
         2},
        {"edited here",
         {{N(1, u"one"), N(2, u"two, better"), N(3, u"three")}, base.bookmarks},
         base,
         {u"one", u"two, better", u"three"},
         {1, 5},
         0,
         0,
         0},
        {"edited there",
         base,
         {{N(1, u"one"), N(2, u"two, theirs"), N(3, u"three")}, base.bookmarks},
         {u"one", u"two, theirs", u"three"},
         {1, 5},
         0,
         1,
         0},
        {"edited on both sides: this window's edit wins",
         {{N(1, u"one"), N(2, u"mine"), N(3, u"three")}, base.bookmarks},
         {{N(1, u"one"), N(2, u"theirs"), N(3, u"three")}, base.bookmarks},
         {u"one", u"mine", u"three"},
         {1, 5},
         0,
         0,
         0},
        {"edited here, deleted there: the edit is kept",
         {{N(1, u"one"), N(2, u"edited"), N(3, u"three")}, base.bookmarks},
         {{N(1, u"one"), N(3, u"three")}, base.bookmarks},
         {u"one", u"edited", u"three"},
         {1, 5},
         0,
         0,
         0},
        {"deleted here, edited there: the edit is kept",
         {{N(1, u"one"), N(3, u"three")}, base.bookmarks},
         {{N(1, u"one"), N(2, u"edited"), N(3, u"three")}, base.bookmarks},
         {u"one", u"three", u"edited"},
         {1, 5},
         1,
         0,
         0},
    };
    for (const Case& c : cases) {
        // Names the row in the output of a failed check, as all rows share the same lines below.
        SCOPED_TRACE(c.what);
        const MergeResult r = MergeNotes(base, c.ours, c.theirs);
        EXPECT_EQ(Texts(r.merged.notes), c.notes);
        EXPECT_EQ(Pages(r.merged.bookmarks), c.bookmarks);
        EXPECT_EQ(r.added, c.added);
        EXPECT_EQ(r.changed, c.changed);
        EXPECT_EQ(r.removed, c.removed);
    }
    // A note being edited here counts as changed even before its text is committed: a deletion
    // there does not take it away from under the caret.
    const MergeResult pinned = MergeNotes(base, base, {{N(1, u"one"), N(3, u"three")}, {}}, 2);
    EXPECT_EQ(Texts(pinned.merged.notes), (std::vector<std::u16string>{u"one", u"two", u"three"}));
}

// Gives each test its own temporary folder, with the PDF's path, its notes file and a data folder
// for the fallback. The helpers only name paths. The PDF itself is never written, since the keeper
// works from its path, and the data folder is missing until something creates it.
class NotesKeeperTest : public ::testing::Test {
  protected:
    std::u16string Pdf() const { return FromUtf8((dir.path() / "report.pdf").string()); }
    fs::path Sidecar() const { return dir.path() / "report.pdf.quillmere_notes.json"; }
    std::string Data() const { return (dir.path() / "data" / "quillmere" / "notes").string(); }
    // Reads a file directly and not through a keeper, so the checks see what was really written
    // and not what a keeper remembers. Only the lists are returned; the status of the read is
    // dropped.
    NotesAndBookmarks OnDisk(const fs::path& file) {
        return NotesStore::ReadFile(file.string()).lists;
    }

    TempDir dir;
};

// Goes through the fallback's whole life: a refused save, a second refused save, a restart, and
// the return to the file beside the PDF.
TEST_F(NotesKeeperTest, AFailedSaveKeepsTheNotesInTheFallbackTellsOnceAndMovesThemBack) {
    WriteFile(Sidecar(), NotesStore::Serialize({N(1, u"old")}, {}));
    MakeReadOnly(Sidecar()); // the user's choice, refused even to the superuser
    // Kept to show below that the refused save left the file's bytes alone.
    const std::string before = ReadFile(Sidecar());
    std::vector<NotesMessage> messages;
    {
        NotesKeeper keeper(Data());
        NotesAndBookmarks lists = keeper.Open(Pdf(), messages);
        EXPECT_TRUE(messages.empty());
        lists.notes.push_back(N(2, u"new"));
        const NotesSaveOutcome first = keeper.Save(lists, std::nullopt, messages);
        EXPECT_FALSE(first.besideDocument);
        EXPECT_TRUE(first.somewhere);
        // Notes in the fallback count as saved, even though the file beside the PDF is out of
        // date.
        EXPECT_TRUE(keeper.AllSaved());
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].kind, NotesMessage::Kind::Warning);
        EXPECT_EQ(messages[0].text,
                  u"Notes for report.pdf cannot be saved beside it: the file is read-only. They "
                  u"are kept in " +
                      FromUtf8(keeper.FallbackFile().native()) + u".");
        EXPECT_EQ(ReadFile(Sidecar()), before);
        EXPECT_EQ(fs::path(keeper.FallbackFile()).parent_path(), fs::path(Data()));
        EXPECT_EQ(Texts(OnDisk(keeper.FallbackFile()).notes),
                  (std::vector<std::u16string>{u"old", u"new"}));

        // Told once: the next failing save is silent but still kept.
        messages.clear();
        lists.bookmarks.push_back(B(3));
        EXPECT_TRUE(keeper.Save(lists, std::nullopt, messages).somewhere);
        EXPECT_TRUE(messages.empty());
        EXPECT_EQ(OnDisk(keeper.FallbackFile()).bookmarks.size(), 1u);
    }
    // The next start reads the fallback back with the document; once the file beside the PDF
    // can be written again the notes go back there and the fallback is removed.
    MakeWritable(Sidecar());
    // A new keeper on the same data folder stands for the next start. The first one ended with its
    // block, so what this one knows comes from the disk.
    NotesKeeper keeper(Data());
    messages.clear();
    const NotesAndBookmarks lists = keeper.Open(Pdf(), messages);
    // The file beside the PDF still holds only "old". Getting both notes and the bookmark shows
    // that the fallback's lists are the ones used.
    EXPECT_EQ(Texts(lists.notes), (std::vector<std::u16string>{u"old", u"new"}));
    EXPECT_EQ(Pages(lists.bookmarks), std::vector<int>{3});
    EXPECT_TRUE(keeper.HoldsFallback());
    const NotesSaveOutcome back = keeper.Save(lists, std::nullopt, messages);
    EXPECT_TRUE(back.besideDocument);
    // The keeper still answers with the fallback's path after the file is gone, which is what lets
    // this be checked.
    EXPECT_FALSE(fs::exists(keeper.FallbackFile()));
    EXPECT_EQ(OnDisk(Sidecar()), lists);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, u"Notes for report.pdf are saved beside it again");
}

TEST_F(NotesKeeperTest, AFailedWriteOnTheDiskGoesToTheFallbackWithTheSystemsReason) {
    NotesKeeper keeper(Data());
    std::vector<NotesMessage> messages;
    // Open comes first because Save takes no path: this is where the keeper learns which PDF the
    // notes belong to.
    keeper.Open(Pdf(), messages);
    // The disk fills up while the file beside the PDF is written (the first write of the
    // store); the fallback, written next, succeeds.
    int writes = 0;
    // The counter moves only on Write steps, because && stops at any other step. The first write
    // sees 0 and fails; the fallback's write sees 1 and goes through.
    keeper.Store().SetReplaceFaultForTesting(
        [&](ReplaceStep step) { return step == ReplaceStep::Write && writes++ == 0; });
    const NotesSaveOutcome outcome = keeper.Save({{N(1, u"a")}, {}}, std::nullopt, messages);
    EXPECT_FALSE(outcome.besideDocument);
    EXPECT_TRUE(outcome.somewhere);
    EXPECT_TRUE(HasWarningWith(messages, u"cannot be saved beside it: no space left on device"));
    // The failed write leaves no partial file under the final name.
    EXPECT_FALSE(fs::exists(Sidecar()));
    EXPECT_EQ(OnDisk(keeper.FallbackFile()).notes.size(), 1u);
}

TEST_F(NotesKeeperTest, NoPlaceAtAllIsToldAndRemembered) {
    // Takes the name of the data folder's parent, so the folders below it cannot be created and
    // the fallback has nowhere to go.
    WriteFile(dir.path() / "data", "a file where the data folder should be");
    NotesKeeper keeper(Data());
    std::vector<NotesMessage> messages;
    keeper.Open(Pdf(), messages);
    // Fails every rename, the step that would put the new file in place beside the PDF. With the
    // fallback blocked as well, neither place is left.
    keeper.Store().SetReplaceFaultForTesting(
        [](ReplaceStep s) { return s == ReplaceStep::Rename; });
    const NotesSaveOutcome outcome = keeper.Save({{N(1, u"a")}, {}}, std::nullopt, messages);
    EXPECT_FALSE(outcome.somewhere);
    EXPECT_FALSE(keeper.AllSaved());
    // The words "beside it" are missing here: they belong to the message for notes that did reach
    // the fallback.
    EXPECT_TRUE(HasWarningWith(messages, u"Notes for report.pdf cannot be saved: "));
    // A copy to a place the user picks clears it.
    keeper.Store().SetReplaceFaultForTesting({});
    const SaveReport copy =
        keeper.SaveCopyTo((dir.path() / "copy.json").string(), {{N(1, u"a")}, {}});
    EXPECT_TRUE(copy.ok);
    EXPECT_TRUE(keeper.AllSaved());
    EXPECT_EQ(OnDisk(dir.path() / "copy.json").notes.size(), 1u);
}

TEST_F(NotesKeeperTest, TwoWindowsOnOnePdfMergeInsteadOfOverwriting) {
    std::vector<NotesMessage> messages;
    // Two keepers stand for two windows. Both open before either saves, so each starts from empty
    // lists and knows nothing of the other's note.
    NotesKeeper first(Data()), second(Data());
    NotesAndBookmarks a = first.Open(Pdf(), messages);
    NotesAndBookmarks b = second.Open(Pdf(), messages);
    a.notes.push_back(N(1, u"from the first window"));
    ASSERT_TRUE(first.Save(a, std::nullopt, messages).besideDocument);

    b.notes.push_back(N(2, u"from the second window"));
    b.bookmarks.push_back(B(4));
    messages.clear();
    // The file has gained note 1 since this keeper opened it, so the save merges first. Only that
    // note is counted in the message: 1 added. The window's own note and bookmark are not.
    const NotesSaveOutcome merged = second.Save(b, std::nullopt, messages);
    // `adopted` holds the merged lists, which now differ from what the window passed in. The
    // window has to take them over to show what the file holds.
    ASSERT_TRUE(merged.adopted.has_value());
    EXPECT_EQ(Texts(merged.adopted->notes),
              (std::vector<std::u16string>{u"from the second window", u"from the first window"}));
    EXPECT_EQ(OnDisk(Sidecar()), *merged.adopted);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, NotesMessage::Kind::Notice);
    EXPECT_EQ(messages[0].text,
              u"Notes merged with changes made elsewhere: 1 added, 0 changed, 0 removed");

    // The first window deletes its note; the second window's note and bookmark survive.
    a.notes.clear();
    const NotesSaveOutcome back = first.Save(a, std::nullopt, messages);
    ASSERT_TRUE(back.adopted.has_value());
    EXPECT_EQ(Texts(OnDisk(Sidecar()).notes),
              std::vector<std::u16string>{u"from the second window"});
    EXPECT_EQ(Pages(OnDisk(Sidecar()).bookmarks), std::vector<int>{4});
}

TEST_F(NotesKeeperTest, FilesThatCannotBeReadAreNamedWithWhereTheyWereKept) {
    struct Case {
        const char* what;
        std::string bytes;
        bool link;
        std::u16string expected;
    };
    const std::u16string sidecar = FromUtf8(Sidecar().string());
    // In the first row one note is whole; the bare 7 and the entry without text make the two
    // skipped notes. The second row breaks off inside the array, so nothing in it can be parsed.
    // The link row has no bytes, as no file is written for it.
    const Case cases[] = {
        {"partly readable", R"({"notes": [{"id": 1, "text": "a"}, 7, {"id": 3}], "bookmarks": []})",
         false, u"Part of the notes file of report.pdf could not be read ("},
        {"not JSON", "{\"notes\": [", false, u"The notes file of report.pdf could not be read ("},
        {"a symbolic link", "", true, u"Notes for report.pdf are not read from or written to "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // For a link this removes the link itself and not its target. Together with the loop below
        // it clears what the row before left, as all rows share one folder.
        fs::remove(Sidecar());
        for (const auto& entry : fs::directory_iterator(dir.path()))
            if (entry.path().filename().string().find(".unreadable") != std::string::npos)
                fs::remove(entry.path());
        // The target is never created, so the link points at nothing.
        if (c.link)
            fs::create_symlink(dir.path() / "elsewhere.json", Sidecar());
        else
            WriteFile(Sidecar(), c.bytes);
        NotesKeeper keeper(Data());
        std::vector<NotesMessage> messages;
        const NotesAndBookmarks lists = keeper.Open(Pdf(), messages);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].kind, NotesMessage::Kind::Warning);
        // Only the start is compared, because the rest of the message varies with the parser's
        // reason and the temporary path.
        EXPECT_EQ(messages[0].text.rfind(c.expected, 0), 0u) << ToUtf8(messages[0].text);
        // The std::string makes this a comparison of text; two const char pointers would be
        // compared by address.
        if (std::string(c.what) == "partly readable") {
            EXPECT_EQ(lists.notes.size(), 1u);
            EXPECT_NE(messages[0].text.find(u"2 notes and 0 bookmarks were skipped"),
                      std::u16string::npos)
                << ToUtf8(messages[0].text);
        }
        // An unreadable file is kept under a new name beside the PDF, and the message must say
        // where. A link is left in place, and the message names the fallback file instead.
        if (!c.link) {
            EXPECT_NE(messages[0].text.find(sidecar + u".unreadable."), std::u16string::npos)
                << ToUtf8(messages[0].text);
        } else {
            EXPECT_TRUE(fs::is_symlink(Sidecar()));
            EXPECT_NE(messages[0].text.find(FromUtf8(keeper.FallbackFile().native())),
                      std::u16string::npos);
        }
    }
}
