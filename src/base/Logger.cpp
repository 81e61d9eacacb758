// Logger: ring, log file and standard error. The only shared mutable state is the sequence
// counter (one atomic increment per line); each caller composes its line in its own stack
// buffer, copies it into its slot and writes its own copy out, so a slot overwritten by a
// faster writer never reaches an output half-written.
#include "base/Logger.h"

#include "base/UserFolders.h"

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace Quillmere {
namespace {

LogSlot g_ring[kLogRingSize];
std::atomic<std::uint32_t> g_sequence{0};

std::FILE* LogFile() {
    // Thread-safe one-time open; a failed open (the folder cannot be made, no permission)
    // leaves null for the rest of the run: the lines still reach the ring and standard error.
    static std::FILE* file = []() -> std::FILE* {
        std::string error;
        if (!MakePrivateFolder(LogFilePath().parent_path(), error)) return nullptr;
        return std::fopen(LogFilePath().c_str(), "w");
    }();
    return file;
}

const char* Tag(LogLevel level) {
    switch (level) {
    case LogLevel::Info:
        return "INFO ";
    case LogLevel::Warn:
        return "WARN ";
    case LogLevel::Error:
        return "ERROR";
    }
    return "INFO ";
}

void LogLine(LogLevel level, const char* fmt, va_list args) {
    const std::uint32_t seq = g_sequence.fetch_add(1, std::memory_order_relaxed);
    LogSlot& slot = g_ring[seq & (kLogRingSize - 1)];

    char message[240];
    std::vsnprintf(message, sizeof message, fmt, args);
    char line[256];
    std::snprintf(line, sizeof line, "[%s] %s\n", Tag(level), message);

    slot.timestamp = PerfCounter();
    slot.level = level;
    std::memcpy(slot.text, line, sizeof line);

    if (std::FILE* file = LogFile()) {
        std::fputs(line, file);
        std::fflush(file);
    }
    std::fputs(line, stderr);
}

} // namespace

void LogInfo(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    LogLine(LogLevel::Info, fmt, args);
    va_end(args);
}

void LogWarn(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    LogLine(LogLevel::Warn, fmt, args);
    va_end(args);
}

void LogError(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    LogLine(LogLevel::Error, fmt, args);
    va_end(args);
}

std::filesystem::path LogFilePath() {
    return UserFolder(UserFolderKind::State) / "quillmere.log";
}

void DumpLogRing(int fd) {
    const std::uint32_t n = g_sequence.load(std::memory_order_relaxed);
    const std::uint32_t count = n < kLogRingSize ? n : kLogRingSize;
    const std::uint32_t first = n <= kLogRingSize ? 0 : n & (kLogRingSize - 1);
    for (std::uint32_t i = 0; i < count; ++i) {
        const LogSlot& slot = g_ring[(first + i) & (kLogRingSize - 1)];
        const std::size_t len = strnlen(slot.text, sizeof slot.text);
        std::size_t done = 0;
        while (done < len) {
            const ssize_t w = ::write(fd, slot.text + done, len - done);
            if (w <= 0) break;
            done += static_cast<std::size_t>(w);
        }
    }
}

const LogSlot* LogRingSlots() {
    return g_ring;
}
std::uint32_t LogRingSequence() {
    return g_sequence.load(std::memory_order_relaxed);
}

std::int64_t PerfCounter() {
    return std::chrono::steady_clock::now().time_since_epoch().count();
}

std::int64_t PerfFrequency() {
    static const std::int64_t frequency = [] {
        using Period = std::chrono::steady_clock::period;
        return static_cast<std::int64_t>(Period::den / Period::num);
    }();
    return frequency;
}

double ElapsedMs(std::int64_t ticks) {
    return static_cast<double>(ticks) * 1000.0 / static_cast<double>(PerfFrequency());
}

} // namespace Quillmere
