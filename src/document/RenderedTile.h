// RenderedTile: the pixels of one rendered tile or thumbnail, made by a Page on a worker thread
// and handed to the UI thread, which turns them into a bitmap. Sizes are in render pixels.
#pragma once

#include <cstdint>
#include <vector>

namespace Quillmere {

// `pixels` holds `height` rows of `stride` bytes, top row first, 4 bytes per pixel in the order
// blue, green, red, alpha, premultiplied and opaque (alpha 255); rows are packed, so `stride`
// is `width` × 4. Empty `pixels` means the render failed, whatever the other fields say.
struct RenderedTile {
    int page = 0;
    int tileX = 0;     // tile column; 0 for a thumbnail
    int tileY = 0;     // tile row; 0 for a thumbnail
    float zoom = 1.0f; // the zoom the tile was rendered for; 1.0 for a thumbnail
    int width = 256;
    int height = 256;
    int stride = 1024;
    std::vector<std::uint8_t> pixels;
};

} // namespace Quillmere
