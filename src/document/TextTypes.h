// Text, link and search records of a page, all in the page's own space: PDF points, origin at
// the top-left corner of the page as displayed (crop box and rotation applied), y down. Made by
// Page and Document (any thread), read by the page view, selection and the sidebar.
#pragma once

#include <string>
#include <vector>

namespace Quillmere {

// A rectangle in page points.
struct PageRect {
    float x0 = 0.0f;
    float y0 = 0.0f;
    float x1 = 0.0f;
    float y1 = 0.0f;

    friend bool operator==(const PageRect&, const PageRect&) = default;
};

// One extracted character as one UTF-16 unit with its quad's upper-left and lower-right
// corners. A character outside the Basic Multilingual Plane becomes two entries, its high and
// then its low surrogate, each with the character's box, so the text of a page joins into valid
// UTF-16 and selection indices count UTF-16 units like every other string of the program.
// A line break between two lines, and between two blocks of text, is the entry 10 (line feed)
// carrying the box of the character before it.
struct TextChar {
    char16_t ch = 0;
    float x0 = 0.0f;
    float y0 = 0.0f;
    float x1 = 0.0f;
    float y1 = 0.0f;
};

// One link: its active area, the 0-based target page in this document (-1 for an external link
// or one that does not resolve) and its URI as MuPDF gives it (empty if none).
struct PageLink {
    PageRect rect;
    int page = -1;
    std::u16string uri;
};

// One search hit: its page, the box of its characters on the line where it starts, the boxes of
// the lines it runs on to (rarely any), and a short snippet of the page text around it (or the
// query itself when no snippet could be built).
struct SearchResult {
    int page = 0;
    PageRect rect;
    std::u16string context;
    std::vector<PageRect> more;
};

// How a query is matched. Both off: case is ignored and a hit may start or end inside a word.
struct SearchOptions {
    bool matchCase = false;
    bool wholeWords = false;

    friend bool operator==(const SearchOptions&, const SearchOptions&) = default;
};

} // namespace Quillmere
