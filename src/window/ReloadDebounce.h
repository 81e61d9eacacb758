// ReloadDebounce: when to reload a document that changes on disk. A LaTeX run or a download
// writes its file in many steps; the reload waits until the file has stayed the same for a
// quiet spell, and happens only when the file differs from the one shown (a change in its
// folder, such as the notes file saved beside it, is no reason). A file deleted and written
// again is waited for. Pure: the caller hands in the file's stamps and the time; UI thread.
#pragma once

#include <cstdint>

namespace Quillmere {

// What identifies one version of the file (a missing file has exists == false).
struct FileVersion {
    bool exists = false;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;
    friend bool operator==(const FileVersion&, const FileVersion&) = default;
};

class ReloadDebounce {
  public:
    static constexpr std::int64_t kQuietMs = 300;

    enum class Step : std::uint8_t {
        Idle,   // nothing to wait for: the caller may stop polling
        Wait,   // poll again later
        Reload, // the file settled and differs from the one shown: reload it now
    };

    // The version now shown (after an open or a reload).
    void Shown(const FileVersion& version);
    // The watcher saw a change at `nowMs`; the file is now `version`.
    void Changed(const FileVersion& version, std::int64_t nowMs);
    // Polled while a change is pending, with the file's version at `nowMs`.
    Step Poll(const FileVersion& version, std::int64_t nowMs);
    bool Pending() const { return pending; }

  private:
    FileVersion shown;
    FileVersion seen; // the last version seen while waiting
    std::int64_t seenSince = 0;
    bool pending = false;
};

} // namespace Quillmere
