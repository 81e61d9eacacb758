// SearchMatcher: normalising a page's characters and the query alike (blanks folded into one,
// line-end hyphens joined, case folded unless asked to match it), finding the query in the
// page with every hit's boxes and snippet. Pure; called by Document's search on its thread.
#include "document/SearchMatcher.h"

#include "document/SearchSnippet.h"

#include <mupdf/fitz.h>

#include <algorithm>

namespace Quillmere {

namespace {

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == 0x00A0 ||
           (c >= 0x2000 && c <= 0x200B) || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool IsLineEndHyphen(char16_t c) {
    return c == u'-' || c == 0x00AD || c == 0x2010;
}

char16_t Fold(char16_t c, bool matchCase) {
    if (matchCase || (c >= 0xD800 && c <= 0xDFFF)) return c;
    return static_cast<char16_t>(fz_tolower(c));
}

std::u16string NormaliseQuery(const std::u16string& query, bool matchCase) {
    std::u16string out;
    for (char16_t c : query) {
        if (IsBlank(c)) {
            if (!out.empty() && out.back() != u' ') out.push_back(u' ');
        } else {
            out.push_back(Fold(c, matchCase));
        }
    }
    if (!out.empty() && out.back() == u' ') out.pop_back();
    return out;
}

PageRect Box(const TextChar& c) {
    return PageRect{std::min(c.x0, c.x1), std::min(c.y0, c.y1), std::max(c.x0, c.x1),
                    std::max(c.y0, c.y1)};
}

void Grow(PageRect& r, const PageRect& b) {
    r.x0 = std::min(r.x0, b.x0);
    r.y0 = std::min(r.y0, b.y0);
    r.x1 = std::max(r.x1, b.x1);
    r.y1 = std::max(r.y1, b.y1);
}

// The boxes of text[first..last], one per line: a line feed, or a character whose vertical
// centre lies outside the line's box so far, starts the next one. Blanks at a line's edge
// do not widen it.
std::vector<PageRect> LineBoxes(const std::vector<TextChar>& text, int first, int last) {
    std::vector<PageRect> lines;
    bool open = false;
    for (int i = first; i <= last; ++i) {
        const TextChar& c = text[static_cast<std::size_t>(i)];
        if (c.ch == u'\n') {
            open = false;
            continue;
        }
        if (IsBlank(c.ch)) continue;
        const PageRect b = Box(c);
        const float centre = (b.y0 + b.y1) * 0.5f;
        if (open && (centre < lines.back().y0 || centre > lines.back().y1)) open = false;
        if (!open) {
            lines.push_back(b);
            open = true;
        } else {
            Grow(lines.back(), b);
        }
    }
    return lines;
}

} // namespace

bool IsWordCharacter(char16_t c) {
    if (c < 0x80)
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
               c == u'_';
    if (IsBlank(c)) return false;
    if (c >= 0xA1 && c <= 0xBF) return c == 0xAA || c == 0xB5 || c == 0xBA; // Latin-1 signs
    if (c == 0xD7 || c == 0xF7) return false;                               // × ÷
    if (c >= 0x2010 && c <= 0x2BFF) return false; // punctuation, symbols, arrows, shapes
    if (c >= 0x3000 && c <= 0x303F) return false; // CJK punctuation
    if (c >= 0xFE30 && c <= 0xFE6F) return false; // compatibility forms
    if (c >= 0xFF01 && c <= 0xFF0F) return false; // full-width punctuation
    return true;
}

SearchMatcher::SearchMatcher(const std::u16string& query, SearchOptions searchOptions)
    : needle(NormaliseQuery(query, searchOptions.matchCase)), options(searchOptions) {}

std::u16string SearchMatcher::Normalise(const std::vector<TextChar>& text, bool matchCase,
                                        std::vector<int>* origin) {
    std::u16string out;
    out.reserve(text.size());
    if (origin) origin->clear();
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t c = text[i].ch;
        // "hyphen-\nated" reads as "hyphenated", as it was written.
        if (IsLineEndHyphen(c) && i + 1 < n && text[i + 1].ch == u'\n') {
            ++i;
            continue;
        }
        if (IsBlank(c)) {
            if (out.empty() || out.back() == u' ') continue;
            out.push_back(u' ');
        } else {
            out.push_back(Fold(c, matchCase));
        }
        if (origin) origin->push_back(static_cast<int>(i));
    }
    return out;
}

std::vector<SearchResult> SearchMatcher::FindAll(int page,
                                                 const std::vector<TextChar>& text) const {
    std::vector<SearchResult> results;
    if (needle.empty() || text.empty()) return results;
    std::vector<int> origin;
    const std::u16string haystack = Normalise(text, options.matchCase, &origin);
    const std::size_t length = needle.size();
    std::size_t at = haystack.find(needle);
    while (at != std::u16string::npos) {
        const std::size_t end = at + length; // one past the hit
        const bool startsWord =
            at == 0 || !IsWordCharacter(haystack[at - 1]) || !IsWordCharacter(haystack[at]);
        const bool endsWord = end >= haystack.size() || !IsWordCharacter(haystack[end]) ||
                              !IsWordCharacter(haystack[end - 1]);
        if (options.wholeWords && !(startsWord && endsWord)) {
            at = haystack.find(needle, at + 1);
            continue;
        }
        const int first = origin[at];
        const int last = origin[end - 1];
        std::vector<PageRect> lines = LineBoxes(text, first, last);
        if (!lines.empty()) {
            SearchResult hit;
            hit.page = page;
            hit.rect = lines.front();
            hit.more.assign(lines.begin() + 1, lines.end());
            hit.context = BuildSearchSnippet(text, first, last);
            results.push_back(std::move(hit));
        }
        at = haystack.find(needle, end);
    }
    return results;
}

} // namespace Quillmere
