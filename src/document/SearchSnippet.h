// SearchSnippet: the text shown for one search hit, cut from the page's characters around the
// hit. Pure function of its arguments, any thread.
#pragma once

#include "document/TextTypes.h"

#include <string>
#include <vector>

namespace Quillmere {

constexpr int kSnippetReach = 25; // characters kept on each side of the hit

// The snippet around text[first..last] (indices into `text`, first <= last): text[first - 25 ..
// last + 25] clamped to the page, each run of blanks and line breaks shown as one space and
// none at its ends, with "..." before it when it does not start the page text and after it
// when it does not end it. A clamp that would split a surrogate pair keeps the pair whole.
// Empty for indices outside the text or first > last.
std::u16string BuildSearchSnippet(const std::vector<TextChar>& text, int first, int last);

} // namespace Quillmere
