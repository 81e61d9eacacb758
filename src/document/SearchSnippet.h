// SearchSnippet: the text shown for one search hit, cut from the page's characters around the
// hit rectangle. Pure function of its arguments, any thread; rectangles in page points.
#pragma once

#include "document/TextTypes.h"

#include <string>
#include <vector>

namespace Quillmere {

constexpr int kSnippetReach = 25;     // characters kept on each side of the hit
constexpr float kSnippetSlack = 4.0f; // points the hit rectangle grows by to catch characters

// The characters whose centre lies in `hit` grown by 4 points (bounds included) span
// first..last; the snippet is text[first - 25 .. last + 25] clamped to the page, line feeds and
// carriage returns shown as spaces, with "..." before it when it does not start the page text
// and after it when it does not end it. A clamp that would split a surrogate pair is widened by
// one unit to keep the pair whole. Without any such character the snippet is `query`.
std::u16string BuildSearchSnippet(const std::vector<TextChar>& text, const PageRect& hit,
                                  const std::u16string& query);

} // namespace Quillmere
