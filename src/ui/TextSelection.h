// Text selection and link hover as pure rules over one page's characters and links (page
// points, top-left origin): the nearest character to a point, the selected text between two
// indices, the pointer shape over a page, and whether a press became a drag or, for a link
// press that was released, counts as a click. The page view keeps the state; these functions
// decide. UI thread.
#pragma once

#include "document/TextTypes.h"

#include <string>
#include <vector>

namespace Quillmere {

// Limits on the squared distance (points²) from a point to a character's centre.
inline constexpr float kSelectAnywhere = 1e9f; // a press selects the nearest character on the page
inline constexpr float kIBeamReach = 600.0f;   // about 24.5 points: the I-beam shows near text

// The character whose box contains (px, py) (bounds included; line feeds skipped), else the
// one whose centre is nearest, the earlier winning ties, provided its squared distance is
// below `limit`. -1 when none qualifies or there are no characters.
int FindNearestChar(const std::vector<TextChar>& chars, float px, float py, float limit);

// The characters from the smaller to the larger of the two indices, inclusive, in page order,
// line feeds included. Empty when either index is outside the list.
std::u16string SelectedText(const std::vector<TextChar>& chars, int anchor, int focus);

enum class PointerShape { Arrow, Hand, IBeam };

struct PointerDecision {
    PointerShape shape = PointerShape::Arrow;
    int link = -1; // index of the link under the point, or -1
};

// Over a link: the hand (first link whose rectangle contains the point, bounds included).
// Else near text (containing character, or nearest within kIBeamReach): the I-beam. Else the
// arrow.
PointerDecision DecidePointer(const std::vector<PageLink>& links,
                              const std::vector<TextChar>& chars, float px, float py);

// Whether the pointer, now at (x, y), has moved 5 × dpr pixels or more (straight-line
// distance) from where the button was pressed: a drag rather than a click.
bool IsBeyondClick(float pressX, float pressY, float x, float y, float dpr);

// A link press is followed on release only when the pointer moved less than 5 × dpr pixels
// (straight-line distance) and is still over the link.
bool IsLinkClick(float pressX, float pressY, float releaseX, float releaseY, float dpr,
                 bool stillOverLink);

// Which URIs the reader hands to the desktop: only those whose scheme (the text before the
// first colon) is http, https or mailto, compared case-insensitively. Everything else
// (file:, javascript:, a program path) is refused.
bool IsOpenableUri(const std::u16string& uri);

} // namespace Quillmere
