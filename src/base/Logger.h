// Logger: the program's only diagnostic channel, usable from any thread before anything else
// exists. Each call writes one "[TAG  ] message\n" line to a 512-slot in-memory ring (replayed
// by the crash reporter), to "quillmere.log" in the reader's state folder
// ($XDG_STATE_HOME/quillmere, else ~/.local/state/quillmere; see UserFolders.h), made fresh by
// the first line of every run, and to standard error.
// Wide strings are logged as UTF-8 with "%s" after ToUtf8 (see StringConv.h).
#pragma once

#include <cstdint>
#include <filesystem>

namespace Quillmere {

enum class LogLevel : std::uint8_t { Info = 1, Warn = 2, Error = 3 };

// One line of the ring. `text` holds the complete line with its line feed.
struct LogSlot {
    char text[256];
    std::int64_t timestamp; // PerfCounter() when the line was logged
    LogLevel level;
};

constexpr std::uint32_t kLogRingSize = 512; // a power of two: the slot is seq & (size - 1)

void LogInfo(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void LogWarn(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void LogError(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Where the log file of this run is written.
std::filesystem::path LogFilePath();

// Writes the ring's lines, oldest first, to `fd` with plain write(2) calls: safe to call from a
// signal handler. The crash reporter frames it with its own marker lines.
void DumpLogRing(int fd = 2);

// Read-only view of the ring for tests and the crash reporter.
const LogSlot* LogRingSlots();
std::uint32_t LogRingSequence();

// Monotonic high-resolution counter (the performance counter) and its frequency.
std::int64_t PerfCounter();
std::int64_t PerfFrequency();
// ticks × 1000 / frequency, in double precision.
double ElapsedMs(std::int64_t ticks);

} // namespace Quillmere
