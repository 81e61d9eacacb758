// PageTone: whether a page's own background is dark (slides, dark-themed exports), judged once
// per page from a small preview drawn from its display list in its own colours: the colour
// covering most of the preview decides. Such a page is shown in its natural colours, dimmed as
// pictures are, instead of being recoloured. Any thread; the memo is shared by the workers
// rendering one page.
#pragma once

#include <atomic>
#include <cstdint>

struct fz_context;
struct fz_display_list;

namespace Quillmere {

enum class PageBackground : std::uint8_t { Light, Dark };

// Longest side of the preview, in pixels.
inline constexpr int kTonePreviewSize = 64;
// A page is dark when one colour covers at least this share of it...
inline constexpr float kDarkCoverShare = 0.5f;
// ...and that colour's linear luminance is below this (sRGB grey ~0.46).
inline constexpr float kDarkLuminance = 0.18f;

// Judges a block of opaque BGRA pixels: colours are grouped by their top four bits per channel
// and the largest group decides (its mean colour's luminance). Light for an empty block.
PageBackground JudgeBackground(const std::uint8_t* pixels, int width, int height, int stride);

// Draws `list` into a preview on white and judges it. Light after a MuPDF error (logged).
PageBackground JudgePageBackground(fz_context* ctx, fz_display_list* list);

// The judgement of one page, made by the first render that needs it. Two workers asking at
// once may both judge; they reach the same answer, and the first stored one stays.
class PageToneMemo {
  public:
    PageBackground Get(fz_context* ctx, fz_display_list* list);

  private:
    std::atomic<std::uint8_t> state{0}; // 0 not judged yet, else 1 + PageBackground
};

} // namespace Quillmere
