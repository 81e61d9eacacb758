// Logger: line format and tags, the 239-character cut, the ring and its replay order, the log
// file in the state folder (made private when missing) truncated by the first line of a run, a
// folder that cannot be written, ElapsedMs.
#include "base/Logger.h"
#include "base/StringConv.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

using namespace Quillmere;
using namespace QuillmereTest;

namespace {
// QM_PROBE_DIR comes from the build. The probe runs as a child process so that each case starts
// with a fresh logger and its own environment.
const std::string kProbe = std::string(QM_PROBE_DIR) + "/quillmere_log_probe";

// The probe's state folder lives in the test's directory.
std::string StateHomeOf(const TempDir& dir) {
    return "XDG_STATE_HOME=" + (dir.path() / "state").string();
}
} // namespace

TEST(Logger, FirstLineTruncatesTheFileAndEveryLineIsFlushedWithItsTag) {
    TempDir dir;
    const std::filesystem::path log = dir.path() / "state" / "quillmere" / "quillmere.log";
    std::filesystem::create_directories(log.parent_path());
    // Leftover text that the first line of the new run must remove; if the logger appended, the
    // exact comparison below would fail.
    WriteFile(log, "old content from an earlier run\n");
    const ChildResult r = RunChild({kProbe, "3"}, dir.path(), {StateHomeOf(dir)});
    ASSERT_TRUE(WIFEXITED(r.status));
    // The probe's lines take the three levels in turn, and each tag is padded to the same width.
    // The file and standard error must carry identical text.
    const std::string expected = "[INFO ] line 0\n[WARN ] line 1\n[ERROR] line 2\n";
    EXPECT_EQ(ReadFile(log), expected);
    EXPECT_EQ(r.err, expected);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "quillmere.log")); // not the working folder
}

TEST(Logger, MissingStateFolderIsMadeForTheUserAlone) {
    TempDir dir;
    const ChildResult r = RunChild({kProbe, "1"}, dir.path(), {StateHomeOf(dir)});
    ASSERT_TRUE(WIFEXITED(r.status));
    const std::filesystem::path folder = dir.path() / "state" / "quillmere";
    EXPECT_EQ(ReadFile(folder / "quillmere.log"), "[INFO ] line 0\n");
    for (const auto& made : {dir.path() / "state", folder}) {
        // Masking with perms::all leaves the nine read, write and execute bits, so a set-group-ID
        // bit inherited from a parent folder does not fail the comparison.
        EXPECT_EQ(std::filesystem::status(made).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_all)
            << made;
    }
}

TEST(Logger, LongMessageIsCutAfter239CharactersAndKeepsItsLineFeed) {
    TempDir dir;
    const ChildResult r = RunChild({kProbe, "long", "300"}, dir.path());
    // The cut counts the message without its tag: of 300 characters 239 stay, between the 8
    // characters of the tag and the line feed.
    EXPECT_EQ(r.err, "[INFO ] " + std::string(239, 'x') + "\n");
}

TEST(Logger, RingReplayTable) {
    // lines logged -> (lines dumped, first line number dumped)
    struct Case {
        int logged;
        int dumped;
        int first;
    };
    // The ring keeps the newest 512 lines and replays them oldest first: after 600 lines, 600 -
    // 512 = 88 is the first one left. 512 and 513 sit on either side of the first overwrite.
    for (const Case c :
         {Case{0, 0, 0}, Case{3, 3, 0}, Case{512, 512, 0}, Case{513, 512, 1}, Case{600, 512, 88}}) {
        TempDir dir;
        const ChildResult r =
            RunChild({kProbe, std::to_string(c.logged), "dump"}, dir.path(), {StateHomeOf(dir)});
        const auto lines = SplitLines(r.out);
        ASSERT_EQ(static_cast<int>(lines.size()), c.dumped) << c.logged;
        for (int i = 0; i < c.dumped; ++i) {
            const std::string want = "line " + std::to_string(c.first + i);
            ASSERT_NE(lines[i].find(want), std::string::npos) << lines[i];
            ASSERT_EQ(lines[i].size(), 8 + want.size());
        }
    }
}

TEST(Logger, ReadOnlyDirectoryStillReachesStandardError) {
    TempDir dir;
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_read |
                                                 std::filesystem::perms::owner_exec);
    const ChildResult r = RunChild({kProbe, "2"}, dir.path(), {StateHomeOf(dir)});
    EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0);
    EXPECT_EQ(r.err, "[INFO ] line 0\n[WARN ] line 1\n");
    // Root may write despite the missing write permission, so the folder's absence is checked for
    // other users alone.
    if (geteuid() != 0) {
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "state"));
    }
}

TEST(Logger, ConcurrentWritersGetDistinctSlotsWithCompleteLines) {
    // The ring belongs to the whole test process, so the count starts from whatever was logged
    // earlier.
    const std::uint32_t before = LogRingSequence();
    auto writer = [](int id) {
        for (int i = 0; i < 100; ++i)
            LogInfo("writer %d line %d", id, i);
    };
    std::thread a(writer, 1), b(writer, 2);
    a.join();
    b.join();
    ASSERT_EQ(LogRingSequence() - before, 200u);
    int seen[3] = {0, 0, 0};
    for (std::uint32_t s = before; s < before + 200; ++s) {
        // The mask turns a running sequence number into a slot index, which needs a ring size that
        // is a power of two. The 200 lines fit in the ring, so none has been overwritten when it
        // is read.
        const LogSlot& slot = LogRingSlots()[s & (kLogRingSize - 1)];
        int id = 0, line = 0;
        ASSERT_EQ(std::sscanf(slot.text, "[INFO ] writer %d line %d\n", &id, &line), 2)
            << slot.text;
        // A line feed in a sscanf format also matches no white space at all, so the line's ending
        // needs this check of its own.
        ASSERT_EQ(slot.text[std::strlen(slot.text) - 1], '\n');
        ++seen[id];
    }
    EXPECT_EQ(seen[1], 100);
    EXPECT_EQ(seen[2], 100);
}

TEST(Logger, ElapsedMsOfOneSecondOfTicks) {
    EXPECT_DOUBLE_EQ(ElapsedMs(PerfFrequency()), 1000.0);
    EXPECT_DOUBLE_EQ(ElapsedMs(0), 0.0);
}

TEST(StringConv, RoundTripsNonAsciiAndSurrogatePairs) {
    const std::u16string text = u"Ünïcødé — 日本語 \U0001F600";
    EXPECT_EQ(FromUtf8(ToUtf8(text)), text);
    EXPECT_EQ(ToUtf8(u"€"), "\xE2\x82\xAC");
    // The literal is split because a hex escape takes every hex digit that follows, and "b" is
    // one. The invalid byte becomes one U+FFFD and the text after it survives.
    EXPECT_EQ(FromUtf8("a\xFF"
                       "b"),
              u"a\uFFFDb");
    // The first two bytes of the three-byte euro sign: each byte of the unfinished sequence gets
    // its own U+FFFD.
    EXPECT_EQ(FromUtf8("\xE2\x82"), u"\uFFFD\uFFFD");
}
