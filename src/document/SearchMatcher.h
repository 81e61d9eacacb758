// SearchMatcher: finds every occurrence of one query in the characters of a page, the way a
// reader expects a search to match: blanks and line breaks in the page are one blank, a word
// hyphenated at a line end is found whole, case is ignored unless asked for, and "whole words"
// refuses a hit that starts or ends inside a word. Pure; any thread. Page points.
#pragma once

#include "document/TextTypes.h"

#include <string>
#include <vector>

namespace Quillmere {

class SearchMatcher {
  public:
    SearchMatcher(const std::u16string& query, SearchOptions options);

    // True when the query holds nothing to look for (empty or only blanks).
    bool Blank() const { return needle.empty(); }

    // Every hit on `page` in reading order, hits never overlapping. Each result's rect covers
    // the hit's characters on its first line; a hit running on to further lines carries their
    // boxes in `more`. The snippet is cut around the hit (see BuildSearchSnippet).
    std::vector<SearchResult> FindAll(int page, const std::vector<TextChar>& text) const;

    // The page text as the matcher compares it, with the index in `text` of each unit.
    // Exposed for tests.
    static std::u16string Normalise(const std::vector<TextChar>& text, bool matchCase,
                                    std::vector<int>* origin);

  private:
    std::u16string needle;
    SearchOptions options;
};

// Letters, digits and the underscore of any script: what a whole-word search counts as inside
// a word.
bool IsWordCharacter(char16_t c);

} // namespace Quillmere
