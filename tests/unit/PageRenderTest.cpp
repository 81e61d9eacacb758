// Page rendering: the tile and thumbnail geometry in single precision, tiles equal to MuPDF's
// own rendering on white, recolouring with the requested mode, a page whose display list
// cannot be built, and calls without a context.
#include "base/StringConv.h"
#include "document/Document.h"
#include "document/PageGeometry.h"
#include "support/DocumentTestSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Quillmere;
using namespace QuillmereTest;

TEST(PageGeometry, TileAndThumbnailSizeTable) {
    EXPECT_FLOAT_EQ(RenderScale(1.0f), 5.2777777f);
    struct Tile {
        float width, height, zoom;
        int x, y;
        int w, h;
    };
    const Tile tiles[] = {
        {612, 792, 1.0f, 0, 0, 512, 512},  {612, 792, 1.0f, 6, 0, 158, 512},
        {612, 792, 1.0f, 0, 8, 512, 84},   {612, 792, 1.0f, 6, 8, 158, 84},
        {612, 792, 1.0f, 7, 0, 1, 512},    // wholly beyond the right edge
        {612, 792, 1.0f, 0, 9, 512, 1},    // wholly beyond the bottom edge
        {792, 612, 1.0f, 8, 6, 84, 158},   // landscape
        {612, 792, 0.25f, 1, 2, 295, 21},  // 807.5 × 1045 pixels
        {612, 792, 2.0f, 12, 16, 316, 168} // 6460 × 8360 pixels
    };
    for (const Tile& t : tiles) {
        const PixelSize s = TilePixelSize(t.width, t.height, t.zoom, t.x, t.y);
        EXPECT_EQ(s.width, t.w) << t.width << "x" << t.height << " z" << t.zoom << " " << t.x;
        EXPECT_EQ(s.height, t.h) << t.width << "x" << t.height << " z" << t.zoom << " " << t.y;
    }
    const PixelSize grid = TileGridSize(612, 792, 1.0f);
    EXPECT_EQ(grid.width, 7);
    EXPECT_EQ(grid.height, 9);

    struct Thumb {
        float width, height, maxSize;
        int w, h;
    };
    const Thumb thumbs[] = {
        {612, 792, 200, 154, 199}, // 200/792 × 792 is 199.99998 in single precision
        {792, 612, 200, 199, 154}, {612, 612, 100, 100, 100},
        {2000, 1, 200, 200, 1}, // never thinner than one pixel
        {0, 0, 200, 0, 0},      // nothing to draw
    };
    for (const Thumb& t : thumbs) {
        const PixelSize s = ThumbnailPixelSize(t.width, t.height, t.maxSize);
        EXPECT_EQ(s.width, t.w) << t.width << "x" << t.height;
        EXPECT_EQ(s.height, t.h) << t.width << "x" << t.height;
    }
}

namespace {

bool AllOpaque(const RenderedTile& tile) {
    for (std::size_t i = 3; i < tile.pixels.size(); i += 4)
        if (tile.pixels[i] != 255) return false;
    return true;
}

// Pixels of `tile` that differ from its place in a whole-page image.
int DifferingPixels(const RenderedTile& tile, const ReferenceImage& page) {
    int differing = 0;
    for (int row = 0; row < tile.height; ++row) {
        const int y = tile.tileY * kTileSize + row;
        const std::uint8_t* want = page.pixels.data() + static_cast<std::size_t>(y) * page.stride +
                                   static_cast<std::size_t>(tile.tileX) * kTileSize * 4;
        const std::uint8_t* got = tile.pixels.data() + static_cast<std::size_t>(row) * tile.stride;
        for (int x = 0; x < tile.width; ++x)
            if (std::memcmp(want + x * 4, got + x * 4, 4) != 0) ++differing;
    }
    return differing;
}

// Renders every tile of a page at `zoom` in Original mode and compares each, byte for byte,
// with MuPDF drawing the same region of the page by itself on white. The tiles must also sit
// at their places in MuPDF's rendering of the whole page: there only the anti-aliased edges of
// shapes may differ (the tile's shifted coordinates round differently in single precision),
// so fewer than 3% of the page's inked pixels.
void ExpectTilesEqualMuPdf(const std::string& file, int pageIndex, float zoom) {
    Document doc;
    ASSERT_TRUE(doc.Open(Quillmere::FromUtf8(file))) << file;
    std::shared_ptr<Page> page = doc.GetPage(pageIndex);
    ASSERT_TRUE(page);
    const ScopedContext own = doc.CloneContext();
    const float scale = RenderScale(zoom);
    const int width = static_cast<int>(scale * page->GetWidth());
    const int height = static_cast<int>(scale * page->GetHeight());
    const ReferenceImage whole = RenderWithMuPdf(file, pageIndex, scale, 0, 0, width, height);
    ASSERT_FALSE(whole.pixels.empty());
    const PixelSize grid = TileGridSize(page->GetWidth(), page->GetHeight(), zoom);
    int differing = 0;
    for (int y = 0; y < grid.height; ++y) {
        for (int x = 0; x < grid.width; ++x) {
            const RenderedTile tile =
                page->RenderTile(own.get(), x, y, zoom, ReadingMode::Original);
            ASSERT_EQ(tile.stride, tile.width * 4);
            ASSERT_EQ(tile.pixels.size(), static_cast<std::size_t>(tile.stride) * tile.height);
            EXPECT_TRUE(AllOpaque(tile));
            const ReferenceImage same =
                RenderWithMuPdf(file, pageIndex, scale, static_cast<float>(x * kTileSize),
                                static_cast<float>(y * kTileSize), tile.width, tile.height);
            EXPECT_EQ(tile.pixels, same.pixels) << file << " tile (" << x << ", " << y << ")";
            differing += DifferingPixels(tile, whole);
        }
    }
    int ink = 0;
    for (std::size_t i = 0; i < whole.pixels.size(); i += 4)
        if (whole.pixels[i] != 255 || whole.pixels[i + 1] != 255 || whole.pixels[i + 2] != 255)
            ++ink;
    // Measured: under 1% of the inked pixels differ in place; a grid off by one pixel row
    // differs in over 5%.
    EXPECT_LT(differing * 33, ink) << file << ": tiles misplaced";
}

} // namespace

TEST(PageRender, LetterPageAtZoomOneIsSevenByNineTilesWithTheEdgeSizes) {
    auto doc = OpenFixture("text.pdf");
    ASSERT_TRUE(doc);
    std::shared_ptr<Page> page = doc->GetPage(0);
    const ScopedContext own = doc->CloneContext();
    struct Case {
        int x, y, w, h;
    };
    for (const Case c : {Case{0, 0, 512, 512}, Case{6, 0, 158, 512}, Case{0, 8, 512, 84},
                         Case{6, 8, 158, 84}, Case{7, 3, 1, 512}}) {
        const RenderedTile tile = page->RenderTile(own.get(), c.x, c.y, 1.0f, ReadingMode::Forest);
        EXPECT_EQ(tile.page, 0);
        EXPECT_EQ(tile.tileX, c.x);
        EXPECT_EQ(tile.tileY, c.y);
        EXPECT_FLOAT_EQ(tile.zoom, 1.0f);
        EXPECT_EQ(tile.width, c.w);
        EXPECT_EQ(tile.height, c.h);
        EXPECT_EQ(tile.stride, c.w * 4);
        ASSERT_EQ(tile.pixels.size(), static_cast<std::size_t>(c.w * 4 * c.h));
        EXPECT_TRUE(AllOpaque(tile));
    }
}

TEST(PageRender, OriginalTilesEqualMuPdfsOwnRenderingOnWhite) {
    ExpectTilesEqualMuPdf(Quillmere::ToUtf8(FixturePath("text.pdf")), 0, 0.5f);
    ExpectTilesEqualMuPdf(Quillmere::ToUtf8(FixturePath("sizes.pdf")), 2, 0.3f); // rotated
}

TEST(PageRender, OriginalTilesOfARealDocumentEqualMuPdfsOwnRendering) {
    const std::string file = SharedPdfPath("reportlab-userguide.pdf");
    if (file.empty()) GTEST_SKIP() << SharedPdfMissing("reportlab-userguide.pdf");
    ExpectTilesEqualMuPdf(file, 0, 0.4f); // cover page with its drawings and images
}

TEST(PageRender, TileIsRecolouredInTheRequestedMode) {
    auto doc = OpenFixture("text.pdf");
    ASSERT_TRUE(doc);
    std::shared_ptr<Page> page = doc->GetPage(0);
    const ScopedContext own = doc->CloneContext();
    RenderedTile original = page->RenderTile(own.get(), 0, 1, 0.5f, ReadingMode::Original);
    ASSERT_FALSE(original.pixels.empty());
    for (ReadingMode mode : {ReadingMode::SmartInvert, ReadingMode::Campfire, ReadingMode::Sepia}) {
        const RenderedTile tile = page->RenderTile(own.get(), 0, 1, 0.5f, mode);
        std::vector<std::uint8_t> expected = original.pixels;
        ApplyReadingMode(expected.data(), original.width, original.height, original.stride,
                         &GetReadingModeInfo(mode), mode);
        EXPECT_EQ(tile.pixels, expected) << static_cast<int>(mode);
        EXPECT_NE(tile.pixels, original.pixels) << static_cast<int>(mode);
    }
}

TEST(PageRender, ThumbnailFitsTheLongerSide) {
    auto doc = OpenFixture("sizes.pdf");
    ASSERT_TRUE(doc);
    const ScopedContext own = doc->CloneContext();
    struct Case {
        int page, w, h;
    };
    for (const Case c : {Case{0, 154, 199}, Case{1, 199, 154}, Case{2, 199, 154}}) {
        const RenderedTile thumb =
            doc->GetPage(c.page)->RenderThumbnail(own.get(), 200.0f, ReadingMode::Original);
        EXPECT_EQ(thumb.page, c.page);
        EXPECT_EQ(thumb.tileX, 0);
        EXPECT_EQ(thumb.tileY, 0);
        EXPECT_FLOAT_EQ(thumb.zoom, 1.0f);
        EXPECT_EQ(thumb.width, c.w);
        EXPECT_EQ(thumb.height, c.h);
        EXPECT_EQ(thumb.stride, c.w * 4);
        EXPECT_EQ(thumb.pixels.size(), static_cast<std::size_t>(c.w * 4 * c.h));
        EXPECT_TRUE(AllOpaque(thumb));
    }
    // The thumbnail is the page drawn small: MuPDF's own rendering at the same scale.
    const std::string file = Quillmere::ToUtf8(FixturePath("sizes.pdf"));
    const RenderedTile thumb =
        doc->GetPage(0)->RenderThumbnail(own.get(), 200.0f, ReadingMode::Original);
    const ReferenceImage ref = RenderWithMuPdf(file, 0, 200.0f / 792.0f, 0, 0, 154, 199);
    EXPECT_EQ(thumb.pixels, ref.pixels);
}

TEST(PageRender, PageWithoutDisplayListRendersNothingAndRetriesEachTime) {
    auto doc = OpenFixture("sizes.pdf"); // page 4 is missing from the page tree
    ASSERT_TRUE(doc);
    std::shared_ptr<Page> page = doc->GetPage(4);
    ASSERT_TRUE(page);
    const ScopedContext own = doc->CloneContext();
    const LogCapture mark;
    const RenderedTile first = page->RenderTile(own.get(), 0, 0, 1.0f, ReadingMode::Original);
    const RenderedTile second = page->RenderTile(own.get(), 1, 0, 1.0f, ReadingMode::Original);
    const RenderedTile thumb = page->RenderThumbnail(own.get(), 200.0f, ReadingMode::Original);
    EXPECT_TRUE(first.pixels.empty());
    EXPECT_TRUE(second.pixels.empty());
    EXPECT_TRUE(thumb.pixels.empty());
    EXPECT_EQ(second.tileX, 1);
    EXPECT_EQ(mark.Count("Failed to create display list for page 4"), 3);
}

TEST(PageRender, NullContextIsANoOp) {
    auto doc = OpenFixture("text.pdf");
    ASSERT_TRUE(doc);
    std::shared_ptr<Page> page = doc->GetPage(0);
    const LogCapture mark;
    const RenderedTile tile = page->RenderTile(nullptr, 2, 3, 1.5f, ReadingMode::Original);
    EXPECT_TRUE(tile.pixels.empty());
    EXPECT_EQ(tile.tileX, 2);
    EXPECT_EQ(tile.tileY, 3);
    EXPECT_FLOAT_EQ(tile.zoom, 1.5f);
    EXPECT_TRUE(page->RenderThumbnail(nullptr, 200.0f, ReadingMode::Original).pixels.empty());
    EXPECT_TRUE(page->ExtractText(nullptr).empty());
    EXPECT_TRUE(page->ExtractLinks(nullptr).empty());
    EXPECT_TRUE(mark.Lines().empty());
}
