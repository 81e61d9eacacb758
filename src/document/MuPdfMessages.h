// MuPdfMessages: where MuPDF's own warnings and errors go. One per base context (its clones
// inherit the callbacks): every message is written to the log, at WARN or ERROR, with the name
// of the file being read, so a damaged PDF leaves a trail that explains what happened. A
// message repeated back to back is written once, and the count of repeats when something else
// comes or the document closes ("... repeated 57 times"). Any thread; one mutex.
#pragma once

#include <mutex>
#include <string>

struct fz_context;

namespace Quillmere {

class MuPdfMessages {
  public:
    // Points `ctx`'s warning and error callbacks at `sink`, which must outlive the context and
    // every clone of it.
    static void Install(fz_context* ctx, MuPdfMessages* sink);

    // The file the messages are about (the name only, no folder); empty between documents.
    void SetFileName(std::string name);
    void Warning(const char* message);
    void Error(const char* message);
    // Writes the count of a repeat still waiting, if any.
    void Flush();

  private:
    enum class Level { Warning, Error };
    void Write(Level level, const char* message);
    void FlushLocked();

    std::mutex mutex;
    std::string fileName; // guarded by mutex
    std::string last;     // guarded by mutex: the message written last
    Level lastLevel = Level::Warning;
    int repeats = 0; // guarded by mutex: times `last` came again since it was written
};

} // namespace Quillmere
