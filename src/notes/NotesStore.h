// NotesStore: moves a document's notes and bookmarks between memory and the sidecar file beside
// the PDF ("<pdf path>.quillmere_notes.json"). UI thread only. Paths are the PDF path exactly as
// the document was opened (UTF-16); the file system sees them as UTF-8.
//
// Saving never destroys what the file held: the new contents go to a temporary file that is
// flushed and renamed over the old one. A sidecar that cannot be read (or only in part) is moved
// aside to "<sidecar>.unreadable" (".unreadable.1", ... when taken) before anything is written
// in its place, so a later save of the part that was read loses nothing.
#pragma once

#include "notes/Bookmark.h"
#include "notes/DurableFile.h"
#include "notes/Note.h"

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace Quillmere {

struct NotesAndBookmarks {
    std::vector<Note> notes;
    std::vector<Bookmark> bookmarks;
};

class NotesStore {
  public:
    // The PDF path with ".quillmere_notes.json" appended to the whole path.
    static std::u16string SidecarPath(std::u16string_view pdfPath);

    // The file's bytes: UTF-8 JSON without a byte-order mark, keys sorted, indent 2, one value
    // per line, non-ASCII written raw, floats widened to double and printed in their shortest
    // round-trip form, every line but the last ending in CR LF (the same bytes on every system).
    static std::string Serialize(const std::vector<Note>& notes,
                                 const std::vector<Bookmark>& bookmarks);

    // Reads `bytes` into `out`, accepting the object form, the older top-level notes array and
    // missing members. Returns false at the first malformed or mistyped part with `error` set;
    // `out` then holds the entries read before it. Never throws.
    static bool Parse(std::string_view bytes, NotesAndBookmarks& out, std::string& error);

    // Writes the sidecar of `pdfPath` in full. Does nothing for an empty path. Returns whether
    // the file now holds these lists; a failure is logged and leaves the previous file intact.
    bool Save(std::u16string_view pdfPath, const std::vector<Note>& notes,
              const std::vector<Bookmark>& bookmarks);

    // Reads the sidecar of `pdfPath`: both lists empty when there is none (or the path is
    // empty), the entries read before any error otherwise. Notes sharing an id get fresh ones.
    NotesAndBookmarks Load(std::u16string_view pdfPath);

    // Tests make chosen steps of the next saves fail (see DurableFile.h); empty = none.
    void SetReplaceFaultForTesting(ReplaceFault fault) { replaceFault = std::move(fault); }
    // Tests make moving an unreadable sidecar aside fail while this returns true.
    void SetMoveAsideFaultForTesting(std::function<bool()> fault) {
        moveAsideFault = std::move(fault);
    }

  private:
    // Moves an unreadable sidecar aside; when that fails, remembers it so Save will not write
    // over it.
    void KeepUnreadable(const std::string& sidecar);
    // Save's guard: true when nothing unreadable stands at `sidecar` any more.
    bool ClearToWrite(const std::string& sidecar);

    ReplaceFault replaceFault;
    std::function<bool()> moveAsideFault;
    // Sidecars (UTF-8) that failed to load and could not be moved aside yet.
    std::set<std::string> unreadableInPlace;
};

} // namespace Quillmere
