// PageLabels: walking the /PageLabels number tree (/Nums pairs, /Kids below, with a depth bound
// and a mark against loops), numbering each range in its style, and looking a typed label up.
#include "document/PageLabels.h"

#include "base/Logger.h"
#include "base/StringConv.h"
#include "document/Document.h"
#include "document/MuPdfLocks.h"

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <algorithm>
#include <climits>

namespace Quillmere {
namespace {

// Number trees are shallow; anything deeper is damaged or hostile.
constexpr int kMaxTreeDepth = 32;
// Roman numerals past this would be strings of thousands of M's.
constexpr int kMaxRoman = 4999;
// Letter labels repeat the letter number / 26 times; a bound keeps a hostile start short.
constexpr int kMaxLetters = 26 * 100;

PageLabelStyle StyleOf(const char* name) {
    if (!name) return PageLabelStyle::None;
    const std::string_view s(name);
    if (s == "D") return PageLabelStyle::Decimal;
    if (s == "R") return PageLabelStyle::UpperRoman;
    if (s == "r") return PageLabelStyle::LowerRoman;
    if (s == "A") return PageLabelStyle::UpperLetters;
    if (s == "a") return PageLabelStyle::LowerLetters;
    return PageLabelStyle::None;
}

PageLabelRange RangeOf(fz_context* c, int firstPage, pdf_obj* dict) {
    PageLabelRange range;
    range.firstPage = firstPage;
    range.style = StyleOf(pdf_to_name(c, pdf_dict_gets(c, dict, "S")));
    if (pdf_obj* prefix = pdf_dict_gets(c, dict, "P"))
        range.prefix = FromUtf8(pdf_to_text_string(c, prefix));
    if (pdf_obj* start = pdf_dict_gets(c, dict, "St"))
        range.start = std::max(1, pdf_to_int(c, start));
    return range;
}

// Collects the pairs of `node` and its kids into `out`. May throw (MuPDF).
void Walk(fz_context* c, pdf_obj* node, int depth, std::vector<PageLabelRange>& out) {
    if (!pdf_is_dict(c, node) || depth > kMaxTreeDepth) return;
    if (pdf_mark_obj(c, node)) return; // already on the way down: a loop
    fz_try(c) {
        if (pdf_obj* nums = pdf_dict_gets(c, node, "Nums")) {
            const int n = pdf_array_len(c, nums);
            for (int i = 0; i + 1 < n; i += 2) {
                pdf_obj* key = pdf_array_get(c, nums, i);
                pdf_obj* value = pdf_array_get(c, nums, i + 1);
                if (!pdf_is_int(c, key) || !pdf_is_dict(c, value)) continue;
                const int first = pdf_to_int(c, key);
                if (first >= 0) out.push_back(RangeOf(c, first, value));
            }
        }
        if (pdf_obj* kids = pdf_dict_gets(c, node, "Kids")) {
            const int n = pdf_array_len(c, kids);
            for (int i = 0; i < n; ++i)
                Walk(c, pdf_array_get(c, kids, i), depth + 1, out);
        }
    }
    fz_always(c) {
        pdf_unmark_obj(c, node);
    }
    fz_catch(c) {
        fz_rethrow(c);
    }
}

std::u16string Roman(int number, bool upper) {
    static constexpr struct {
        int value;
        const char* digits;
    } kTable[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"},
                  {90, "xc"},  {50, "l"},   {40, "xl"}, {10, "x"},   {9, "ix"},
                  {5, "v"},    {4, "iv"},   {1, "i"}};
    std::u16string out;
    for (const auto& step : kTable) {
        for (; number >= step.value; number -= step.value)
            for (const char* d = step.digits; *d; ++d)
                out.push_back(static_cast<char16_t>(upper ? *d - 'a' + 'A' : *d));
    }
    return out;
}

std::u16string Letters(int number, bool upper) {
    // 1..26 are A..Z, 27..52 AA..ZZ, and so on: the letter repeated.
    const int letter = (number - 1) % 26;
    const int times = (number - 1) / 26 + 1;
    return std::u16string(static_cast<std::size_t>(times),
                          static_cast<char16_t>((upper ? u'A' : u'a') + letter));
}

std::u16string_view Trim(std::u16string_view text) {
    const auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\u00A0'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

char16_t Fold(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool SameIgnoringCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Fold(a[i]) != Fold(b[i])) return false;
    return true;
}

} // namespace

std::u16string PageLabels::FormatNumber(PageLabelStyle style, int number) {
    switch (style) {
    case PageLabelStyle::None:
        return {};
    case PageLabelStyle::Decimal:
        return FromUtf8(std::to_string(number));
    case PageLabelStyle::UpperRoman:
    case PageLabelStyle::LowerRoman:
        if (number < 1 || number > kMaxRoman) return FromUtf8(std::to_string(number));
        return Roman(number, style == PageLabelStyle::UpperRoman);
    case PageLabelStyle::UpperLetters:
    case PageLabelStyle::LowerLetters:
        if (number < 1 || number > kMaxLetters) return FromUtf8(std::to_string(number));
        return Letters(number, style == PageLabelStyle::UpperLetters);
    }
    return {};
}

PageLabels::PageLabels(std::vector<PageLabelRange> ranges, int count)
    : pageCount(std::max(count, 0)) {
    if (ranges.empty() || pageCount == 0) return;
    std::stable_sort(
        ranges.begin(), ranges.end(),
        [](const PageLabelRange& a, const PageLabelRange& b) { return a.firstPage < b.firstPage; });
    labels.reserve(static_cast<std::size_t>(pageCount));
    std::size_t next = 0;
    const PageLabelRange* current = nullptr;
    for (int page = 0; page < pageCount; ++page) {
        while (next < ranges.size() && ranges[next].firstPage <= page)
            current = &ranges[next++];
        if (!current) {
            labels.push_back(FromUtf8(std::to_string(page + 1)));
            continue;
        }
        const long long number =
            static_cast<long long>(current->start) + (page - current->firstPage);
        labels.push_back(
            current->prefix +
            FormatNumber(current->style, static_cast<int>(std::min<long long>(number, INT_MAX))));
    }
}

std::vector<PageLabelRange> PageLabels::ReadRanges(Document& document) {
    std::vector<PageLabelRange> ranges;
    fz_context* c = document.GetContext();
    fz_document* doc = document.GetFzDocument();
    if (!c || !doc) return ranges;
    std::lock_guard<std::mutex> lock(DocumentLock);
    fz_try(c) {
        if (pdf_document* pdf = pdf_document_from_fz_document(c, doc)) {
            pdf_obj* root = pdf_dict_gets(c, pdf_trailer(c, pdf), "Root");
            Walk(c, pdf_dict_gets(c, root, "PageLabels"), 0, ranges);
        }
    }
    fz_catch(c) {
        LogWarn("Page labels could not be read: %s", fz_caught_message(c));
        ranges.clear();
    }
    return ranges;
}

PageLabels PageLabels::Read(Document& document) {
    return PageLabels(ReadRanges(document), document.GetPageCount());
}

std::u16string PageLabels::Label(int page) const {
    if (page >= 0 && page < static_cast<int>(labels.size()))
        return labels[static_cast<std::size_t>(page)];
    return FromUtf8(std::to_string(page + 1));
}

std::optional<int> PageLabels::FindPage(std::u16string_view typed) const {
    const std::u16string_view text = Trim(typed);
    if (text.empty()) return std::nullopt;
    for (std::size_t i = 0; i < labels.size(); ++i)
        if (labels[i] == text) return static_cast<int>(i);
    for (std::size_t i = 0; i < labels.size(); ++i)
        if (SameIgnoringCase(labels[i], text)) return static_cast<int>(i);
    // A page number counts pages from 1, whatever the labels say.
    if (text.size() > 9) return std::nullopt;
    int number = 0;
    for (char16_t ch : text) {
        if (ch < u'0' || ch > u'9') return std::nullopt;
        number = number * 10 + (ch - u'0');
    }
    if (number >= 1 && number <= pageCount) return number - 1;
    return std::nullopt;
}

} // namespace Quillmere
