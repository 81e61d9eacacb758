// Bitmap: owns the pixel bytes; the surface's per-bitmap data (Qt images) is released with it,
// which is why this file belongs to the platform layer.
#include "render/Bitmap.h"

#include "render/BitmapSurfaceData_qt.h"

namespace Quillmere {

Bitmap::Bitmap(int width, int height, int stride, std::vector<std::uint8_t> pixels, float dpr,
               bool opaque)
    : width(width), height(height), stride(stride), dpr(dpr), opaque(opaque),
      pixels(std::move(pixels)) {}

Bitmap::~Bitmap() = default;

void Bitmap::SetSurfaceData(std::unique_ptr<BitmapSurfaceData> data) const {
    surfaceData = std::move(data);
}

void Bitmap::ResetSurfaceData() const {
    surfaceData.reset();
}

} // namespace Quillmere
