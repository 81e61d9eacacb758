// Note: one note on a page of the open document, as the notes panel holds it, the page view
// copies it for its markers and the sidecar file stores it. A plain value of the UI thread;
// `page` is a 0-based page index, `color` straight-alpha sRGB.
#pragma once

#include "notes/NoteColors.h"

#include <cstdint>
#include <string>

namespace Quillmere {

struct Note {
    // Unique among the notes of one document (see NoteIds.h); the panel deletes by id.
    std::uint64_t id = 0;
    std::int32_t page = 0;
    std::u16string text; // may hold line feeds
    Color color = noteColorPalette[0];
    // Wall-clock milliseconds since 1970 when the note was added; 0 means unknown. Files of
    // earlier versions hold the time since boot here, which is kept but shown with no age.
    std::uint64_t createdAt = 0;

    friend bool operator==(const Note&, const Note&) = default;
};

} // namespace Quillmere
