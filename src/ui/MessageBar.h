// MessageBar: the band across the top of the page view that tells the user, in plain words,
// about a failure they must know of (notes that cannot be saved where they belong, a notes file
// that could not be read, an export that failed). Messages stay until dismissed with the close
// button or Escape; the newest is shown, with a count of the others behind it. UI thread only;
// physical client pixels, lengths in DIPs × `dpr`.
#pragma once

#include "render/Geometry.h"
#include "render/TextFormat.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Quillmere {

class D2DContext;
class DeviceContext;

class MessageBar {
  public:
    static constexpr float kHeight = 56.0f;    // DIPs: room for two lines of text
    static constexpr float kCloseSize = 28.0f; // DIPs: the close button's square
    static constexpr std::size_t kMaxKept = 8; // older messages beyond this are dropped

    std::function<void()> onInvalidate;

    // Binds the context (not owned) and makes the text format; run again after a DPI change.
    void Init(D2DContext* context);

    // Shows `text` on top of any earlier messages (the same text again is not repeated).
    void Show(std::u16string text);
    // Dismisses the message shown. False when there was none.
    bool Dismiss();
    bool IsShown() const { return !messages.empty(); }
    const std::vector<std::u16string>& Messages() const { return messages; }

    // The band's rectangle at the top of `area` (the page view), empty when nothing is shown.
    RectF BandRect(const RectF& area) const;
    // The close button inside the band.
    RectF CloseRect(const RectF& area) const;
    void Draw(DeviceContext* dc, const RectF& area);
    // A click: the close button dismisses; anywhere on the band is taken. False outside.
    bool OnLButtonDown(PointF point, const RectF& area);

    // The text formats the panel made at its last Init (null where one could not be made), in
    // a fixed order: a DPI change must remake every one of them at the new scale.
    std::vector<const TextFormat*> TextFormats() const { return {format.get(), closeFormat.get()}; }

  private:
    void Invalidate();

    D2DContext* context = nullptr;
    std::unique_ptr<TextFormat> format;
    std::unique_ptr<TextFormat> closeFormat;
    float dpr = 1.0f;
    std::vector<std::u16string> messages; // oldest first
};

} // namespace Quillmere
