// TitleBar: the window's own caption strip (40 DIPs): the crescent mark, the window title and
// the minimise, maximise/restore and close buttons with their hover and press states. UI
// thread only. Coordinates are physical pixels of the client area; the bar's top is 0.
//
// The window calls: Init (creation, DPI change); SetSize on every resize; SetTitle when a
// document opens or closes; Draw in every paint outside fullscreen; OnMouseMove,
// OnLButtonDown, OnLButtonUp and OnMouseLeave from its pointer handlers. The buttons act
// through the three callbacks, on a press and release over the same button.
#pragma once

#include "render/Geometry.h"
#include "render/TextFormat.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Quillmere {

class D2DContext;
class DeviceContext;

enum class TitleBarButton : int { None = 0, Minimize = 1, Maximize = 2, Close = 3 };

inline constexpr char16_t kAppTitle[] = u"Quillmere PDF Reader";

// The window title: the application's name alone, or "<document> — Quillmere PDF Reader".
std::u16string ComposeWindowTitle(std::u16string_view documentName);

class TitleBar {
  public:
    static constexpr float kHeight = 40.0f;      // DIPs
    static constexpr float kButtonWidth = 52.0f; // DIPs, each of the three buttons

    // Raised on release over the button that was pressed. onMaximizeRestore: the window
    // maximises, or restores when it is maximised already.
    std::function<void()> onMinimize;
    std::function<void()> onMaximizeRestore;
    std::function<void()> onClose;

    // Binds the context (not owned), copies its `dpr` and physical width, makes the title
    // format (15, weight 600, leading, centred vertically) and sets the height to 40 × dpr.
    void Init(D2DContext* context);
    // Client width in physical pixels and the device pixel ratio; height follows as 40 × scale.
    void SetSize(float width, float scale);
    // The text drawn between the mark and the buttons (see ComposeWindowTitle).
    void SetTitle(std::u16string title);
    const std::u16string& Title() const { return title; }

    // The bar over (0, 0, width, height); `width` also becomes the stored width.
    void Draw(DeviceContext* dc, float width);

    // The button under a client point: close, maximise, minimise tried in that order (left
    // edge inclusive, right exclusive); None above or below the bar or elsewhere.
    TitleBarButton HitTest(PointF client) const;
    RectF ButtonRect(TitleBarButton button) const;
    RectF TitleRect() const;

    // Pointer input; each returns true when the bar must be repainted. OnLButtonDown returns
    // true (the press is the bar's: keep the pointer grabbed until release) only on a button.
    // OnLButtonUp returns true when a button had been pressed; it raises that button's
    // callback when the release is over the same button, and clears the press either way.
    bool OnMouseMove(PointF client);
    bool OnLButtonDown(PointF client);
    bool OnLButtonUp(PointF client);
    bool OnMouseLeave();

    float Width() const { return width; }
    float Height() const { return height; }
    float Scale() const { return scale; }
    TitleBarButton Hovered() const { return hovered; }
    TitleBarButton Pressed() const { return pressed; }

    // The text formats the panel made at its last Init (null where one could not be made), in
    // a fixed order: a DPI change must remake every one of them at the new scale.
    std::vector<const TextFormat*> TextFormats() const { return {titleFormat.get()}; }

  private:
    void DrawButton(DeviceContext* dc, TitleBarButton button);

    D2DContext* context = nullptr;
    std::unique_ptr<TextFormat> titleFormat;
    std::u16string title = kAppTitle;
    float width = 0.0f;
    float height = kHeight;
    float scale = 1.0f;
    TitleBarButton hovered = TitleBarButton::None;
    TitleBarButton pressed = TitleBarButton::None;
};

} // namespace Quillmere
