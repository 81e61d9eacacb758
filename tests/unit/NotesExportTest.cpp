// Notes export: the file's exact bytes, the suggested file name, the colour labels of the note
// palette (including colours stored before it had hues), local time and writing the file.
#include "notes/NotesExport.h"

#include "notes/NoteColors.h"
#include "notes/NoteIds.h"

#include "base/Logger.h"
#include "base/StringConv.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

using namespace Quillmere;
using namespace QuillmereTest;
namespace fs = std::filesystem;

namespace {

// Converts calendar numbers to the offsets std::tm uses: years count from 1900 and months from 0,
// so Time(2024, 5, 1, ...) stores tm_year 124 and tm_mon 4. The weekday, day of year and daylight
// flag stay zero, which is enough for text made from the date and clock fields alone.
std::tm Time(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

// The character takes three bytes in UTF-8, so the rule is 40 characters but 120 bytes long.
const std::string kHeaderRule = [] {
    std::string rule;
    for (int i = 0; i < 40; ++i)
        rule += "\xE2\x95\x90"; // U+2550
    return rule;
}();

// The expected start of an export, spelled out here and not taken from the code under test: a
// UTF-8 byte order mark, then lines that end in CRLF, then an empty line before the first note.
// The file name must be passed in as UTF-8.
std::string Header(const std::string& fileName, const std::string& time) {
    return "\xEF\xBB\xBF"
           "Quillmere PDF Reader \xE2\x80\x94 Notes Export\r\n"
           "Document: " +
           fileName + "\r\nExported: " + time + "\r\n" + kHeaderRule + "\r\n\r\n";
}

} // namespace

// Pages are stored from 0 and printed from 1, so page 4 becomes "[Page 5]". The pages are
// deliberately out of order, which would show any sorting.
TEST(NotesExport, BytesForAKnownNoteList) {
    const std::vector<Note> notes = {
        Note{1, 4, u"Fifth page first: list order is kept", noteColorPalette[0], 1},
        Note{2, 0, u"", noteColorPalette[1], 2},
        Note{3, 2, u"line one\nline two\n", noteColorPalette[2], 3},
        Note{4, 1, u"Ünïcødé — 文書 😀", noteColorPalette[3], 4},
        Note{5, 9, u"stored before the palette had hues", Color{1, 1, 1, 0.45f}, 5},
    };
    const std::string bytes =
        BuildNotesExport(u"/home/reader/Books/Atlas 文.pdf", notes, Time(2024, 5, 1, 21, 7, 33));
    // Each entry is a heading, CRLF, the text, CRLF and an empty line. The empty note therefore
    // has three CRLFs in a row after its heading. Line feeds inside a note's text are kept as they
    // are: only the export's own line ends are CRLF.
    const std::string want =
        Header("Atlas 文.pdf", "2024-05-01 21:07:33") +
        "[Page 5] \xE2\x80\x94 Yellow\r\nFifth page first: list order is kept\r\n\r\n"
        "[Page 1] \xE2\x80\x94 Green\r\n\r\n\r\n"
        "[Page 3] \xE2\x80\x94 Blue\r\nline one\nline two\n\r\n\r\n"
        "[Page 2] \xE2\x80\x94 Note\r\nÜnïcødé \xE2\x80\x94 文書 😀\r\n\r\n"
        "[Page 10] \xE2\x80\x94 Note\r\nstored before the palette had hues\r\n\r\n";
    EXPECT_EQ(bytes, want);

    // No notes: the header alone (the export action itself does nothing then, see below).
    EXPECT_EQ(BuildNotesExport(u"C:\\Docs\\a.pdf", {}, Time(2001, 12, 31, 0, 0, 9)),
              Header("a.pdf", "2001-12-31 00:00:09"));
    // The largest page a file can hold still prints its 1-based number.
    const std::string last =
        BuildNotesExport(u"x", {Note{1, INT32_MAX, u"t", noteColorPalette[0], 1}}, std::tm{});
    // INT32_MAX + 1 does not fit in a 32-bit int, so the page number has to be widened before the
    // 1 is added.
    EXPECT_NE(last.find("[Page 2147483648]"), std::string::npos);
}

// Both kinds of slash end a folder name, whichever platform the path came from. The suggestion
// drops one trailing ".pdf", in lower case only, and adds "_notes": "scan.pdf.pdf" gives
// "scan.pdf_notes", while "report.PDF" keeps its ending. A name that is nothing but ".pdf" is kept
// whole, and a path ending in a slash has an empty name.
TEST(NotesExport, FileNameAndSuggestedName) {
    struct Case {
        std::u16string path;
        std::u16string fileName;
        std::u16string suggested;
    };
    for (const Case& c : {
             Case{u"/home/reader/report.pdf", u"report.pdf", u"report_notes"},
             Case{u"C:\\Books\\report.pdf", u"report.pdf", u"report_notes"},
             Case{u"C:\\Books/mixed\\a.pdf", u"a.pdf", u"a_notes"},
             Case{u"a.pdf", u"a.pdf", u"a_notes"},
             Case{u"/x/.pdf", u".pdf", u".pdf_notes"},
             Case{u"report.PDF", u"report.PDF", u"report.PDF_notes"},
             Case{u"scan.pdf.pdf", u"scan.pdf.pdf", u"scan.pdf_notes"},
             Case{u"/x/notes.txt", u"notes.txt", u"notes.txt_notes"},
             Case{u"/x/mypdf", u"mypdf", u"mypdf_notes"},
             Case{u"/x/Ünï 文.pdf", u"Ünï 文.pdf", u"Ünï 文_notes"},
             Case{u"/x/dir/", u"", u"_notes"},
         }) {
        EXPECT_EQ(DocumentFileName(c.path), c.fileName) << ToUtf8(c.path);
        EXPECT_EQ(SuggestedExportName(c.path), c.suggested) << ToUtf8(c.path);
    }
}

// Near-white has to be told apart before red is looked at: 0.95 in all three channels is "Note",
// while a red of 0.92 with no green or blue is already "Yellow".
TEST(NotesExport, ColourLabels) {
    struct Case {
        Color color;
        std::u16string label;
    };
    for (const Case& c : {
             Case{noteColorPalette[0], u"Yellow"},
             Case{noteColorPalette[1], u"Green"},
             Case{noteColorPalette[2], u"Blue"},
             Case{noteColorPalette[3], u"Note"},
             // The translucent whites notes carried before: white, not yellow.
             Case{Color{1, 1, 1, 0.15f}, u"Note"},
             Case{Color{1, 1, 1, 0.60f}, u"Note"},
             Case{Color{0.95f, 0.95f, 0.95f, 1}, u"Note"},
             // Red is tested first, then blue, then green; alpha is ignored.
             Case{Color{1, 0, 0, 0}, u"Yellow"},
             Case{Color{1, 1, 0, 1}, u"Yellow"},
             Case{Color{1, 0, 1, 1}, u"Yellow"},
             Case{Color{0, 1, 1, 1}, u"Blue"},
             Case{Color{0, 0, 0.95f, 1}, u"Blue"},
             Case{Color{0, 1, 0, 1}, u"Green"},
             Case{Color{0.92f, 0, 0, 1}, u"Yellow"},
             Case{Color{0.85f, 0.85f, 0.85f, 1}, u"Note"},
             Case{Color{0, 0, 0, 1}, u"Note"},
         }) {
        EXPECT_EQ(ColorLabel(c.color), c.label)
            << c.color.r << " " << c.color.g << " " << c.color.b << " " << c.color.a;
    }
}

// Guards what other code relies on when the palette is edited: opaque colours, a label for each
// hue, and enough distance between every two entries to tell them apart.
TEST(NotesExport, ThePaletteHasFourDistinctHuesAndNewNotesTakeTheFirst) {
    std::set<std::u16string> labels;
    for (std::size_t i = 0; i < noteColorPalette.size(); ++i) {
        labels.insert(ColorLabel(noteColorPalette[i]));
        EXPECT_EQ(noteColorPalette[i].a, 1.0f);
        // Starting at i + 1 compares each pair once and no colour with itself.
        for (std::size_t j = i + 1; j < noteColorPalette.size(); ++j) {
            const Color& a = noteColorPalette[i];
            const Color& b = noteColorPalette[j];
            // The panel rings a swatch when red and green each differ by less than 0.05.
            EXPECT_TRUE(std::fabs(a.r - b.r) >= 0.05f || std::fabs(a.g - b.g) >= 0.05f) << i << j;
            // The straight-line distance in RGB. It counts blue too, which the swatch test above
            // leaves out, so two colours may pass one check and fail the other.
            const float distance = std::sqrt((a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) +
                                             (a.b - b.b) * (a.b - b.b));
            EXPECT_GT(distance, 0.3f) << i << " " << j;
        }
    }
    // Comparing whole sets fails on a missing label as well as on an unexpected one.
    EXPECT_EQ(labels, (std::set<std::u16string>{u"Yellow", u"Green", u"Blue", u"Note"}));
    EXPECT_EQ(MakeNote({}, 0, u"n", 5, 6).color, noteColorPalette[0]);
    EXPECT_EQ(Note{}.color, noteColorPalette[0]);
}

TEST(NotesExport, TheTimeLineIsLocalTime) {
    const char* old = std::getenv("TZ");
    // Copied at once, because the text getenv points to may change when setenv runs.
    const std::string saved = old ? old : "";
    // POSIX zone strings give what is added to local time to reach UTC, so the minus sign means
    // east: 21:07:33 UTC becomes 23:07:33.
    setenv("TZ", "QMT-2", 1); // two hours east of UTC
    tzset();
    const std::tm local = LocalTime(1714597653); // 2024-05-01 21:07:33 UTC
    const std::string bytes = BuildNotesExport(u"a.pdf", {}, local);
    // The zone belongs to the whole process, so it is put back before the check. A TZ that was not
    // set is removed again, since an empty one would mean UTC instead of the system's zone.
    if (old) {
        setenv("TZ", saved.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
    EXPECT_EQ(bytes, Header("a.pdf", "2024-05-01 23:07:33"));
}

TEST(NotesExport, ExportWritesTheFileAndLogs) {
    TempDir dir;
    const fs::path target = dir.path() / "Atlas_notes.txt";
    const std::vector<Note> notes = {Note{1, 0, u"one", noteColorPalette[0], 1},
                                     Note{2, 3, u"two\nlines", noteColorPalette[2], 2}};
    const LogCapture mark;
    // The export reads the clock itself. Taking the time on both sides lets the check pass when
    // the second changes during the call.
    const std::tm before = LocalTime(std::time(nullptr));
    ASSERT_TRUE(ExportNotesTo(FromUtf8(target.string()), u"/books/Atlas.pdf", notes));
    const std::tm after = LocalTime(std::time(nullptr));
    const std::string bytes = ReadFile(target);
    EXPECT_TRUE(bytes == BuildNotesExport(u"/books/Atlas.pdf", notes, before) ||
                bytes == BuildNotesExport(u"/books/Atlas.pdf", notes, after))
        << bytes;
    EXPECT_EQ(mark.Lines(),
              std::vector<std::string>{"[INFO ] Exported 2 notes to " + target.string() + "\n"});

    // An earlier export at the same path is replaced whole.
    ASSERT_TRUE(ExportNotesTo(FromUtf8(target.string()), u"/books/Atlas.pdf", {notes[0]}));
    // The second export is shorter than the first, so text left over from the first would show
    // here.
    EXPECT_EQ(ReadFile(target).find("two"), std::string::npos);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        names.push_back(entry.path().filename().string());
    }
    // The finished export is the only file in the folder: no temporary file stays behind.
    EXPECT_EQ(names, std::vector<std::string>{"Atlas_notes.txt"});
}

TEST(NotesExport, NothingHappensWithoutNotesAndAFailureWritesNoLogLineOfSuccess) {
    TempDir dir;
    const fs::path target = dir.path() / "out.txt";
    LogCapture mark;
    EXPECT_FALSE(ExportNotesTo(FromUtf8(target.string()), u"/books/Atlas.pdf", {}));
    EXPECT_FALSE(fs::exists(target));
    EXPECT_TRUE(mark.Lines().empty());

    // A fresh capture, so that the lines read below belong to the second attempt only.
    mark = LogCapture();
    const fs::path nowhere = dir.path() / "missing" / "out.txt";
    EXPECT_FALSE(ExportNotesTo(FromUtf8(nowhere.string()), u"/books/Atlas.pdf",
                               {Note{1, 0, u"one", noteColorPalette[0], 1}}));
    const auto lines = mark.Lines();
    ASSERT_EQ(lines.size(), 1u);
    // rfind with position 0 can match only at the start, which makes this a prefix test. The
    // reason after the prefix depends on the system and is left open.
    EXPECT_EQ(lines[0].rfind("[WARN ] Failed to export notes: ", 0), 0u) << lines[0];
    // The missing folder was not created on the way to the failure.
    EXPECT_TRUE(fs::is_empty(dir.path()));
}
