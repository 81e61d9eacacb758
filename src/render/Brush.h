// Brush: a solid colour to fill, stroke or draw text with (straight-alpha sRGB, blended
// source-over). Made by the device context, cached per colour by the brush cache; UI thread.
#pragma once

#include "document/Color.h"

namespace Quillmere {

class Brush {
  public:
    explicit Brush(Color color) : color(color) {}

    Color GetColor() const { return color; }
    void SetColor(Color c) { color = c; }

  private:
    Color color;
};

} // namespace Quillmere
