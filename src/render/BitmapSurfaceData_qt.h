// Private to the drawing surface: what it keeps per Bitmap (Qt types live only here and in
// the surface's own sources). `image` wraps the bitmap's own bytes; the scaled copy is made
// once for a destination size and reused while the bitmap is drawn at that size. UI thread.
#pragma once

#include <QImage>

namespace Quillmere {

struct BitmapSurfaceData {
    QImage image;  // the bitmap's BGRA premultiplied bytes, wrapped without a copy
    QImage scaled; // area-filtered copy for the size below
    int scaledWidth = 0;
    int scaledHeight = 0;
};

} // namespace Quillmere
