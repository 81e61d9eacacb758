// Pictures keep their colours: the picture-finding device on a fixture made here with MuPDF's
// PDF writer (boxes found, stencils, soft-mask content and scanned pages not pictures, a
// clipped picture reported clipped), a tile straddling a picture's edge recoloured on one side
// only, a dark slide left dark, and pages without pictures exactly as the formula makes them.
#include "base/StringConv.h"
#include "document/Document.h"
#include "document/ImageBounds.h"
#include "document/PageTone.h"
#include "document/PictureLook.h"
#include "document/RenderRecolour.h"
#include "support/DocumentTestSupport.h"
#include "support/PictureFixture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <mupdf/fitz.h>

#include <cstring>

using namespace Quillmere;
using namespace QuillmereTest;

namespace {

// The fixture opened with plain MuPDF, for display lists independent of the Document.
class MuPdfFile {
  public:
    // A failure at either step leaves `doc` null instead of throwing, so a test has to check
    // Open() before asking for rectangles.
    explicit MuPdfFile(const std::string& file) {
        ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
        if (!ctx) return;
        // MuPDF recognises a file type through its registered handlers; without this call a fresh
        // context could not open the PDF.
        fz_register_document_handlers(ctx);
        // MuPDF reports errors by a long jump, not a C++ exception, so the call has to sit inside
        // fz_try; the catch turns the error into a null document.
        fz_try(ctx) doc = fz_open_document(ctx, file.c_str());
        fz_catch(ctx) doc = nullptr;
    }
    // The document goes before the context because dropping it needs a live context. A null `doc`
    // after a failed open is fine for fz_drop_document.
    ~MuPdfFile() {
        if (!ctx) return;
        fz_drop_document(ctx, doc);
        fz_drop_context(ctx);
    }
    // The picture rectangles of `page` through `ctm`, or a failure.
    bool Rects(int page, fz_matrix ctm, fz_rect area, std::vector<fz_rect>& out) {
        // The list belongs to this call, so the result is kept in `ok` and the list dropped before
        // returning, whether or not the search succeeded.
        fz_display_list* list = ListOf(page);
        if (!list) return false;
        const bool ok = FindPictureRects(ctx, list, ctm, area, out);
        fz_drop_display_list(ctx, list);
        return ok;
    }
    // Works like Rects, but gives whole-pixel boxes cut to a `w` by `h` tile and counted from the
    // tile's own corner, which `ctm` moves to the origin.
    bool Boxes(int page, fz_matrix ctm, int w, int h, std::vector<PixelBox>& out) {
        fz_display_list* list = ListOf(page);
        if (!list) return false;
        const bool ok = FindPictureBoxes(ctx, list, ctm, w, h, out);
        fz_drop_display_list(ctx, list);
        return ok;
    }
    bool Open() const { return ctx && doc; }

  private:
    // Records the zero-based `page` into a display list that the caller must drop, or returns null
    // when MuPDF raises an error.
    fz_display_list* ListOf(int page) {
        fz_display_list* list = nullptr;
        fz_try(ctx) list = fz_new_display_list_from_page_number(ctx, doc, page);
        fz_catch(ctx) list = nullptr;
        return list;
    }
    fz_context* ctx = nullptr;
    fz_document* doc = nullptr;
};

// Gives every test its own freshly written five-page fixture, opened through Document. A fatal
// failure in SetUp makes GoogleTest skip the test body, so the tests can use `doc` without
// checking it.
class PictureFixtureTest : public ::testing::Test {
  protected:
    void SetUp() override {
        file = (dir.path() / "pictures.pdf").string();
        ASSERT_TRUE(WritePictureFixture(file));
        doc = std::make_shared<Document>();
        ASSERT_TRUE(doc->Open(FromUtf8(file)));
        ASSERT_EQ(doc->GetPageCount(), 5);
    }

    // Renders at zoom 1; `x` and `y` are the tile's column and row, not pixels. The cloned context
    // lives until the tile has been returned.
    RenderedTile Tile(int page, int x, int y, ReadingMode mode, PictureRule rule) {
        const ScopedContext ctx = doc->CloneContext();
        return doc->GetPage(page)->RenderTile(ctx.get(), x, y, 1.0f, mode, rule);
    }
    RenderedTile Thumb(int page, ReadingMode mode, PictureRule rule) {
        const ScopedContext ctx = doc->CloneContext();
        return doc->GetPage(page)->RenderThumbnail(ctx.get(), 120.0f, mode, rule);
    }

    // Members are destroyed in reverse order, so the fixture's hold on the document ends before
    // the directory containing its file goes.
    TempDir dir;
    std::string file;
    std::shared_ptr<Document> doc;
};

// Pixels take 4 bytes and rows start `stride` bytes apart. Coordinates are not checked, and the
// pointer is good only while the tile lives.
const std::uint8_t* At(const RenderedTile& t, int x, int y) {
    return t.pixels.data() + static_cast<std::size_t>(y) * t.stride +
           static_cast<std::size_t>(x) * 4;
}

// Builds an expected tile by running the formula over every pixel of an Original-mode rendering.
// The tile is taken by value, so the caller's copy stays unchanged for the next mode.
RenderedTile Recoloured(RenderedTile t, ReadingMode mode) {
    ApplyReadingMode(t.pixels.data(), t.width, t.height, t.stride, &GetReadingModeInfo(mode), mode);
    return t;
}

// The counterpart of Recoloured for pictures: the whole tile gets the picture look, wherever the
// pictures are.
RenderedTile WithPictureLook(RenderedTile t, ReadingMode mode) {
    ApplyPictureLook(t.pixels.data(), t.width, t.height, t.stride, mode);
    return t;
}

// Relative luminance from 0 to 1. The bytes lie in blue, green, red order, hence the 0.0722 weight
// on p[0] and 0.2126 on p[2].
float LuminanceAt(const RenderedTile& t, int x, int y) {
    const std::uint8_t* p = At(t, x, y);
    return 0.7152f * SrgbToLinear(p[1] / 255.0f) + 0.2126f * SrgbToLinear(p[2] / 255.0f) +
           0.0722f * SrgbToLinear(p[0] / 255.0f);
}

} // namespace

TEST_F(PictureFixtureTest, FindsPicturesNotStencilsMaskContentOrScans) {
    MuPdfFile mu(file);
    ASSERT_TRUE(mu.Open());
    struct Case {
        int page;
        std::vector<fz_rect> want;
        const char* what;
    };
    // Rectangles are in page points, since the search below uses the identity matrix and an
    // unbounded area. Their order counts, because results are compared by index.
    const Case cases[] = {
        {0,
         {{20, 20, 140, 120}, {40, 200, 100, 260}},
         "the photo, and the second image cut to its clip; the red stencil is not a picture"},
        {1, {}, "a dark slide of vector fills and text holds no picture"},
        {2, {}, "an image covering the whole page is the page's paper (a scan)"},
        {3, {}, "text and a grey box"},
        {4, {}, "an image drawn only inside a soft mask shapes it and is not shown"},
    };
    for (const Case& c : cases) {
        std::vector<fz_rect> got;
        ASSERT_TRUE(mu.Rects(c.page, fz_identity, fz_infinite_rect, got)) << c.what;
        // This must stop the test on a mismatch, as the loop below indexes `want` by the positions
        // in `got`.
        ASSERT_EQ(got.size(), c.want.size()) << c.what;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].x0, c.want[i].x0, 0.01f) << c.what << " #" << i;
            EXPECT_NEAR(got[i].y0, c.want[i].y0, 0.01f) << c.what << " #" << i;
            EXPECT_NEAR(got[i].x1, c.want[i].x1, 0.01f) << c.what << " #" << i;
            EXPECT_NEAR(got[i].y1, c.want[i].y1, 0.01f) << c.what << " #" << i;
        }
    }
}

TEST_F(PictureFixtureTest, PixelBoxesAreRoundedAndCutToTheTile) {
    MuPdfFile mu(file);
    ASSERT_TRUE(mu.Open());
    // At zoom 1 (5.2777777 pixels per point) the photo spans 105.56..738.89 across and
    // 105.56..633.33 down; the clipped image 211.1..527.8 across and 1055.6..1372.2 down.
    const float s = RenderScale(1.0f);
    struct Case {
        int tileX, tileY;
        std::vector<PixelBox> want;
    };
    // Edges round to the nearest pixel, then lose the tile's offset. The photo's right edge at
    // 738.89 becomes 739, which is 739 - 512 = 227 in column 1; its bottom at 633.33 becomes 633,
    // or 121 in row 1. Tile (2, 2) starts at 1024 across, beyond both pictures, so it has no
    // boxes.
    const Case cases[] = {
        {0, 0, {{106, 106, 512, 512}}}, {1, 0, {{0, 106, 227, 512}}}, {1, 1, {{0, 0, 227, 121}}},
        {0, 2, {{211, 32, 512, 348}}},  {1, 2, {{0, 32, 16, 348}}},   {2, 2, {}},
    };
    for (const Case& c : cases) {
        // fz_concat applies the scale first, so the translation is in pixels. Swapped, the
        // 512-pixel steps would be scaled too and the tiles would land in the wrong place.
        const fz_matrix ctm =
            fz_concat(fz_scale(s, s), fz_translate(-512.0f * c.tileX, -512.0f * c.tileY));
        std::vector<PixelBox> got;
        ASSERT_TRUE(mu.Boxes(0, ctm, 512, 512, got));
        EXPECT_EQ(got, c.want) << "tile " << c.tileX << "," << c.tileY;
    }
}

TEST_F(PictureFixtureTest, TileStraddlingAPictureEdgeIsRecolouredOnOneSideOnly) {
    // Tile (1, 0): the photo covers x < 227 from row 106 down; right of it is white paper with
    // black text.
    const PixelBox photo{0, 106, 227, 512};
    // The untouched colours are the source for both expected tiles, so the mode's rendering is
    // checked against the recolouring functions applied directly.
    const RenderedTile original = Tile(0, 1, 0, ReadingMode::Original, PictureRule::Natural);
    ASSERT_FALSE(original.pixels.empty());
    for (ReadingMode mode : {ReadingMode::SmartInvert, ReadingMode::Campfire, ReadingMode::Forest,
                             ReadingMode::Sepia}) {
        const RenderedTile natural = Tile(0, 1, 0, mode, PictureRule::Natural);
        const RenderedTile formula = Tile(0, 1, 0, mode, PictureRule::Recolour);
        ASSERT_EQ(natural.pixels.size(), original.pixels.size());
        const RenderedTile wantFormula = Recoloured(original, mode);
        const RenderedTile wantPicture = WithPictureLook(original, mode);
        EXPECT_EQ(formula.pixels, wantFormula.pixels) << "--pictures recolour is the formula";
        // Counts photo pixels where the two expectations differ. The photo fills 227 x 406 = 92162
        // pixels of this tile, so more than 46081 must differ.
        int pictureDiffers = 0;
        for (int y = 0; y < natural.height; ++y) {
            for (int x = 0; x < natural.width; ++x) {
                // The box is half-open: column 226 and row 106 are inside, column 227 and row 105
                // are outside.
                const bool inside = x >= photo.x0 && x < photo.x1 && y >= photo.y0 && y < photo.y1;
                const RenderedTile& want = inside ? wantPicture : wantFormula;
                // Compares all four bytes, alpha included, and stops at the first mismatch rather
                // than reporting one failure per pixel of the tile.
                ASSERT_EQ(std::memcmp(At(natural, x, y), At(want, x, y), 4), 0)
                    << static_cast<int>(mode) << " at " << x << "," << y
                    << (inside ? " inside" : " outside");
                if (inside && std::memcmp(At(wantFormula, x, y), At(wantPicture, x, y), 4) != 0)
                    ++pictureDiffers;
            }
        }
        // The two rules really differ over the photo, so the comparison above means something.
        EXPECT_GT(pictureDiffers, photo.x1 * (photo.y1 - photo.y0) / 2) << static_cast<int>(mode);
    }
}

// Page 1 has no picture boxes, yet under the Natural rule its whole thumbnail must get the picture
// look because its background is dark. The Recolour rule still applies the formula to it.
TEST_F(PictureFixtureTest, DarkSlideStaysDarkExceptInFullInvert) {
    const RenderedTile original = Thumb(1, ReadingMode::Original, PictureRule::Natural);
    ASSERT_FALSE(original.pixels.empty());
    const int x = 5, y = 5; // the slide's background
    // A precondition: if the sampled point were not dark to begin with, the checks that it stays
    // dark would prove nothing.
    ASSERT_LT(LuminanceAt(original, x, y), 0.05f);
    for (ReadingMode mode : {ReadingMode::SmartInvert, ReadingMode::Campfire, ReadingMode::Twilight,
                             ReadingMode::Forest, ReadingMode::Sepia}) {
        const RenderedTile natural = Thumb(1, mode, PictureRule::Natural);
        EXPECT_EQ(natural.pixels, WithPictureLook(original, mode).pixels) << static_cast<int>(mode);
        EXPECT_LT(LuminanceAt(natural, x, y), 0.05f) << static_cast<int>(mode);
        const RenderedTile formula = Thumb(1, mode, PictureRule::Recolour);
        EXPECT_EQ(formula.pixels, Recoloured(original, mode).pixels) << static_cast<int>(mode);
    }
    // The formula turns the dark background light in Smart Invert; Full Invert always inverts,
    // plainly, in sRGB: every byte of the slide's background becomes 255 minus itself.
    EXPECT_GT(LuminanceAt(Thumb(1, ReadingMode::SmartInvert, PictureRule::Recolour), x, y), 0.3f);
    const RenderedTile inverted = Thumb(1, ReadingMode::FullInvert, PictureRule::Natural);
    EXPECT_EQ(inverted.pixels, Recoloured(original, ReadingMode::FullInvert).pixels);
    EXPECT_GT(LuminanceAt(inverted, x, y), 0.5f);
    const std::size_t at = static_cast<std::size_t>(y) * original.stride + x * 4;
    // Covers the three colour bytes and leaves alpha out, since inverting does not apply to it. A
    // byte of 26, for example, must become 229.
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(inverted.pixels[at + c], 255 - original.pixels[at + c]) << c;
}

TEST_F(PictureFixtureTest, PagesWithoutPicturesAreExactlyTheFormula) {
    // Text, a grey box, a scanned page and soft-mask content: nothing is a picture, so every
    // mode gives the formula's pixels under either rule.
    for (int page : {2, 3, 4}) {
        const RenderedTile original = Tile(page, 0, 0, ReadingMode::Original, PictureRule::Natural);
        // The loop includes Original, where the formula must therefore give back the same pixels
        // as the plain rendering.
        for (int m = 0; m < kReadingModeCount; ++m) {
            const auto mode = static_cast<ReadingMode>(m);
            const RenderedTile natural = Tile(page, 0, 0, mode, PictureRule::Natural);
            EXPECT_EQ(natural.pixels, Recoloured(original, mode).pixels) << page << " mode " << m;
        }
    }
}

TEST(PageTone, DominantColourDecides) {
    struct Case {
        std::uint32_t first;
        int firstShare; // percent of the pixels, the rest white
        PageBackground want;
    };
    // The colour covering most of the image decides: at 60 percent the dark blue wins, at 40
    // percent the 60 white pixels do. The two greys put the limit between 0x5A, judged dark, and
    // 0x80, judged light.
    const Case cases[] = {
        {0xFFFFFF, 100, PageBackground::Light}, {0x1A2B3C, 100, PageBackground::Dark},
        {0x1A2B3C, 60, PageBackground::Dark},   {0x1A2B3C, 40, PageBackground::Light},
        {0x000000, 70, PageBackground::Dark},   {0x808080, 100, PageBackground::Light},
        {0x5A5A5A, 100, PageBackground::Dark},  {0xF0C020, 90, PageBackground::Light},
    };
    for (const Case& c : cases) {
        // The image is 10 by 10, so a share in percent is also a number of pixels, and a row takes
        // 40 bytes.
        std::vector<std::uint8_t> px(100 * 4);
        for (int i = 0; i < 100; ++i) {
            const std::uint32_t rgb = i < c.firstShare ? c.first : 0xFFFFFF;
            // The lowest byte of the 0xRRGGBB value is blue and is stored first: 0x1A2B3C becomes
            // 3C, 2B, 1A.
            px[i * 4 + 0] = rgb & 0xFF;
            px[i * 4 + 1] = (rgb >> 8) & 0xFF;
            px[i * 4 + 2] = (rgb >> 16) & 0xFF;
            px[i * 4 + 3] = 255;
        }
        EXPECT_EQ(JudgeBackground(px.data(), 10, 10, 40), c.want)
            << std::hex << c.first << " " << std::dec << c.firstShare << "%";
    }
}

TEST(PictureLook, DarkModesDimPicturesToTheirTextLightModesLeaveThem) {
    for (int m = 0; m < kReadingModeCount; ++m) {
        const auto mode = static_cast<ReadingMode>(m);
        // The dark modes are listed by enumerator value, so reordering ReadingMode or adding a
        // dark mode means updating this line.
        const bool dark = m == 1 || m == 5 || m == 8 || m == 9 || m == 10 || m == 11;
        EXPECT_EQ(IsDarkMode(mode), dark) << m;
        std::uint8_t white[4] = {255, 255, 255, 255};
        // In blue, green, red order this is a strong red with a red byte of 220.
        std::uint8_t red[4] = {30, 40, 220, 255};
        ApplyPictureLook(white, 1, 1, 4, mode);
        ApplyPictureLook(red, 1, 1, 4, mode);
        if (!dark) {
            EXPECT_TRUE(white[0] == 255 && white[1] == 255 && white[2] == 255) << m;
            EXPECT_TRUE(red[0] == 30 && red[1] == 40 && red[2] == 220) << m;
            continue;
        }
        // White becomes a grey exactly as light as the mode's text; hue stays (still red).
        const ColorF4 text = TransformColor({0, 0, 0, 1}, &GetReadingModeInfo(mode), mode);
        // The mode turns black ink into its text colour, so transforming black gives the
        // brightness that white in a picture must come down to.
        const float textY = 0.7152f * SrgbToLinear(text.g) + 0.2126f * SrgbToLinear(text.r) +
                            0.0722f * SrgbToLinear(text.b);
        // One channel is enough here because the next check requires all three to be equal. Near
        // white, one byte step is about 0.009 in linear light, so the tolerance allows for
        // rounding to bytes and little more.
        EXPECT_NEAR(SrgbToLinear(white[1] / 255.0f), textY, 0.01f) << m;
        EXPECT_TRUE(white[0] == white[1] && white[1] == white[2]) << m;
        EXPECT_GT(red[2], red[1]) << m;
        if (textY < 0.99f) { // Full Invert's text is white: no dimming
            EXPECT_LT(red[2], 220) << m;
        }
        EXPECT_EQ(white[3], 255);
    }
}
