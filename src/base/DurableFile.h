// Files that hold the only copy of the user's notes, settings and reading positions: reading
// one whole, replacing one so that a failure at any point leaves the previous contents in place,
// and moving one aside without overwriting anything. Plain functions with no shared state (the
// UI thread calls them); paths are native file-system paths (bytes on Linux), shown as text only
// in `error` strings. One implementation file per system (DurableFile_linux.cpp).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace Quillmere {

enum class ReadOutcome : std::uint8_t {
    Read,       // `bytes` holds the whole file
    Missing,    // there is no such file
    Failed,     // a regular file that could not be read; `error` says why
    NotRegular, // a symbolic link, directory, FIFO or device: not read, and never to be written
    TooLarge,   // a regular file over the size limit: not read, and never to be written
};

// Files this program reads whole (notes files) are small; anything bigger is not one of ours.
inline constexpr std::uint64_t kMaxReadBytes = 8u * 1024u * 1024u;

struct ReadResult {
    ReadOutcome outcome = ReadOutcome::Missing;
    std::string bytes;
    std::string error;
};

// Reads `path` whole when it is a regular file of at most `limit` bytes. A symbolic link is not
// followed and a FIFO or device is not opened for reading (the open never blocks), so a hostile
// name can neither hang the caller nor make it read without end.
ReadResult ReadWholeFile(const std::filesystem::path& path, std::uint64_t limit = kMaxReadBytes);

// Size and modification time of `path` itself (a link is not followed).
struct FileStamp {
    bool exists = false;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0; // nanoseconds since the epoch
};
FileStamp StampOf(const std::filesystem::path& path);

// Why `path` must not be replaced, in a few plain words ("it is a symbolic link", "the file is
// read-only", "its folder is read-only", ...), or "" when it may be. A file the user made
// read-only counts as read-only even for a user whom the system would let write it.
std::string WriteBlocker(const std::filesystem::path& path);

// The system's message for `code` in lower case, as it reads inside a sentence
// ("read-only file system", "permission denied").
std::string LowerErrnoText(int code);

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
// renames it over `path` and flushes the directory. On failure returns false with `error` set
// (and `reason`, when given, the short cause for a message: "no space left on device"),
// removes the temporary file and leaves `path` as it was. Callers check WriteBlocker first:
// the rename itself would replace a link or a read-only file. A replaced file keeps its
// permission bits; a new one gets the usual 0666 less the umask. Temporary files that an
// earlier save left behind when its process was killed are removed first. A failure to flush
// the directory after the rename is logged but not a failure: the new contents are in place.
bool ReplaceFileContents(const std::filesystem::path& path, std::string_view bytes,
                         std::string& error, const ReplaceFault& fault = {},
                         std::string* reason = nullptr);

// Removes the temporary files of `path` ("<path>.tmp-<pid>-<n>") whose process is gone (or is
// this one, which has no save running while it calls this). Returns how many were removed.
int RemoveStaleTemporaries(const std::filesystem::path& path);

// Renames `path` to the first name not yet taken of `path + suffix`, then `path + suffix + ".1"`,
// `".2"`, ... and returns that name. Never replaces an existing file. Returns empty with `error`
// set when nothing was moved (`missing` tells that `path` did not exist).
std::filesystem::path MoveAside(const std::filesystem::path& path, std::string_view suffix,
                                std::string& error, bool* missing = nullptr);

} // namespace Quillmere
