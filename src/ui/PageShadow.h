// PageShadow: the soft shadow right of and below a page, as two small bitmaps made once per
// page size and drawn 1:1. The shadow is four black layers of rising strength, each reaching
// 1.5 device pixels further; filled as rectangles each frame, their tall thin strips cost the
// painter about half a millisecond per page in view, where one bitmap per side costs a few
// microseconds. UI thread only; device pixels.
#pragma once

#include "render/Geometry.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Quillmere {

class Bitmap;

class PageShadow {
  public:
    static constexpr int kLayers = 4;
    static constexpr float kLayerStep = 1.5f; // how much further each layer reaches
    static constexpr int kDepth = 6;          // pixels the shadow reaches beyond the page

    // The shadow's coverage (0..1) of the pixel whose top-left corner is (x, y), the page's
    // top-left corner at (0, 0) and its size `width` × `height`: the four layers, each
    // weighted by how much of the pixel it covers, laid over each other.
    static float Coverage(int x, int y, int width, int height);

    // The bitmaps for a page of `width` × `height` whole pixels: `right` goes at the page's
    // top-right corner (kDepth wide, the page's height), `below` at its bottom-left corner
    // (the page's width plus kDepth, kDepth high). Made again only when the size changes.
    void Draw(class DeviceContext* dc, const RectF& page);

    int Made() const { return made; } // bitmaps made so far (a size change makes two)

  private:
    std::shared_ptr<Bitmap> MakeBitmap(int left, int top, int w, int h) const;

    int width = 0;
    int height = 0;
    std::shared_ptr<Bitmap> right;
    std::shared_ptr<Bitmap> below;
    int made = 0;
};

} // namespace Quillmere
