// Key codes the panels react to. They are the program's own key codes, which keep the values
// of the Windows virtual-key codes; the window's key translation produces them. Plain
// constants, any thread.
#pragma once

namespace Quillmere::PanelKey {

inline constexpr int kBackspace = 0x08;
inline constexpr int kEnter = 0x0D;
inline constexpr int kEscape = 0x1B;
inline constexpr int kUp = 0x26;
inline constexpr int kDown = 0x28;

} // namespace Quillmere::PanelKey
