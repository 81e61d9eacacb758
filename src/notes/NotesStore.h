// NotesStore: moves a document's notes and bookmarks between memory and the sidecar file beside
// the PDF ("<pdf path>.quillmere_notes.json"). UI thread only. Paths are native file-system paths
// (bytes on Linux): the sidecar's name is the PDF's own bytes with the suffix appended, whatever
// encoding the PDF's name is in.
//
// Saving never destroys what the file held: the new contents go to a temporary file that is
// flushed and renamed over the old one. A sidecar that cannot be read (or only in part) is moved
// aside to "<sidecar>.unreadable" (".unreadable.1", ... when taken) before anything is written
// in its place, so a later save of the part that was read loses nothing. A sidecar name that
// holds something else (a symbolic link, a FIFO or device, an oversized file, JSON that is not
// a notes file) is neither read nor written: it may be a file of the user's, or a trap.
#pragma once

#include "base/DurableFile.h"
#include "notes/Bookmark.h"
#include "notes/Note.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace Quillmere {

struct NotesAndBookmarks {
    std::vector<Note> notes;
    std::vector<Bookmark> bookmarks;
    friend bool operator==(const NotesAndBookmarks&, const NotesAndBookmarks&) = default;
};

// What a notes file held when it was last read or written, enough to tell whether another
// window (or a copy synced from another machine) has replaced it since.
struct FileFingerprint {
    bool exists = false;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0; // modification time, nanoseconds since the epoch
    std::uint64_t hash = 0;      // FNV-1a of the bytes
    friend bool operator==(const FileFingerprint&, const FileFingerprint&) = default;
};

enum class LoadStatus : std::uint8_t {
    Missing,     // no notes file: empty lists
    Loaded,      // read whole
    Partial,     // read up to a malformed entry; the file was moved aside (see keptAs)
    Unreadable,  // nothing could be read; the file was moved aside (see keptAs)
    Untouchable, // a link, a FIFO or device, an oversized file, or JSON that is not a notes
                 // file: not read and never to be written
};

// Everything a load found out, for the messages the window shows.
struct LoadReport {
    NotesAndBookmarks lists;
    LoadStatus status = LoadStatus::Missing;
    std::filesystem::path file;   // the notes file
    std::string problem;          // why it was not read whole
    std::filesystem::path keptAs; // where an unreadable file was moved (empty: it stayed)
    std::size_t skippedNotes = 0;
    std::size_t skippedBookmarks = 0;
    FileFingerprint fingerprint; // of the file as read (exists = false when missing)
};

struct SaveReport {
    bool ok = false;
    std::string reason;          // on failure, the short cause ("read-only file system")
    FileFingerprint fingerprint; // on success, of the bytes now in the file
};

class NotesStore {
  public:
    // The PDF path with ".quillmere_notes.json" appended to the whole path.
    static std::filesystem::path SidecarPath(const std::filesystem::path& pdfPath);

    // The file's bytes: UTF-8 JSON without a byte-order mark, keys sorted, indent 2, one value
    // per line, non-ASCII written raw, floats widened to double and printed in their shortest
    // round-trip form, every line but the last ending in CR LF (the same bytes on every system).
    static std::string Serialize(const std::vector<Note>& notes,
                                 const std::vector<Bookmark>& bookmarks);

    // Reads `bytes` into `out`, accepting the object form, the older top-level notes array and
    // missing members. Returns false at the first malformed or mistyped part with `error` set;
    // `out` then holds the entries read before it. Never throws.
    static bool Parse(std::string_view bytes, NotesAndBookmarks& out, std::string& error);

    // The fingerprint of `bytes` as a file's contents (size and hash; no time).
    static FileFingerprint FingerprintOf(std::string_view bytes);
    // The fingerprint of the file at `file` as it is now, read whole; exists = false
    // when there is none or it cannot be read as a regular file.
    static FileFingerprint FingerprintOfFile(const std::filesystem::path& file);
    // Whether the file at `file` may still hold what `known` describes: same size and time, or
    // else the same bytes. Cheap when nothing changed (no read).
    static bool Unchanged(const std::filesystem::path& file, const FileFingerprint& known);

    // Reads and classifies the notes file `file` without changing anything on disk.
    static LoadReport ReadFile(const std::filesystem::path& file);
    // Writes `notes` and `bookmarks` to `file` in full, durably, unless WriteBlocker refuses
    // (a link, a read-only file, a folder that cannot be written). Logs a failure.
    SaveReport WriteFile(const std::filesystem::path& file, const std::vector<Note>& notes,
                         const std::vector<Bookmark>& bookmarks);

    // Writes the sidecar of `pdfPath` in full. Does nothing for an empty path. Returns whether
    // the file now holds these lists; a failure is logged and leaves the previous file intact.
    bool Save(const std::filesystem::path& pdfPath, const std::vector<Note>& notes,
              const std::vector<Bookmark>& bookmarks);
    SaveReport SaveWithReport(const std::filesystem::path& pdfPath, const std::vector<Note>& notes,
                              const std::vector<Bookmark>& bookmarks);

    // Reads the sidecar of `pdfPath`: both lists empty when there is none (or the path is
    // empty), the entries read before any error otherwise. Notes sharing an id get fresh ones.
    // A damaged sidecar is moved aside; an untouchable one is left where it is, and later
    // saves refuse to write over it.
    NotesAndBookmarks Load(const std::filesystem::path& pdfPath);
    LoadReport LoadWithReport(const std::filesystem::path& pdfPath);

    // Tests make chosen steps of the next saves fail (see DurableFile.h); empty = none.
    void SetReplaceFaultForTesting(ReplaceFault fault) { replaceFault = std::move(fault); }
    // Tests make moving an unreadable sidecar aside fail while this returns true.
    void SetMoveAsideFaultForTesting(std::function<bool()> fault) {
        moveAsideFault = std::move(fault);
    }

  private:
    // Moves an unreadable sidecar aside and returns where it went; when that fails, remembers
    // it so Save will not write over it and returns "".
    std::filesystem::path KeepUnreadable(const std::filesystem::path& sidecar);
    // Save's guard: true when nothing unreadable stands at `sidecar` any more.
    bool ClearToWrite(const std::filesystem::path& sidecar);

    ReplaceFault replaceFault;
    std::function<bool()> moveAsideFault;
    // Sidecars that failed to load and could not be moved aside yet.
    std::set<std::filesystem::path> unreadableInPlace;
    // Files that are not this program's to write (JSON that is not a notes file).
    std::set<std::filesystem::path> untouchable;
};

} // namespace Quillmere
