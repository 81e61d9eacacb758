// Tooltip: a short description shown under a control after the pointer has rested on it for
// a moment (the toolbar's button descriptions). Keeps the target, the time the pointer came to
// it and whether the tip shows; times are milliseconds handed in by the caller, so the waiting
// runs without a clock of its own. UI thread; physical client pixels.
#pragma once

#include "render/Geometry.h"
#include "render/TextFormat.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Quillmere {

class D2DContext;
class DeviceContext;

class Tooltip {
  public:
    static constexpr std::uint64_t kDelayMs = 600; // rest time before the tip shows

    // Binds the context (not owned), copies `dpr` and makes the text format (12, weight 400).
    void Init(D2DContext* context);
    void SetScale(float scale);

    // The pointer is over `target` (any id ≥ 0) whose rectangle is `anchor`. A new target
    // hides a shown tip and starts the wait at `nowMs`; the same target changes nothing.
    // Returns true when a shown tip was hidden (repaint).
    bool Hover(int target, std::u16string_view text, const RectF& anchor, std::uint64_t nowMs);
    // The pointer left every target. True when a shown tip was hidden.
    bool Clear();
    // Hides the tip and keeps it hidden until the pointer moves to another target (after a
    // click the description is in the way). True when a shown tip was hidden.
    bool Suppress();
    // Shows the tip once the pointer has rested `kDelayMs` on its target. True when it just
    // became visible (repaint).
    bool Tick(std::uint64_t nowMs);
    // Milliseconds still to wait before the tip can show; -1 when nothing is waiting.
    std::int64_t RemainingMs(std::uint64_t nowMs) const;

    bool IsVisible() const { return visible; }
    int Target() const { return target; }
    const std::u16string& Text() const { return text; }
    // The tip's box: centred under the anchor, 8 DIPs below it, kept 4 DIPs inside the width.
    RectF Bounds(float clientWidth) const;

    // Draws the tip when it is visible: a rounded box in the mode's background colour with a
    // border and the text in the mode's text colour.
    void Draw(DeviceContext* dc, float clientWidth);

    // The text formats the panel made at its last Init (null where one could not be made), in
    // a fixed order: a DPI change must remake every one of them at the new scale.
    std::vector<const TextFormat*> TextFormats() const { return {format.get()}; }

  private:
    D2DContext* context = nullptr;
    std::unique_ptr<TextFormat> format;
    float scale = 1.0f;
    int target = -1;
    std::u16string text;
    RectF anchor;
    std::uint64_t since = 0;
    bool visible = false;
    bool suppressed = false;
};

} // namespace Quillmere
