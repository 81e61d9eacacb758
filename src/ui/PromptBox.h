// PromptBox: a small modal box drawn like the command palette that asks for one line of text:
// a title, the field (masked for a password), a line for an error under it. Enter submits,
// Escape cancels; while open it takes every key and character. UI thread only; physical client
// pixels.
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

class PromptBox {
  public:
    // Enter: the text typed. The owner closes the box or shows an error.
    std::function<void(const std::u16string&)> onSubmit;
    // Escape, or a click outside the box: the box has closed itself.
    std::function<void()> onCancel;
    std::function<void()> onInvalidate;

    // Binds the context (not owned) and makes the formats; run again after a DPI change.
    void Init(D2DContext* context);

    // Opens with an empty field. `masked`: each character shows as a bullet.
    void Open(std::u16string title, bool masked);
    void Close();
    bool IsOpen() const { return open; }
    // Shown under the field until the next key; the field is emptied for another try.
    void SetError(std::u16string text);

    const std::u16string& Title() const { return title; }
    const std::u16string& Text() const { return text; }
    const std::u16string& Error() const { return error; }

    // 420 × 150 DIPs, centred horizontally, 18 % of the height from the top.
    RectF BoxRect(float clientWidth, float clientHeight) const;
    void Draw(DeviceContext* dc, float clientWidth, float clientHeight);

    // Keys while open: Enter submits, Escape cancels; every key is taken. False when closed.
    bool OnKeyDown(int key);
    // Characters while open: Backspace (0x08) removes the last, control characters are
    // ignored, everything else is appended. False when closed.
    bool OnChar(char16_t c);
    // A click outside the box cancels; inside it is taken. False when closed.
    bool OnLButtonDown(PointF point, float clientWidth, float clientHeight);

    // The text formats the panel made at its last Init (null where one could not be made), in
    // a fixed order: a DPI change must remake every one of them at the new scale.
    std::vector<const TextFormat*> TextFormats() const {
        return {titleFormat.get(), fieldFormat.get(), errorFormat.get()};
    }

  private:
    void Invalidate();

    D2DContext* context = nullptr;
    float dpr = 1.0f;
    std::unique_ptr<TextFormat> titleFormat;
    std::unique_ptr<TextFormat> fieldFormat;
    std::unique_ptr<TextFormat> errorFormat;
    bool open = false;
    bool masked = false;
    std::u16string title;
    std::u16string text;
    std::u16string error;
};

} // namespace Quillmere
