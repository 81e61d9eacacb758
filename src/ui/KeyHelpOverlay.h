// KeyHelpOverlay: the modal overlay (F1, or ? on the page) that lists every key and mouse
// action, made from the key map's own table (KeyHelp), so it can never disagree with the keys.
// Drawn like the command palette (same backdrop, frame, colours of the reading mode and font
// sizes: 18 for its title, 15 for section headings, 13 for the lines); the sections flow
// down columns as wide as the panel allows. While open the key map gives it every key; Escape
// and F1 close it, a click closes it. UI thread only; physical client pixels.
#pragma once

#include "render/Geometry.h"
#include "render/TextFormat.h"
#include "ui/KeyMap.h"

#include <functional>
#include <memory>
#include <vector>

namespace Quillmere {

class D2DContext;
class DeviceContext;

inline constexpr char16_t kKeyHelpTitle[] = u"Keys and mouse";

class KeyHelpOverlay {
  public:
    std::function<void()> onInvalidate;

    // Binds the context (not owned), copies its ratio and makes the formats; run again after a
    // DPI change.
    void Init(D2DContext* context);
    void Open();
    void Close();
    bool IsOpen() const { return open; }
    const std::vector<KeyHelpSection>& Sections() const { return sections; }

    // 92 % of W and of H, at most 1500 × 1000 DIPs, centred.
    RectF PanelRect(float clientWidth, float clientHeight) const;
    void Draw(DeviceContext* dc, float clientWidth, float clientHeight);
    // Lines of the help that the last Draw left out for want of room (0 when all were drawn).
    int LinesLeftOut() const { return linesLeftOut; }
    // A click anywhere closes the open help; false when it is closed.
    bool OnLButtonDown();

    std::vector<const TextFormat*> TextFormats() const {
        return {titleFormat.get(), headingFormat.get(), keysFormat.get(), actionFormat.get(),
                hintFormat.get()};
    }

  private:
    void Invalidate();

    D2DContext* context = nullptr;
    float dpr = 1.0f;
    bool open = false;
    int linesLeftOut = 0;
    std::vector<KeyHelpSection> sections = KeyHelp();
    std::unique_ptr<TextFormat> titleFormat;
    std::unique_ptr<TextFormat> headingFormat;
    std::unique_ptr<TextFormat> keysFormat;
    std::unique_ptr<TextFormat> actionFormat;
    std::unique_ptr<TextFormat> hintFormat; // "Escape or F1 closes", right-aligned
};

} // namespace Quillmere
