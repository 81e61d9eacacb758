// Crash reporter: child processes crash on purpose (faults of every kind, deep and overflowing
// stacks, worker threads, abort, heap corruption) and leave a report named by the time in their
// state folder (a scratch one per test), the ring replay on standard error ending with where
// the report went, and the original signal as their exit status. Also the line formats, the
// report names and keeping the newest five.
#include "app/CrashReporter.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstring>
#include <ctime>
#include <sys/wait.h>
#include <unistd.h>

using namespace Quillmere;
using namespace QuillmereTest;

namespace {

const std::string kProbe = std::string(QM_PROBE_DIR) + "/quillmere_crash_probe";
const std::string kProbeSource = std::string(QM_SOURCE_DIR) + "/tests/probes/crash_probe.cpp";
const std::string kRingStart = "=== Quillmere PDF Reader Ring Log Dump ===";
const std::string kRingEnd = "=== End Ring Log Dump ===";
const std::string kNoticeStart = "[Quillmere] Unhandled exception \xE2\x80\x94 crash details ";

// The child's state folder inside the test's directory, and the reader's folder in it.
std::filesystem::path StateHome(const TempDir& dir) {
    return dir.path() / "state";
}
std::filesystem::path ReportFolder(const TempDir& dir) {
    return StateHome(dir) / "quillmere";
}

struct Frame {
    int index = -1;
    std::string symbol; // empty in the address-only form
    std::string file;   // empty unless the source line is known
    int line = 0;
};

struct CrashRun {
    ChildResult child;
    std::filesystem::path reportFile;    // the report this run wrote (empty: none)
    std::vector<std::string> report;     // its lines up to the log ring
    std::vector<std::string> reportRing; // the log ring lines in the report
    std::string code;                    // the header's eight hex digits
    std::string accessLine;              // "" when the report has none
    std::vector<Frame> frames;
    int faultLine = 0;   // the probe's "FAULT <line>"
    std::string address; // the probe's "ADDRESS <hex>"
};

bool IsHex(const std::string& text, bool upper) {
    if (text.empty()) return false;
    for (const char c : text) {
        const bool letter = upper ? (c >= 'A' && c <= 'F') : (c >= 'a' && c <= 'f');
        if (!(std::isdigit(static_cast<unsigned char>(c)) || letter)) return false;
    }
    return true;
}

bool IsNumber(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c));
    });
}

bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// "Crash! ExceptionCode: 0x%08X at Address: 0x<hex>": returns the eight digits, or "".
std::string ParseHeader(const std::string& line) {
    const std::string lead = "Crash! ExceptionCode: 0x", mid = " at Address: 0x";
    if (!StartsWith(line, lead) || line.size() < lead.size() + 8) return "";
    const std::string code = line.substr(lead.size(), 8);
    const std::string rest = line.substr(lead.size() + 8);
    if (!IsHex(code, true) || !StartsWith(rest, mid) || !IsHex(rest.substr(mid.size()), false)) {
        return "";
    }
    return code;
}

bool IsAccessLine(const std::string& line) {
    for (const std::string lead :
         {"Access violation reading address 0x", "Access violation writing address 0x"}) {
        if (StartsWith(line, lead) && IsHex(line.substr(lead.size()), false)) return true;
    }
    return false;
}

// One of "  [i] symbol - file:line", "  [i] symbol (addr: hex)", "  [i] (addr: hex)".
bool ParseFrame(const std::string& line, Frame& frame) {
    const std::size_t close = line.find("] ");
    if (!StartsWith(line, "  [") || close == std::string::npos) return false;
    const std::string index = line.substr(3, close - 3);
    const std::string rest = line.substr(close + 2);
    if (!IsNumber(index) || rest.empty()) return false;
    frame = {std::stoi(index), "", "", 0};
    const std::size_t addr = rest.rfind("(addr: ");
    if (addr != std::string::npos && rest.back() == ')' &&
        IsHex(rest.substr(addr + 7, rest.size() - addr - 8), false)) {
        if (addr == 0) return true;
        if (addr < 2 || rest[addr - 1] != ' ') return false;
        frame.symbol = rest.substr(0, addr - 1);
        return true;
    }
    const std::size_t dash = rest.rfind(" - ");
    const std::size_t colon = rest.rfind(':');
    if (dash == std::string::npos || dash == 0 || colon == std::string::npos || colon < dash + 4 ||
        !IsNumber(rest.substr(colon + 1))) {
        return false;
    }
    frame.symbol = rest.substr(0, dash);
    frame.file = rest.substr(dash + 3, colon - dash - 3);
    frame.line = std::stoi(rest.substr(colon + 1));
    return true;
}

// Runs the probe with its state folder in `dir`, finds the one report it added and checks the
// parts every report shares: the header, the optional access-violation line, then 1 to 32 frame
// lines numbered from 0 in one of the three forms, then the log ring between its markers.
CrashRun RunCrash(const TempDir& dir, const std::vector<std::string>& args) {
    CrashRun run;
    std::vector<std::string> argv = {kProbe};
    argv.insert(argv.end(), args.begin(), args.end());
    const std::vector<std::filesystem::path> before = ListCrashReports(ReportFolder(dir));
    run.child = RunChild(argv, dir.path(), {"XDG_STATE_HOME=" + StateHome(dir).string()});
    for (const std::string& line : SplitLines(run.child.out)) {
        if (StartsWith(line, "FAULT ")) run.faultLine = std::stoi(line.substr(6));
        if (StartsWith(line, "ADDRESS ")) run.address = line.substr(8);
    }
    std::vector<std::filesystem::path> added;
    for (const auto& report : ListCrashReports(ReportFolder(dir)))
        if (std::find(before.begin(), before.end(), report) == before.end())
            added.push_back(report);
    EXPECT_LE(added.size(), 1u);
    if (added.empty()) return run;
    run.reportFile = added.front();
    std::vector<std::string> lines = SplitLines(ReadFile(run.reportFile));
    const auto ringStart = std::find(lines.begin(), lines.end(), kRingStart);
    EXPECT_NE(ringStart, lines.end()) << "no log ring in the report";
    if (ringStart != lines.end()) {
        EXPECT_EQ(lines.back(), kRingEnd);
        run.reportRing.assign(ringStart + 1, lines.end() - 1);
        lines.erase(ringStart, lines.end());
    }
    run.report = lines;
    EXPECT_FALSE(run.report.empty());
    if (run.report.empty()) return run;
    run.code = ParseHeader(run.report[0]);
    EXPECT_NE(run.code, "") << run.report[0];
    std::size_t next = 1;
    if (next < run.report.size() && IsAccessLine(run.report[next])) {
        run.accessLine = run.report[next++];
    }
    for (; next < run.report.size(); ++next) {
        Frame frame;
        EXPECT_TRUE(ParseFrame(run.report[next], frame))
            << "not a frame line: '" << run.report[next] << "'";
        EXPECT_EQ(frame.index, static_cast<int>(run.frames.size())) << run.report[next];
        run.frames.push_back(frame);
    }
    EXPECT_GE(run.frames.size(), 1u);
    EXPECT_LE(run.frames.size(), static_cast<std::size_t>(kCrashMaxFrames));
    return run;
}

bool DiedOf(const ChildResult& child, int signo) {
    return WIFSIGNALED(child.status) && WTERMSIG(child.status) == signo;
}

std::string Hex8(std::uint32_t code) {
    char text[9];
    std::snprintf(text, sizeof text, "%08X", code);
    return text;
}

// The ring replay must be the last thing on standard error: start marker, the ring, end
// marker, and the notice naming the report (or why there is none). The report holds the same
// ring. Returns the ring's lines.
std::vector<std::string> ReplayedRing(const CrashRun& run) {
    const std::string& err = run.child.err;
    const auto lines = SplitLines(err);
    const auto start = std::find(lines.begin(), lines.end(), kRingStart);
    EXPECT_NE(start, lines.end()) << err;
    EXPECT_GE(lines.size(), 3u);
    if (start == lines.end() || lines.size() < 3) return {};
    EXPECT_EQ(lines[lines.size() - 2], kRingEnd);
    if (!run.reportFile.empty()) {
        EXPECT_EQ(lines.back(), kNoticeStart + "written to " + run.reportFile.string());
        EXPECT_EQ(run.reportRing, std::vector<std::string>(start + 1, lines.end() - 2));
    } else {
        EXPECT_EQ(lines.back().rfind(kNoticeStart + "could not be written", 0), 0u) << lines.back();
    }
    EXPECT_EQ(err.back(), '\n');
    return {start + 1, lines.end() - 2};
}

} // namespace

TEST(CrashReporter, FaultsAreReportedWithCodeAccessAndTheFaultingLineFirst) {
    struct Case {
        const char* kind;
        int signo;
        std::uint32_t code;
        const char* access; // "reading", "writing" or "" for no access-violation line
        const char* function;
    };
    const Case cases[] = {
        {"null-read", SIGSEGV, 0xC0000005, "reading", "CrashProbe::ReadAt(int volatile*)"},
        {"write-readonly", SIGSEGV, 0xC0000005, "writing", "CrashProbe::WriteAt(int volatile*)"},
        {"bus-error", SIGBUS, 0xC0000005, "reading", "CrashProbe::ReadAt(int volatile*)"},
        {"illegal", SIGILL, 0xC000001D, "", "CrashProbe::IllegalInstruction()"},
        {"divide", SIGFPE, 0xC0000094, "", "CrashProbe::DivideIntegers(int, int)"},
        {"float-divide", SIGFPE, 0xC000008E, "", "CrashProbe::DivideFloats(double, double)"},
        {"worker", SIGSEGV, 0xC0000005, "reading", "CrashProbe::ReadAt(int volatile*)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        TempDir dir;
        const CrashRun run = RunCrash(dir, {c.kind});
        EXPECT_TRUE(DiedOf(run.child, c.signo)) << run.child.status << "\n" << run.child.err;
        ASSERT_FALSE(run.frames.empty());
        EXPECT_EQ(run.code, Hex8(c.code));
        if (*c.access) {
            const std::string address = run.address.empty() ? "0x0" : run.address;
            EXPECT_EQ(run.accessLine,
                      std::string("Access violation ") + c.access + " address " + address);
        } else {
            EXPECT_EQ(run.accessLine, "");
        }
        ASSERT_GT(run.faultLine, 0);
        EXPECT_EQ(run.report[run.accessLine.empty() ? 1 : 2], "  [0] " + std::string(c.function) +
                                                                  " - " + kProbeSource + ":" +
                                                                  std::to_string(run.faultLine));
        EXPECT_EQ(ReplayedRing(run).size(), 0u);
    }
}

TEST(CrashReporter, WorkerCrashShowsOnlyTheWorkersStack) {
    TempDir dir;
    const CrashRun run = RunCrash(dir, {"worker"});
    ASSERT_GE(run.frames.size(), 2u);
    EXPECT_EQ(run.frames[1].symbol, "CrashProbe::WorkerBody()");
    for (const Frame& f : run.frames) {
        EXPECT_EQ(f.symbol.find("RunOnWorker"), std::string::npos) << f.symbol;
        EXPECT_NE(f.symbol, "main");
    }
}

TEST(CrashReporter, SignalsSentByTheProgramHaveNoAccessLineAndNameTheCaller) {
    struct Case {
        const char* kind;
        int signo;
        std::uint32_t code;
        const char* caller;
    };
    for (const Case c : {Case{"abort", SIGABRT, 0x40000015, "CrashProbe::CallAbort()"},
                         Case{"raise-segv", SIGSEGV, 0xC0000005, "CrashProbe::RaiseSegv()"}}) {
        SCOPED_TRACE(c.kind);
        TempDir dir;
        const CrashRun run = RunCrash(dir, {c.kind});
        EXPECT_TRUE(DiedOf(run.child, c.signo)) << run.child.status;
        EXPECT_EQ(run.code, Hex8(c.code));
        EXPECT_EQ(run.accessLine, "");
        const auto caller = std::find_if(run.frames.begin(), run.frames.end(),
                                         [&](const Frame& f) { return f.symbol == c.caller; });
        ASSERT_NE(caller, run.frames.end());
        EXPECT_GT(caller->index, 0); // frame 0 is inside the C library's signal sending
        EXPECT_EQ(caller->file, kProbeSource);
        EXPECT_EQ(caller->line, run.faultLine);
    }
}

TEST(CrashReporter, DeepStackIsCutAfterFrame31) {
    TempDir dir;
    const CrashRun run = RunCrash(dir, {"deep"});
    EXPECT_TRUE(DiedOf(run.child, SIGSEGV));
    ASSERT_EQ(run.frames.size(), 32u);
    EXPECT_EQ(run.frames[0].symbol, "CrashProbe::ReadAt(int volatile*)");
    EXPECT_EQ(run.frames[0].line, run.faultLine);
    for (int i = 1; i < 32; ++i) {
        EXPECT_EQ(run.frames[i].symbol, "CrashProbe::Recurse(int)") << i;
        EXPECT_EQ(run.frames[i].file, kProbeSource) << i;
    }
    EXPECT_EQ(run.report.back().rfind("  [31] ", 0), 0u);
}

TEST(CrashReporter, StackOverflowIsReportedFromTheAlternateStack) {
    // The main thread's alternate stack comes from InstallCrashReporter, the worker's from
    // InstallCrashAltStackForThisThread, as the thread pool's workers do.
    // "hooked-overflow": a thread that gets it from the start hook, as the pool's workers and
    // the search thread do.
    for (const char* kind : {"overflow", "worker-overflow", "hooked-overflow"}) {
        SCOPED_TRACE(kind);
        TempDir dir;
        const CrashRun run = RunCrash(dir, {kind});
        EXPECT_TRUE(DiedOf(run.child, SIGSEGV)) << run.child.status;
        EXPECT_EQ(run.code, "C0000005");
        EXPECT_EQ(run.accessLine.rfind("Access violation writing address 0x", 0), 0u);
        ASSERT_EQ(run.frames.size(), 32u);
        for (const Frame& f : run.frames)
            EXPECT_EQ(f.symbol, "CrashProbe::Overflow(int)");
        ReplayedRing(run);
    }
}

TEST(CrashReporter, RingReplayAfter600LinesHoldsTheLast512OldestFirst) {
    TempDir dir;
    const CrashRun run = RunCrash(dir, {"null-read", "600"});
    EXPECT_TRUE(DiedOf(run.child, SIGSEGV));
    const auto ring = ReplayedRing(run);
    ASSERT_EQ(ring.size(), 512u);
    for (int i = 0; i < 512; ++i) {
        ASSERT_EQ(ring[i], "[INFO ] line " + std::to_string(88 + i)) << i;
    }
}

TEST(CrashReporter, SecondCrashKeepsTheFirstReport) {
    TempDir dir;
    const CrashRun first = RunCrash(dir, {"deep"});
    ASSERT_EQ(first.frames.size(), 32u);
    const std::string firstBytes = ReadFile(first.reportFile);
    const CrashRun second = RunCrash(dir, {"illegal"});
    ASSERT_FALSE(second.reportFile.empty());
    EXPECT_NE(second.reportFile, first.reportFile);
    EXPECT_EQ(second.code, "C000001D");
    EXPECT_LT(second.frames.size(), 32u);
    for (const Frame& f : second.frames)
        EXPECT_NE(f.symbol, "CrashProbe::Recurse(int)");
    EXPECT_EQ(second.frames[0].symbol, "CrashProbe::IllegalInstruction()");
    // The first report is still there, unchanged, and older by its name.
    EXPECT_EQ(ReadFile(first.reportFile), firstBytes);
    EXPECT_EQ(ListCrashReports(ReportFolder(dir)),
              (std::vector<std::filesystem::path>{first.reportFile, second.reportFile}));
}

TEST(CrashReporter, ReportFolderIsPrivateAndHoldsNoOtherFile) {
    TempDir dir;
    const CrashRun run = RunCrash(dir, {"null-read"});
    ASSERT_FALSE(run.reportFile.empty());
    EXPECT_EQ(run.reportFile.parent_path(), ReportFolder(dir));
    EXPECT_TRUE(IsCrashReportName(run.reportFile.filename().string()));
    const auto perms = std::filesystem::status(ReportFolder(dir)).permissions();
    EXPECT_EQ(perms & std::filesystem::perms::all, std::filesystem::perms::owner_all);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "crash.txt")); // not the working folder
}

TEST(CrashReporter, UnwritableReportStillReplaysTheRingAndSaysWhy) {
    // A state folder that cannot be made (a plain file stands where its parent should be), and
    // one that exists but takes no new report: read-only, or, for root (who writes into
    // read-only folders), every name of the next seconds already taken by a folder.
    for (const bool folderExists : {false, true}) {
        SCOPED_TRACE(folderExists ? "read-only folder" : "no folder");
        TempDir dir;
        std::string why;
        if (!folderExists) {
            WriteFile(StateHome(dir), "not a folder");
            why = "could not be written: cannot make the folder " + ReportFolder(dir).string();
        } else {
            std::filesystem::create_directories(ReportFolder(dir));
            if (geteuid() == 0) {
                const std::int64_t now = std::time(nullptr);
                char name[64];
                // The reporter tries nine names a second.
                for (std::int64_t s = now - 1; s <= now + 20; ++s) {
                    for (int n = 1; n <= 9; ++n) {
                        FormatCrashReportName(name, sizeof name, s, n);
                        std::filesystem::create_directory(ReportFolder(dir) / name);
                    }
                }
                why = "could not be written to " + ReportFolder(dir).string() + ": File exists";
            } else {
                std::filesystem::permissions(ReportFolder(dir),
                                             std::filesystem::perms::owner_read |
                                                 std::filesystem::perms::owner_exec);
                why =
                    "could not be written to " + ReportFolder(dir).string() + ": Permission denied";
            }
        }
        const CrashRun run = RunCrash(dir, {"null-read", "3"});
        EXPECT_TRUE(DiedOf(run.child, SIGSEGV)) << run.child.status;
        EXPECT_TRUE(run.reportFile.empty());
        const auto ring = ReplayedRing(run);
        EXPECT_EQ(ring,
                  (std::vector<std::string>{"[INFO ] line 0", "[INFO ] line 1", "[INFO ] line 2"}));
        const auto lines = SplitLines(run.child.err);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back().rfind(kNoticeStart + why, 0), 0u) << lines.back();
        std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add);
    }
}

TEST(CrashReporter, ANewReportKeepsTheNewestFiveAndLeavesOtherFiles) {
    TempDir dir;
    std::filesystem::create_directories(ReportFolder(dir));
    // Six older reports (one a second report of its second) and files that are not reports.
    const std::vector<std::string> old = {
        "crash-2020-01-01T00-00-00.txt", "crash-2020-01-01T00-00-00-2.txt",
        "crash-2021-06-30T12-00-00.txt", "crash-2022-02-02T02-02-02.txt",
        "crash-2023-03-03T03-03-03.txt", "crash-2024-04-04T04-04-04.txt"};
    for (const std::string& name : old)
        WriteFile(ReportFolder(dir) / name, name);
    for (const char* other : {"crash.txt", "crash-notes.txt", "quillmere.log"})
        WriteFile(ReportFolder(dir) / other, other);

    const CrashRun run = RunCrash(dir, {"null-read"});
    ASSERT_FALSE(run.reportFile.empty());
    // Start-up pruned to five; the new report pushed the oldest of those out.
    std::vector<std::filesystem::path> expected;
    for (std::size_t i = 2; i < old.size(); ++i)
        expected.push_back(ReportFolder(dir) / old[i]);
    expected.push_back(run.reportFile);
    EXPECT_EQ(ListCrashReports(ReportFolder(dir)), expected);
    for (const char* other : {"crash.txt", "crash-notes.txt", "quillmere.log"})
        EXPECT_TRUE(std::filesystem::exists(ReportFolder(dir) / other)) << other;
}

TEST(CrashReporter, ReportNamesFollowTheTimeInUtc) {
    struct Case {
        std::int64_t seconds;
        int sequence;
        const char* name;
    };
    for (const Case c : {Case{0, 1, "crash-1970-01-01T00-00-00.txt"},
                         Case{951782400, 1, "crash-2000-02-29T00-00-00.txt"},
                         Case{1797384225, 1, "crash-2026-12-16T01-23-45.txt"},
                         Case{1797384225, 2, "crash-2026-12-16T01-23-45-2.txt"},
                         Case{4102444799, 12, "crash-2099-12-31T23-59-59-12.txt"}}) {
        char out[64];
        EXPECT_EQ(FormatCrashReportName(out, sizeof out, c.seconds, c.sequence),
                  std::strlen(c.name));
        EXPECT_STREQ(out, c.name);
        EXPECT_TRUE(IsCrashReportName(c.name)) << c.name;
    }
    char small[10];
    EXPECT_EQ(FormatCrashReportName(small, sizeof small, 0, 1), 0u);
    for (const char* name : {"crash.txt", "crash-2026-12-16T01-23-45.log", "crash-notes.txt",
                             "crash-2026-12-16 01-23-45.txt", "crash-2026-12-16T01-23-45-1.txt",
                             "crash-2026-12-16T01-23-45-x.txt", "xcrash-2026-12-16T01-23-45.txt"})
        EXPECT_FALSE(IsCrashReportName(name)) << name;
}

TEST(CrashReporter, PruningKeepsTheNewestByTheTimeInTheirNames) {
    TempDir dir;
    // Written newest first, so that neither the order of creation nor the file times can
    // stand in for the names.
    const std::vector<std::string> names = {
        "crash-2026-12-16T01-23-45-10.txt", "crash-2026-12-16T01-23-45-2.txt",
        "crash-2026-12-16T01-23-45.txt",    "crash-2026-12-15T23-59-59.txt",
        "crash-2025-01-01T00-00-00.txt",    "crash-2019-07-07T07-07-07.txt",
        "crash-2019-07-07T07-07-06.txt"};
    for (const std::string& name : names)
        WriteFile(dir.path() / name, name);
    std::filesystem::create_directory(dir.path() / "crash-2030-01-01T00-00-00.txt"); // a folder
    const auto kept = PruneCrashReports(dir.path(), 5);
    std::vector<std::filesystem::path> expected;
    for (int i = 4; i >= 0; --i)
        expected.push_back(dir.path() / names[static_cast<std::size_t>(i)]);
    EXPECT_EQ(kept, expected);
    EXPECT_EQ(ListCrashReports(dir.path()), expected);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / names[5]));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / names[6]));
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "crash-2030-01-01T00-00-00.txt"));
    // Fewer than five: nothing goes; a missing folder has none.
    EXPECT_EQ(PruneCrashReports(dir.path(), 5), expected);
    EXPECT_TRUE(PruneCrashReports(dir.path() / "absent", 5).empty());
}

TEST(CrashReporter, CrashInsideTheAllocatorDoesNotHangTheReport) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer's allocator replaces glibc's";
#else
    // glibc aborts with its arena lock held; symbolising on the faulting thread would wait for
    // that lock forever (the probe's alarm would then end it with SIGALRM).
    TempDir dir;
    const CrashRun run = RunCrash(dir, {"heap-corruption"});
    EXPECT_TRUE(DiedOf(run.child, SIGABRT)) << run.child.status << "\n" << run.child.err;
    EXPECT_EQ(run.code, "40000015");
    const auto caller = std::find_if(run.frames.begin(), run.frames.end(), [](const Frame& f) {
        return f.symbol == "CrashProbe::CorruptHeapAndFree()";
    });
    ASSERT_NE(caller, run.frames.end());
    EXPECT_EQ(caller->line, run.faultLine);
    ReplayedRing(run);
#endif
}

TEST(CrashReporter, ForkedChildWithoutTheSymboliserReportsAddresses) {
    TempDir dir;
    const CrashRun run = RunCrash(dir, {"forked-child", "2"});
    ASSERT_TRUE(WIFEXITED(run.child.status));
    EXPECT_EQ(WEXITSTATUS(run.child.status), SIGSEGV);
    EXPECT_EQ(run.code, "C0000005");
    EXPECT_EQ(run.accessLine, "Access violation reading address 0x0");
    EXPECT_GE(run.frames.size(), 3u); // ReadAt, CrashInForkedChild, main at least
    for (const Frame& f : run.frames)
        EXPECT_EQ(f.symbol, "");
    EXPECT_EQ(ReplayedRing(run), (std::vector<std::string>{"[INFO ] line 0", "[INFO ] line 1"}));
}

TEST(CrashReporter, ExceptionCodesFollowTheSignalAndItsKind) {
    struct Case {
        int signo, siCode;
        std::uint32_t code;
    };
    for (const Case c : {Case{SIGSEGV, SEGV_MAPERR, 0xC0000005},
                         Case{SIGBUS, BUS_ADRERR, 0xC0000005}, Case{SIGILL, ILL_ILLOPN, 0xC000001D},
                         Case{SIGFPE, FPE_INTDIV, 0xC0000094}, Case{SIGFPE, FPE_INTOVF, 0xC0000095},
                         Case{SIGFPE, FPE_FLTDIV, 0xC000008E}, Case{SIGFPE, FPE_FLTOVF, 0xC0000091},
                         Case{SIGFPE, FPE_FLTUND, 0xC0000093}, Case{SIGFPE, FPE_FLTRES, 0xC000008F},
                         Case{SIGFPE, FPE_FLTINV, 0xC0000090}, Case{SIGFPE, FPE_FLTSUB, 0xC0000090},
                         Case{SIGABRT, SI_TKILL, 0x40000015}, Case{SIGTERM, SI_USER, 0}}) {
        EXPECT_EQ(CrashExceptionCode(c.signo, c.siCode), c.code) << c.signo << " " << c.siCode;
    }
}

TEST(CrashReporter, LineFormats) {
    char out[4096];
    FormatCrashHeader(out, sizeof out, 0xC0000005, 0x55d1837c67aa);
    EXPECT_STREQ(out, "Crash! ExceptionCode: 0xC0000005 at Address: 0x55d1837c67aa\n");
    FormatAccessViolation(out, sizeof out, false, 0);
    EXPECT_STREQ(out, "Access violation reading address 0x0\n");
    FormatAccessViolation(out, sizeof out, true, 0x7f00dead0000);
    EXPECT_STREQ(out, "Access violation writing address 0x7f00dead0000\n");

    EXPECT_EQ(FormatCrashFrame(out, sizeof out, 0, "Load(int*)", "/src/a.cpp", 12, 0x1234),
              std::strlen("  [0] Load(int*) - /src/a.cpp:12\n"));
    EXPECT_STREQ(out, "  [0] Load(int*) - /src/a.cpp:12\n");
    FormatCrashFrame(out, sizeof out, 3, "memcpy", nullptr, 0, 0x7fABCdef);
    EXPECT_STREQ(out, "  [3] memcpy (addr: 7fabcdef)\n");
    FormatCrashFrame(out, sizeof out, 4, "memcpy", "/src/a.cpp", 0, 0x10);
    EXPECT_STREQ(out, "  [4] memcpy (addr: 10)\n");
    FormatCrashFrame(out, sizeof out, 31, nullptr, "/src/a.cpp", 7, 0xffffffffff600000ull);
    EXPECT_STREQ(out, "  [31] (addr: ffffffffff600000)\n");

    // Symbol names are cut at 2000 characters; a short buffer cuts the whole line.
    const std::string longName(2500, 'n');
    FormatCrashFrame(out, sizeof out, 1, longName.c_str(), nullptr, 0, 0xab);
    EXPECT_EQ(std::string(out), "  [1] " + std::string(2000, 'n') + " (addr: ab)\n");
    char small[16];
    EXPECT_EQ(FormatCrashFrame(small, sizeof small, 1, longName.c_str(), nullptr, 0, 0xab), 15u);
    EXPECT_EQ(std::string(small), "  [1] nnnnnnnnn");
}
