// Private to the drawing surface: what it keeps per Bitmap (Qt types live only here and in
// the surface's own sources). The scaled copy is made once for a destination size and reused
// while the bitmap is drawn at that size.
#pragma once

#include <QImage>

namespace Quillmere {

struct BitmapSurfaceData {
    QImage scaled;      // area-filtered copy for the size below
    int scaledWidth = 0;
    int scaledHeight = 0;
};

} // namespace Quillmere
