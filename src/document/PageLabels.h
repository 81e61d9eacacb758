// PageLabels: the names a document gives its pages ("iv", "12", "A-3"), read from the PDF
// catalog's /PageLabels number tree, and the reverse: the page a typed label or page number
// names. A document without labels names its pages by their numbers. Built on the UI thread
// from an open Document; afterwards a plain value. Page indices are 0-based.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Quillmere {

class Document;

// How the pages of one range are numbered.
enum class PageLabelStyle : std::uint8_t {
    None,         // the prefix alone
    Decimal,      // 1, 2, 3
    UpperRoman,   // I, II, III
    LowerRoman,   // i, ii, iii
    UpperLetters, // A .. Z, AA .. ZZ, AAA ...
    LowerLetters, // a .. z, aa .. zz, aaa ...
};

// One range of the number tree: from `firstPage` up to the next range's first page.
struct PageLabelRange {
    int firstPage = 0;
    PageLabelStyle style = PageLabelStyle::None;
    std::u16string prefix;
    int start = 1; // the number of the range's first page
};

class PageLabels {
  public:
    PageLabels() = default;
    // Labels for `pageCount` pages from ranges in any order; pages before the first range
    // are numbered 1, 2, ... (the document is then not quite well formed, but readable).
    PageLabels(std::vector<PageLabelRange> ranges, int pageCount);

    // The ranges of `document`'s number tree; none when it has no labels, is not a PDF, or the
    // tree cannot be read (logged). Takes DocumentLock.
    static std::vector<PageLabelRange> ReadRanges(Document& document);
    static PageLabels Read(Document& document);

    // `number` written in `style` ("" for None, and for a number below 1 in a roman or letter
    // style).
    static std::u16string FormatNumber(PageLabelStyle style, int number);

    // Whether the document names its pages (else every label is the page's number).
    bool HasLabels() const { return !labels.empty(); }
    // The label of `page`; its number for a document without labels or a page outside it.
    std::u16string Label(int page) const;
    // The page `text` names: a label as the document defines it (exactly, else ignoring case),
    // else a page number from 1. Blanks around it are ignored. Nothing for anything else.
    std::optional<int> FindPage(std::u16string_view text) const;
    int PageCount() const { return pageCount; }

  private:
    std::vector<std::u16string> labels; // one per page, or none
    int pageCount = 0;
};

} // namespace Quillmere
