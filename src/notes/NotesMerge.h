// Merging two versions of a document's notes and bookmarks that both started from one file: this
// window's lists and the file as another window (or a copy synced from another machine) left
// it. Pure functions over plain values; any thread.
//
// Notes are matched by id, bookmarks by page. A change made on one side only is kept; a note
// changed on both sides keeps this window's version. A note or bookmark deleted on either side
// stays deleted, unless the other side changed it since (a deletion never takes an edit with
// it). What either side added is kept. Order: this window's order, then what the other side
// added, in its order.
#pragma once

#include "notes/NotesStore.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace Quillmere {

struct MergeResult {
    NotesAndBookmarks merged;
    // What the other side brought in, for the message: notes and bookmarks it added, notes it
    // changed, and notes and bookmarks it deleted that this window still had.
    std::size_t added = 0;
    std::size_t changed = 0;
    std::size_t removed = 0;
    bool TookAnything() const { return added + changed + removed > 0; }
};

// `base`: what both sides started from (the file as this window last read or wrote it).
// `ours`: this window's lists now. `theirs`: the file now. `pinnedId`: a note this window is
// editing, which counts as changed here.
MergeResult MergeNotes(const NotesAndBookmarks& base, const NotesAndBookmarks& ours,
                       const NotesAndBookmarks& theirs,
                       std::optional<std::uint64_t> pinnedId = std::nullopt);

// Folds `kept` (the lists of the fallback file, written while the notes file beside the PDF
// could not be) into `sidecar`: a note of both takes the fallback's version, and everything
// only one of them has is kept. Nothing is deleted: neither file says what the other lost.
NotesAndBookmarks UniteNotes(const NotesAndBookmarks& sidecar, const NotesAndBookmarks& kept);

} // namespace Quillmere
