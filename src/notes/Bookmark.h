// Bookmark: one bookmarked page of the open document, as the sidebar holds it and the sidecar
// file stores it. A plain value of the UI thread; `page` is a 0-based page index.
#pragma once

#include <cstdint>
#include <string>

namespace Quillmere {

struct Bookmark {
    std::int32_t page = 0;
    std::u16string label; // a new bookmark gets "Page " and the 1-based page number
    // Wall-clock milliseconds at creation (older files: time since boot); stored and read back
    // unchanged.
    std::uint64_t createdAt = 0;

    friend bool operator==(const Bookmark&, const Bookmark&) = default;
};

} // namespace Quillmere
