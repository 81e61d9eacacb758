// MuPdfMessages: MuPDF's warning and error callbacks turned into log lines with the file name,
// back-to-back repeats collapsed into one count.
#include "document/MuPdfMessages.h"

#include "base/Logger.h"

#include <mupdf/fitz.h>

#include <utility>

namespace Quillmere {

namespace {

// `user` is the sink that Install registered. A null message becomes "" because Write compares and
// copies it as a C string.
void OnWarning(void* user, const char* message) {
    static_cast<MuPdfMessages*>(user)->Warning(message ? message : "");
}

void OnError(void* user, const char* message) {
    static_cast<MuPdfMessages*>(user)->Error(message ? message : "");
}

} // namespace

void MuPdfMessages::Install(fz_context* ctx, MuPdfMessages* sink) {
    if (!ctx || !sink) return;
    fz_set_warning_callback(ctx, OnWarning, sink);
    fz_set_error_callback(ctx, OnError, sink);
}

void MuPdfMessages::SetFileName(std::string name) {
    std::lock_guard<std::mutex> lock(mutex);
    // The waiting count belongs to the old file, so it goes out before the name changes.
    FlushLocked();
    // With `last` empty, the new file's first message is written in full even if it equals the old
    // file's last one.
    last.clear();
    fileName = std::move(name);
}

void MuPdfMessages::Warning(const char* message) {
    Write(Level::Warning, message);
}

void MuPdfMessages::Error(const char* message) {
    Write(Level::Error, message);
}

// `last` is kept, so the same message arriving afterwards is counted from 1 again, not rewritten.
void MuPdfMessages::Flush() {
    std::lock_guard<std::mutex> lock(mutex);
    FlushLocked();
}

void MuPdfMessages::Write(Level level, const char* message) {
    std::lock_guard<std::mutex> lock(mutex);
    // Four equal warnings in a row give one full line and repeats = 3. An empty message never
    // counts as a repeat.
    if (level == lastLevel && !last.empty() && last == message) {
        ++repeats;
        return;
    }
    // Must run before `last` and `lastLevel` change: the count is logged at the level of the
    // message it repeats.
    FlushLocked();
    last = message;
    lastLevel = level;
    const char* file = fileName.empty() ? "no document" : fileName.c_str();
    if (level == Level::Error)
        LogError("MuPDF error (%s): %s", file, message);
    else
        LogWarn("MuPDF warning (%s): %s", file, message);
}

// The caller holds `mutex`; locking it again here would deadlock, as std::mutex is not recursive.
void MuPdfMessages::FlushLocked() {
    if (repeats == 0) return;
    const char* file = fileName.empty() ? "no document" : fileName.c_str();
    const char* times = repeats == 1 ? "time" : "times";
    if (lastLevel == Level::Error)
        LogError("MuPDF error (%s): ... repeated %d %s", file, repeats, times);
    else
        LogWarn("MuPDF warning (%s): ... repeated %d %s", file, repeats, times);
    repeats = 0;
}

} // namespace Quillmere
