// Bitmap: a drawable image owned by the UI thread, made from the renderer's BGRA premultiplied
// pixels without conversion (the drawing surface wraps the same bytes). Shared by the tile
// cache, the thumbnail slots and the drawing code through std::shared_ptr; released when the
// last holder lets go. The drawing surface keeps per-bitmap helper data (e.g. a copy resampled
// for the size it is drawn at) in `surfaceData`, which is private to the surface.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace Quillmere {

struct BitmapSurfaceData; // defined by the drawing surface

class Bitmap {
  public:
    // `pixels` holds `height` rows of `stride` bytes (blue, green, red, alpha, premultiplied).
    // An opaque bitmap (alpha 255 throughout, as every render is) is copied onto the frame;
    // another is blended.
    Bitmap(int width, int height, int stride, std::vector<std::uint8_t> pixels, float dpr = 1.0f,
           bool opaque = true);
    ~Bitmap();
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;

    int Width() const { return width; }
    int Height() const { return height; }
    int Stride() const { return stride; }
    float Dpr() const { return dpr; }
    bool Opaque() const { return opaque; }
    const std::uint8_t* Pixels() const { return pixels.data(); }
    std::size_t ByteSize() const { return pixels.size(); }

    BitmapSurfaceData* SurfaceData() const { return surfaceData.get(); }
    void SetSurfaceData(std::unique_ptr<BitmapSurfaceData> data) const;
    // Drops the surface's helper data (the next draw makes it again).
    void ResetSurfaceData() const;

  private:
    int width;
    int height;
    int stride;
    float dpr;
    bool opaque;
    std::vector<std::uint8_t> pixels;
    mutable std::unique_ptr<BitmapSurfaceData> surfaceData;
};

} // namespace Quillmere
