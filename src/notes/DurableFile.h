// Files that hold the only copy of the user's notes: reading one whole, replacing one so that a
// failure at any point leaves the previous contents in place, and moving one aside without
// overwriting anything. Plain functions with no shared state (the UI thread calls them); paths
// are UTF-8 file-system paths. One implementation file per system (DurableFile_linux.cpp).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace Quillmere {

enum class ReadOutcome : std::uint8_t {
    Read,    // `bytes` holds the whole file
    Missing, // there is no such file
    Failed,  // it exists but could not be read; `error` says why
};

struct ReadResult {
    ReadOutcome outcome = ReadOutcome::Missing;
    std::string bytes;
    std::string error;
};

ReadResult ReadWholeFile(const std::string& path);

// The steps of ReplaceFileContents, in the order they run.
enum class ReplaceStep : std::uint8_t {
    Open,   // create the temporary file beside the target
    Write,  // write the bytes into it
    Sync,   // flush it to the disk
    Close,  // close it
    Rename, // rename it over the target
};

// Test hook: asked before each step; true makes that step fail as the system would report it
// (a failing Write first writes half of the bytes, like a disk that fills up).
using ReplaceFault = std::function<bool(ReplaceStep)>;

// Writes `bytes` to a new temporary file in the target's directory, flushes it to the disk,
// renames it over `path` and flushes the directory. On failure returns false with `error` set,
// removes the temporary file and leaves `path` as it was. A symbolic link at `path` is followed
// (its target is replaced, the link stays). A replaced file keeps its permission bits; a new one
// gets the usual 0666 less the umask. A failure to flush the directory after the rename is
// logged but not a failure: the new contents are already in place.
bool ReplaceFileContents(const std::string& path, std::string_view bytes, std::string& error,
                         const ReplaceFault& fault = {});

// Renames `path` to the first name not yet taken of `path + suffix`, then `path + suffix + ".1"`,
// `".2"`, ... and returns that name. Never replaces an existing file. Returns "" with `error`
// set when nothing was moved (`missing` tells that `path` did not exist).
std::string MoveAside(const std::string& path, std::string_view suffix, std::string& error,
                      bool* missing = nullptr);

} // namespace Quillmere
