// Three-way and two-way merging of notes and bookmarks (see NotesMerge.h). Pure.
#include "notes/NotesMerge.h"

#include <algorithm>
#include <functional>
#include <unordered_map>

namespace Quillmere {

namespace {

// Maps each item's key to a pointer into `items`, so the vector must outlive the index and must
// not grow or shrink while the index is used. `emplace` ignores a key that is already there: of
// two items with key 5 the first is found.
template <typename T, typename Key>
std::unordered_map<Key, const T*> IndexBy(const std::vector<T>& items, Key (*key)(const T&)) {
    std::unordered_map<Key, const T*> index;
    for (const T& item : items)
        index.emplace(key(item), &item);
    return index;
}

std::uint64_t NoteKey(const Note& note) {
    return note.id;
}
std::int32_t BookmarkKey(const Bookmark& bookmark) {
    return bookmark.page;
}

// One list merged three ways; `pinned` tells which of ours count as changed whatever they hold.
template <typename T, typename Key>
std::vector<T> MergeList(const std::vector<T>& base, const std::vector<T>& ours,
                         const std::vector<T>& theirs, Key (*key)(const T&),
                         const std::function<bool(const T&)>& pinned, MergeResult& counts) {
    const auto baseIndex = IndexBy(base, key);
    const auto theirIndex = IndexBy(theirs, key);
    const auto ourIndex = IndexBy(ours, key);
    std::vector<T> out;
    for (const T& mine : ours) {
        const auto inBase = baseIndex.find(key(mine));
        const auto inTheirs = theirIndex.find(key(mine));
        // An entry the base lacks was added here, which counts as a change. The end test has to
        // come first, because the next operand dereferences the iterator.
        const bool changedHere =
            inBase == baseIndex.end() || !(*inBase->second == mine) || pinned(mine);
        if (inTheirs == theirIndex.end()) {
            if (changedHere) {
                out.push_back(mine); // added here, or edited here and deleted there
            } else {
                ++counts.removed; // deleted there
            }
            continue;
        }
        const T& other = *inTheirs->second;
        // When both sides changed an entry, ours stays and nothing is counted. With base "a", ours
        // "c" and theirs "b" the result is "c"; with ours still "a" it is "b" and `changed` goes
        // up by one.
        if (changedHere || other == mine) {
            out.push_back(mine);
        } else {
            out.push_back(other); // changed there only
            ++counts.changed;
        }
    }
    // The first pass settled every key that ours holds, so this one looks just at the entries ours
    // lacks and appends them after ours.
    for (const T& other : theirs) {
        if (ourIndex.count(key(other)) != 0) continue;
        const auto inBase = baseIndex.find(key(other));
        // Theirs still equals the base, so the absence from ours is a deletion to respect. Had
        // theirs differed from the base, the entry would come back and count as added.
        if (inBase != baseIndex.end() && *inBase->second == other) continue; // deleted here
        out.push_back(other); // added there, or changed there and deleted here
        ++counts.added;
    }
    return out;
}

} // namespace

MergeResult MergeNotes(const NotesAndBookmarks& base, const NotesAndBookmarks& ours,
                       const NotesAndBookmarks& theirs, std::optional<std::uint64_t> pinnedId) {
    MergeResult result;
    // Pinning matters for a note that still equals its base: without it, a deletion or a change
    // made on the other side would replace the note under the editor.
    const std::function<bool(const Note&)> notePinned = [&](const Note& note) {
        return pinnedId && note.id == *pinnedId;
    };
    const std::function<bool(const Bookmark&)> noPin = [](const Bookmark&) { return false; };
    result.merged.notes =
        MergeList(base.notes, ours.notes, theirs.notes, &NoteKey, notePinned, result);
    // Both calls add to the same `result`, so its counters are sums over notes and bookmarks.
    result.merged.bookmarks =
        MergeList(base.bookmarks, ours.bookmarks, theirs.bookmarks, &BookmarkKey, noPin, result);
    // Bookmarks are listed by page.
    std::stable_sort(result.merged.bookmarks.begin(), result.merged.bookmarks.end(),
                     [](const Bookmark& a, const Bookmark& b) { return a.page < b.page; });
    return result;
}

// There is no base here, so an entry missing from one side can't be told from a deleted one and is
// kept. Sidecar ids 1, 2 and kept ids 2, 3 give 1, 2, 3, with note 2 in the kept version but at
// the sidecar's position.
NotesAndBookmarks UniteNotes(const NotesAndBookmarks& sidecar, const NotesAndBookmarks& kept) {
    NotesAndBookmarks out;
    const auto keptNotes = IndexBy(kept.notes, &NoteKey);
    const auto sidecarNotes = IndexBy(sidecar.notes, &NoteKey);
    for (const Note& note : sidecar.notes) {
        const auto newer = keptNotes.find(note.id);
        out.notes.push_back(newer == keptNotes.end() ? note : *newer->second);
    }
    for (const Note& note : kept.notes)
        if (sidecarNotes.count(note.id) == 0) out.notes.push_back(note);

    const auto sidecarMarks = IndexBy(sidecar.bookmarks, &BookmarkKey);
    const auto keptMarks = IndexBy(kept.bookmarks, &BookmarkKey);
    for (const Bookmark& mark : sidecar.bookmarks) {
        const auto newer = keptMarks.find(mark.page);
        out.bookmarks.push_back(newer == keptMarks.end() ? mark : *newer->second);
    }
    for (const Bookmark& mark : kept.bookmarks)
        if (sidecarMarks.count(mark.page) == 0) out.bookmarks.push_back(mark);
    // Kept bookmarks with new pages were appended at the end; sorting puts them in page order, as
    // MergeNotes does.
    std::stable_sort(out.bookmarks.begin(), out.bookmarks.end(),
                     [](const Bookmark& a, const Bookmark& b) { return a.page < b.page; });
    return out;
}

} // namespace Quillmere
