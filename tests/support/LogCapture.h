// LogCapture: the log lines written since it was made, read from the logger's in-memory ring
// (at most the ring's 512 most recent), for tests that check what was logged. UI or test
// thread; lines written by workers count once they are in the ring.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace QuillmereTest {

class LogCapture {
  public:
    LogCapture(); // starts at the ring's current end

    // Each line as written, with its tag and line feed ("[INFO ] text\n").
    std::vector<std::string> Lines() const;
    // Lines containing `needle`.
    int Count(const std::string& needle) const;
    bool Contains(const std::string& needle) const { return Count(needle) > 0; }
    // A line exactly equal to `line` (tag and line feed included).
    bool HasLine(const std::string& line) const;
    bool HasPrefix(const std::string& prefix) const;

  private:
    std::uint32_t start;
};

} // namespace QuillmereTest
