// LogCapture: reading the log ring from a mark (see LogCapture.h).
#include "support/LogCapture.h"

#include "base/Logger.h"

#include <algorithm>
#include <cstring>

namespace QuillmereTest {

LogCapture::LogCapture() : start(Quillmere::LogRingSequence()) {}

std::vector<std::string> LogCapture::Lines() const {
    const std::uint32_t now = Quillmere::LogRingSequence();
    std::uint32_t from = start;
    // Older lines have been written over: only the ring's last lines are there to read.
    if (now - from > Quillmere::kLogRingSize) from = now - Quillmere::kLogRingSize;
    const Quillmere::LogSlot* slots = Quillmere::LogRingSlots();
    std::vector<std::string> lines;
    for (std::uint32_t seq = from; seq != now; ++seq) {
        const char* text = slots[seq & (Quillmere::kLogRingSize - 1)].text;
        lines.emplace_back(text, strnlen(text, sizeof slots[0].text));
    }
    return lines;
}

int LogCapture::Count(const std::string& needle) const {
    int count = 0;
    for (const std::string& line : Lines())
        if (line.find(needle) != std::string::npos) ++count;
    return count;
}

bool LogCapture::HasLine(const std::string& line) const {
    const std::vector<std::string> lines = Lines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

bool LogCapture::HasPrefix(const std::string& prefix) const {
    for (const std::string& line : Lines())
        if (line.rfind(prefix, 0) == 0) return true;
    return false;
}

} // namespace QuillmereTest
