// Note identity: every note of a document carries an id no other note of that document has, so
// deleting a note by id removes that one note. Pure functions over the note list; UI thread.
// Ids stay unsigned 64-bit integers near the wall-clock time in milliseconds, as the sidecar
// stores them (older files hold times since boot; both kinds live side by side).
#pragma once

#include "notes/Note.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Quillmere {

// An id none of `notes` has: `now` (a tick count) when it is above every id in use, else the
// largest id in use + 1, so two notes made within one millisecond still differ. When the largest
// id is the top of the range, the smallest free id from 1 up.
std::uint64_t NewNoteId(const std::vector<Note>& notes, std::uint64_t now);

// A note as the notes panel's new-note action makes it: a fresh id from `idTick`, the first
// palette colour, `createdAt` = `createdTick`.
Note MakeNote(const std::vector<Note>& existing, std::int32_t page, std::u16string text,
              std::uint64_t idTick, std::uint64_t createdTick);

// The same with two readings of the wall clock (WallClockMs), one for the id, one for the stamp.
Note MakeNote(const std::vector<Note>& existing, std::int32_t page, std::u16string text);

// Gives each note whose id an earlier note of the list already has a new id (NewNoteId with no
// tick), keeping the first holder's id and the list order. Files written before ids were made
// unique can hold such pairs (two notes in one millisecond, notes without an id). Returns how
// many ids changed.
std::size_t MakeNoteIdsUnique(std::vector<Note>& notes);

} // namespace Quillmere
