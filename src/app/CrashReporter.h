// Crash reporter: turns a fatal signal on any thread into "crash.txt" in the current directory
// (exception code, faulting address, symbolised stack of the faulting thread) and a replay of
// the log ring on standard error, then lets the system end the process as it ends any crashing
// program, so its own core-dump facility applies. Addresses are process virtual addresses.
// The signal handling itself lives in the per-system file (CrashHandler_linux.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

namespace Quillmere {

// At most this many frames of the faulting thread are written, innermost first.
constexpr int kCrashMaxFrames = 32;
// Symbol names longer than this are cut in the report.
constexpr int kCrashMaxSymbolLength = 2000;

// Installs the handler for SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT (dispositions are
// process-wide, so every thread is covered), gives the calling thread an alternate signal stack
// and starts the idle "Quillmere-Crash" thread that symbolises the frames after a crash. Call
// it as the very first statement of main, before anything that can fail. Safe to call again.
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

// Formats one frame line of the report into `out` (always NUL-terminated, cut to `capacity`)
// and returns its length. The first form that applies: symbol and source line known
// "  [i] symbol - file:line"; symbol known "  [i] symbol (addr: pc)"; neither "  [i] (addr: pc)".
// `symbol` and `file` may be null; `line` <= 0 means unknown. Async-signal-safe in practice
// (snprintf with integer and string conversions only).
std::size_t FormatCrashFrame(char* out, std::size_t capacity, int index, const char* symbol,
                             const char* file, int line, std::uint64_t pc);

} // namespace Quillmere
