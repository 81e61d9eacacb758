// Crash reporter: turns a fatal signal on any thread into a report in the reader's state folder
// ($XDG_STATE_HOME/quillmere, see UserFolders.h) named by the crash's date and time in UTC
// ("crash-2026-12-16T01-23-45.txt": exception code, faulting address, symbolised stack of the
// faulting thread, then the log ring), keeps the newest kCrashReportsKept reports, replays the
// log ring on standard error with a last line saying where the report went (or why it could
// not be written), then lets the system end the process as it ends any crashing program, so
// its own core-dump facility applies. Addresses are process virtual addresses. The signal
// handling itself lives in the per-system file (CrashHandler_linux.cpp); naming and pruning
// are here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace Quillmere {

// At most this many frames of the faulting thread are written, innermost first.
constexpr int kCrashMaxFrames = 32;
// Symbol names longer than this are cut in the report.
constexpr int kCrashMaxSymbolLength = 2000;

// How many crash reports the folder keeps: a new report removes the oldest beyond these.
constexpr int kCrashReportsKept = 5;

// Marker lines around the log ring, in the report and on standard error.
inline constexpr char kCrashRingStart[] = "=== Quillmere PDF Reader Ring Log Dump ===\n";
inline constexpr char kCrashRingEnd[] = "=== End Ring Log Dump ===\n";

// Installs the handler for SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT (dispositions are
// process-wide, so every thread is covered), gives the calling thread an alternate signal stack
// and starts the idle "Quillmere-Crash" thread that symbolises the frames after a crash. It
// also prepares the report folder (created 0700), removes reports beyond the newest
// kCrashReportsKept and notes which one a new report will replace, so that the handler only
// opens, writes and unlinks. Call it as the very first statement of main, before anything that
// can fail. Safe to call again.
// Returns false when a handler could not be installed (the others still are).
bool InstallCrashReporter();

// Gives the calling thread its own alternate signal stack, released when the thread exits.
// Every long-lived thread calls it first thing (the thread pool's workers do): a thread without
// one is still reported for ordinary faults, but a stack overflow on it is not, because the
// handler would have to run on the very stack that just overflowed and the kernel kills the
// process instead. Safe to call again on the same thread. Returns false if no stack could be set.
bool InstallCrashAltStackForThisThread();

// The exception code the report prints for a signal and its si_code, in the codes a Windows
// crash report uses: SIGSEGV and SIGBUS 0xC0000005 (access violation), SIGILL 0xC000001D,
// SIGFPE by kind (integer divide 0xC0000094, integer overflow 0xC0000095, float divide
// 0xC000008E, overflow 0xC0000091, underflow 0xC0000093, inexact 0xC000008F, invalid and any
// other kind 0xC0000090), SIGABRT 0x40000015 (fatal application exit). 0 for other signals.
std::uint32_t CrashExceptionCode(int signo, int siCode);

// The header line "Crash! ExceptionCode: 0x%08X at Address: %p\n" and the access-violation line
// "Access violation reading|writing address %p\n". Pointers are printed as "0x" and lower-case
// hex, which is glibc's "%p" for every pointer except null, printed "0x0" instead of "(nil)".
std::size_t FormatCrashHeader(char* out, std::size_t capacity, std::uint32_t code,
                              std::uint64_t address);
std::size_t FormatAccessViolation(char* out, std::size_t capacity, bool writing,
                                  std::uint64_t address);

// The folder crash reports are written to.
std::filesystem::path CrashReportFolder();

// The report's file name for a crash at `unixSeconds` (UTC): "crash-YYYY-MM-DDTHH-MM-SS.txt",
// or "crash-...-SS-N.txt" for the N-th report within the same second (N > 1). Written into
// `out` (NUL-terminated); returns the length, 0 when it does not fit. Integer arithmetic only:
// safe in a signal handler.
std::size_t FormatCrashReportName(char* out, std::size_t capacity, std::int64_t unixSeconds,
                                  int sequence);

// Whether `name` is a crash report's file name as FormatCrashReportName writes them.
bool IsCrashReportName(std::string_view name);

// The crash reports in `folder`, oldest first (by the time in their names).
std::vector<std::filesystem::path> ListCrashReports(const std::filesystem::path& folder);

// Removes the oldest crash reports in `folder` until at most `keep` are left; other files are
// never touched. Returns the reports left, oldest first.
std::vector<std::filesystem::path> PruneCrashReports(const std::filesystem::path& folder, int keep);

// Formats one frame line of the report into `out` (always NUL-terminated, cut to `capacity`)
// and returns its length. The first form that applies: symbol and source line known
// "  [i] symbol - file:line"; symbol known "  [i] symbol (addr: pc)"; neither "  [i] (addr: pc)".
// `symbol` and `file` may be null; `line` <= 0 means unknown. Async-signal-safe in practice
// (snprintf with integer and string conversions only).
std::size_t FormatCrashFrame(char* out, std::size_t capacity, int index, const char* symbol,
                             const char* file, int line, std::uint64_t pc);

} // namespace Quillmere
