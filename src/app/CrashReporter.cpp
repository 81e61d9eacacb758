// Crash reporter: the line formats of "crash.txt", shared by every system's signal or exception
// handler. Runs on the crashing thread inside the handler, so it formats into caller buffers
// with snprintf (integer and string conversions only) and never allocates.
#include "app/CrashReporter.h"

#include <cstdio>

namespace Quillmere {
namespace {

std::size_t Clip(int written, std::size_t capacity) {
    if (written < 0 || capacity == 0) return 0;
    const std::size_t n = static_cast<std::size_t>(written);
    return n < capacity ? n : capacity - 1;
}

} // namespace

std::size_t FormatCrashHeader(char* out, std::size_t capacity, std::uint32_t code,
                              std::uint64_t address) {
    return Clip(std::snprintf(out, capacity, "Crash! ExceptionCode: 0x%08X at Address: 0x%llx\n",
                              code, static_cast<unsigned long long>(address)),
                capacity);
}

std::size_t FormatAccessViolation(char* out, std::size_t capacity, bool writing,
                                  std::uint64_t address) {
    return Clip(std::snprintf(out, capacity, "Access violation %s address 0x%llx\n",
                              writing ? "writing" : "reading",
                              static_cast<unsigned long long>(address)),
                capacity);
}

std::size_t FormatCrashFrame(char* out, std::size_t capacity, int index, const char* symbol,
                             const char* file, int line, std::uint64_t pc) {
    const unsigned long long addr = pc;
    int written;
    if (symbol && *symbol && file && *file && line > 0) {
        written = std::snprintf(out, capacity, "  [%d] %.*s - %s:%d\n", index,
                                kCrashMaxSymbolLength, symbol, file, line);
    } else if (symbol && *symbol) {
        written = std::snprintf(out, capacity, "  [%d] %.*s (addr: %llx)\n", index,
                                kCrashMaxSymbolLength, symbol, addr);
    } else {
        written = std::snprintf(out, capacity, "  [%d] (addr: %llx)\n", index, addr);
    }
    return Clip(written, capacity);
}

} // namespace Quillmere
