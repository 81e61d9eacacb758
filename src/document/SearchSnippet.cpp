// SearchSnippet: cutting the context text of a search hit out of a page's characters.
// Pure; called by the search matcher on whichever thread runs the search.
#include "document/SearchSnippet.h"

namespace Quillmere {

namespace {

bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

} // namespace

std::u16string BuildSearchSnippet(const std::vector<TextChar>& text, int first, int last) {
    const int n = static_cast<int>(text.size());
    if (n == 0 || first < 0 || last < first || last >= n) return {};
    int start = first - kSnippetReach;
    if (start < 0) start = 0;
    int end = last + kSnippetReach;
    if (end > n - 1) end = n - 1;
    if (start > 0 && IsLowSurrogate(text[start].ch) && IsHighSurrogate(text[start - 1].ch)) --start;
    if (end < n - 1 && IsHighSurrogate(text[end].ch) && IsLowSurrogate(text[end + 1].ch)) ++end;

    std::u16string cut;
    for (int i = start; i <= end; ++i) {
        const char16_t c = text[i].ch;
        const bool blank = c == u'\n' || c == u'\r' || c == u' ' || c == u'\t';
        if (!blank) {
            cut += c;
        } else if (!cut.empty() && cut.back() != u' ') {
            cut += u' ';
        }
    }
    if (!cut.empty() && cut.back() == u' ') cut.pop_back();
    if (cut.empty()) return cut;
    return (start > 0 ? u"..." : u"") + cut + (end < n - 1 ? u"..." : u"");
}

} // namespace Quillmere
