// Unique note ids (see NoteIds.h). Pure apart from MakeNote's clock reads; UI thread.
#include "notes/NoteIds.h"

#include "base/Clock.h"

#include <algorithm>
#include <limits>
#include <unordered_set>

namespace Quillmere {

namespace {

constexpr std::uint64_t kTopId = std::numeric_limits<std::uint64_t>::max();

// The smallest id from 1 up that no note has; one exists because a list is shorter than the
// id range.
std::uint64_t LowestFreeId(const std::vector<Note>& notes) {
    std::vector<std::uint64_t> ids;
    ids.reserve(notes.size());
    for (const Note& note : notes)
        ids.push_back(note.id);
    std::sort(ids.begin(), ids.end());
    std::uint64_t candidate = 1;
    for (std::uint64_t id : ids) {
        // Skips id 0 and repeats of an id already passed. For the sorted ids 0, 1, 1, 2, 5 the
        // candidate goes 1, 2, 3 and the gap before 5 ends the loop with 3.
        if (id < candidate) continue;
        if (id > candidate) break;
        ++candidate;
    }
    return candidate;
}

} // namespace

std::uint64_t NewNoteId(const std::vector<Note>& notes, std::uint64_t now) {
    if (notes.empty()) return now;
    std::uint64_t largest = 0;
    for (const Note& note : notes)
        largest = std::max(largest, note.id);
    if (now > largest) return now;
    // Adding 1 to the top id would wrap to 0, hence the test before the addition.
    if (largest < kTopId) return largest + 1;
    return LowestFreeId(notes);
}

Note MakeNote(const std::vector<Note>& existing, std::int32_t page, std::u16string text,
              std::uint64_t idTick, std::uint64_t createdTick) {
    Note note;
    note.id = NewNoteId(existing, idTick);
    note.page = page;
    note.text = std::move(text);
    note.color = noteColorPalette[0];
    note.createdAt = createdTick;
    return note;
}

Note MakeNote(const std::vector<Note>& existing, std::int32_t page, std::u16string text) {
    // Read in its own statement because the evaluation order of call arguments is unspecified;
    // this way the id's reading comes before the stamp's.
    const std::uint64_t idTick = WallClockMs();
    return MakeNote(existing, page, std::move(text), idTick, WallClockMs());
}

std::size_t MakeNoteIdsUnique(std::vector<Note>& notes) {
    std::unordered_set<std::uint64_t> seen;
    seen.reserve(notes.size());
    std::size_t changed = 0;
    for (Note& note : notes) {
        if (seen.insert(note.id).second) continue;
        // With a tick of 0 this gives the largest id of the whole list plus 1, later notes
        // included, so the new id cannot clash with one still to come: 7, 7, 9 becomes 7, 10, 9.
        // The scan of the list is repeated for each duplicate, not for each note.
        note.id = NewNoteId(notes, 0);
        seen.insert(note.id);
        ++changed;
    }
    return changed;
}

} // namespace Quillmere
