// OverlayFrame: the look shared by the modal overlays (command palette, key help): the dimmed
// window, the soft shadow under the panel and the panel itself, filled with the mode's
// background and edged with its accent. UI thread; physical client pixels.
#pragma once

#include "render/Geometry.h"

namespace Quillmere {

class D2DContext;
class DeviceContext;

// Draws the backdrop over the whole W × H client, then `panel` with its shadow; `s` is the
// device pixel ratio.
void DrawOverlayFrame(DeviceContext& dc, D2DContext& context, const RectF& panel, float W, float H,
                      float s);

} // namespace Quillmere
