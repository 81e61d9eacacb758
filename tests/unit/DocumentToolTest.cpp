// quillmere-inspect: one record per line on standard output and nothing else, the outline
// flattened depth-first, a page image stitched from its tiles at their grid places, and exit
// code 1 with a message for a bad file or page.
#include "base/StringConv.h"
#include "document/Document.h"
#include "support/DocumentTestSupport.h"
#include "support/PictureFixture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QImage>

#include <sys/wait.h>

#include <cstring>

using namespace Quillmere;
using namespace QuillmereTest;

#ifdef QM_INSPECT_TOOL

namespace {

// Runs the tool with the test's directory as its working directory, so a relative name after -o
// ends up there and the tests can load the image from it.
ChildResult Inspect(const std::vector<std::string>& args, const TempDir& dir) {
    std::vector<std::string> argv{QM_INSPECT_TOOL};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunChild(argv, dir.path());
}

int ExitCode(const ChildResult& r) {
    // The status is in the form wait() gives, not an exit code. A child ended by a signal gives
    // -1, which no real exit code (0 to 255) can equal, so a crash never passes for an expected
    // failure.
    return WIFEXITED(r.status) ? WEXITSTATUS(r.status) : -1;
}

std::string Fixture(const std::string& name) {
    return ToUtf8(FixturePath(name));
}

// Splits at each tab and keeps empty fields, so n tabs give n + 1 fields: "a\t\tb" becomes "a", ""
// and "b". An empty line still gives one empty field.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        // For the last field tab is npos and the length becomes huge; substr cuts it down to what
        // is left of the line.
        fields.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos) return fields;
        start = tab + 1;
    }
}

} // namespace

TEST(InspectTool, InfoListsTitleSizesAndTheFlattenedOutline) {
    TempDir dir;
    const ChildResult r = Inspect({"info", Fixture("links.pdf")}, dir);
    ASSERT_EQ(ExitCode(r), 0) << r.err;
    const std::string out = r.out;
    // The four escaped bytes are U+1F4D6 in UTF-8, the same character the title has in the
    // document's own test.
    EXPECT_NE(out.find("Title: Über Straße – 東京 \xF0\x9F\x93\x96\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Pages: 6\n"), std::string::npos);
    // Page numbers are printed from 0, so the last of the six pages is listed as 5.
    EXPECT_NE(out.find("5\t612.00\t792.00\n"), std::string::npos);
    // Searched for as one block, which proves that the six entries follow one another in this
    // order with nothing between them. The fields are depth, page, title and target.
    EXPECT_NE(out.find("0\t0\tIntroduction\t#page=1&zoom=100,0,0\n"
                       "1\t1\tBackground\t#page=2&zoom=100,0,0\n"
                       "2\t2\tHistory\t#page=3&zoom=100,0,0\n"
                       "1\t3\tScope\t#page=4&zoom=100,0,0\n"
                       "0\t-1\tProject web site\thttps://example.org/quillmere\n"
                       "0\t5\tAppendix\t#page=6&zoom=100,0,0\n"),
              std::string::npos)
        << out;
}

TEST(InspectTool, TextLinksAndSearchPrintOneTabSeparatedLinePerRecord) {
    TempDir dir;
    struct Case {
        std::vector<std::string> args;
        std::size_t lines;
        std::size_t fields;
        std::string firstLine;
    };
    // Each row gives the arguments, the number of lines, the fields per line and how the first
    // line begins. The links row expects no output at all with exit code 0: a page without links
    // is not an error.
    const Case cases[] = {
        {{"text", Fixture("text.pdf"), "1"}, 4, 5, "U+0078\t72.00\t"},
        {{"links", Fixture("links.pdf"), "1"}, 0, 6, ""},
        {{"search", Fixture("search.pdf"), "omega"}, 180, 6, "1\t"},
        {{"search", Fixture("search.pdf"), "finish"}, 1, 6, "4\t"},
    };
    for (const Case& c : cases) {
        const ChildResult r = Inspect(c.args, dir);
        ASSERT_EQ(ExitCode(r), 0) << c.args[0] << r.err;
        const std::vector<std::string> lines = SplitLines(r.out);
        ASSERT_EQ(lines.size(), c.lines) << c.args[0] << "\n" << r.out;
        for (const std::string& line : lines)
            EXPECT_EQ(Fields(line).size(), c.fields) << line;
        if (!lines.empty()) {
            // rfind with position 0 can match only at the very start, so this tests for a prefix.
            EXPECT_EQ(lines[0].rfind(c.firstLine, 0), 0u) << lines[0];
        }
    }
    const ChildResult links = Inspect({"links", Fixture("links.pdf"), "0"}, dir);
    EXPECT_NE(links.out.find("\t-1\thttp://example.com/quillmere\n"), std::string::npos);
    // The four numbers are the link's rectangle and the 4 after them is its target page; a web
    // link has -1 in that place, as in the check above.
    EXPECT_NE(links.out.find("72.00\t78.00\t272.00\t102.00\t4\t"), std::string::npos);
    const ChildResult finish = Inspect({"search", Fixture("search.pdf"), "finish"}, dir);
    EXPECT_NE(finish.out.find("\t...words after it until the finish\n"), std::string::npos);
}

TEST(InspectTool, RenderStitchesEveryTileAtItsGridPlace) {
    TempDir dir;
    const ChildResult r = Inspect(
        {"render", Fixture("text.pdf"), "0", "--mode", "10", "--zoom", "0.25", "-o", "page.png"},
        dir);
    ASSERT_EQ(ExitCode(r), 0) << r.err;
    // The picture goes to the file named by -o, so standard output has to stay empty.
    EXPECT_TRUE(r.out.empty());
    QImage image;
    ASSERT_TRUE(image.load(QString::fromStdString((dir.path() / "page.png").string())));
    // The rows are compared byte for byte below, so the loaded image must first be in the
    // four-byte layout the tiles use.
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ASSERT_EQ(image.width(), 807); // 612 × 0.25 × 380/72 = 807.5
    // 792 × 0.25 × 380/72 is exactly 1045, while the width has a half pixel that is dropped.
    ASSERT_EQ(image.height(), 1045);

    auto doc = OpenFixture("text.pdf");
    ASSERT_TRUE(doc);
    const ScopedContext own = doc->CloneContext();
    const PixelSize grid = TileGridSize(612, 792, 0.25f);
    ASSERT_EQ(grid.width, 2);
    ASSERT_EQ(grid.height, 3);
    for (int y = 0; y < grid.height; ++y) {
        for (int x = 0; x < grid.width; ++x) {
            const RenderedTile tile =
                doc->GetPage(0)->RenderTile(own.get(), x, y, 0.25f, ReadingMode::SmartInvert);
            ASSERT_FALSE(tile.pixels.empty());
            for (int row = 0; row < tile.height; ++row) {
                // A tile's place comes from the full tile size even when the tile itself is
                // smaller at the right or bottom edge. Row 3 of tile (1, 2) starts at image row 2
                // × kTileSize + 3, kTileSize × 4 bytes in.
                const uchar* line = image.constScanLine(y * kTileSize + row) + x * kTileSize * 4;
                // Only width × 4 bytes are compared: the stride is the step from one tile row to
                // the next and may be longer than the pixels in it.
                ASSERT_EQ(std::memcmp(line, tile.pixels.data() + row * tile.stride,
                                      static_cast<std::size_t>(tile.width) * 4),
                          0)
                    << "tile (" << x << ", " << y << ") row " << row;
            }
        }
    }
}

TEST(InspectTool, ThumbnailHasTheFittedSize) {
    TempDir dir;
    const ChildResult r =
        Inspect({"thumb", Fixture("sizes.pdf"), "1", "--size", "200", "-o", "t.png"}, dir);
    ASSERT_EQ(ExitCode(r), 0) << r.err;
    QImage image;
    ASSERT_TRUE(image.load(QString::fromStdString((dir.path() / "t.png").string())));
    EXPECT_EQ(image.width(), 199);
    // Page 1 is landscape, 792 × 612, so the width takes the given size and the height follows:
    // 200 × 612 / 792 = 154.5, cut to 154.
    EXPECT_EQ(image.height(), 154);
}

TEST(InspectTool, PicturesFlagShowsWhatTheReaderShowsOrTheFormulaEverywhere) {
    // The picture fixture's page 0 at zoom 0.25 is one 395-pixel tile; its photo spans
    // 26..185 across, 26..158 down. Each image must equal the page rendered in-process with the
    // same rule; the default is natural, as in the reader.
    TempDir dir;
    const std::string pdf = (dir.path() / "pictures.pdf").string();
    ASSERT_TRUE(WritePictureFixture(pdf));
    auto doc = std::make_shared<Document>();
    ASSERT_TRUE(doc->Open(FromUtf8(pdf)));
    const ScopedContext own = doc->CloneContext();
    struct Case {
        std::vector<std::string> flag;
        PictureRule rule;
    };
    // The row without a flag is paired with Natural, which pins the tool's default to that rule.
    const Case cases[] = {
        {{}, PictureRule::Natural},
        {{"--pictures", "natural"}, PictureRule::Natural},
        {{"--pictures", "recolour"}, PictureRule::Recolour},
    };
    std::vector<QImage> images;
    for (const char* command : {"render", "thumb"}) {
        for (const Case& c : cases) {
            std::vector<std::string> args{command, pdf, "0", "--mode", "10"};
            args.insert(args.end(), c.flag.begin(), c.flag.end());
            // The thumbnail gets no --size, so comparing it with one rendered at 200 also checks
            // the tool's default size.
            if (std::string(command) == "render") args.insert(args.end(), {"--zoom", "0.25"});
            args.insert(args.end(), {"-o", "out.png"});
            const ChildResult r = Inspect(args, dir);
            // Every run writes to the same out.png. Without this check a failed run would leave
            // the picture of the case before it to be loaded and compared.
            ASSERT_EQ(ExitCode(r), 0) << r.err;
            QImage image;
            ASSERT_TRUE(image.load(QString::fromStdString((dir.path() / "out.png").string())));
            image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
            const RenderedTile want =
                std::string(command) == "render"
                    ? doc->GetPage(0)->RenderTile(own.get(), 0, 0, 0.25f, ReadingMode::SmartInvert,
                                                  c.rule)
                    : doc->GetPage(0)->RenderThumbnail(own.get(), 200.0f, ReadingMode::SmartInvert,
                                                       c.rule);
            // The sizes must agree before the rows are compared, or the comparison could read past
            // the end of a smaller image.
            ASSERT_EQ(image.width(), want.width);
            ASSERT_EQ(image.height(), want.height);
            for (int row = 0; row < want.height; ++row)
                ASSERT_EQ(std::memcmp(image.constScanLine(row),
                                      want.pixels.data() + row * want.stride,
                                      static_cast<std::size_t>(want.width) * 4),
                          0)
                    << command << " " << (c.flag.empty() ? "default" : c.flag[1]) << " row " << row;
            // Thumbnails are left out because the pixel looked at below is a place in the 0.25
            // zoom picture. The list ends up in table order: default, natural, recolour.
            if (std::string(command) == "render") images.push_back(image);
        }
    }
    // The two rules really differ over the photo: its middle keeps its colour only in natural.
    ASSERT_EQ(images.size(), 3u);
    // Pixel (100, 90) lies well inside the photo's 26..185 by 26..158, away from its edges.
    EXPECT_NE(images[1].pixel(100, 90), images[2].pixel(100, 90));
    EXPECT_EQ(images[0].pixel(100, 90), images[1].pixel(100, 90));

    const ChildResult bad =
        Inspect({"render", pdf, "0", "--pictures", "sideways", "-o", "x.png"}, dir);
    // A wrong option value gives 2 and the message names the option, while a bad file or page
    // gives 1.
    EXPECT_EQ(ExitCode(bad), 2);
    EXPECT_NE(bad.err.find("--pictures P"), std::string::npos) << bad.err;
}

TEST(InspectTool, BadFileOrPageExitsWithOneAndAMessage) {
    TempDir dir;
    WriteFile(dir.path() / "plain.pdf", "not a PDF at all\n");
    // text.pdf has two pages, numbered 0 and 1, so "2" is the first number past the end and "-1"
    // lies before the start; "x" is no number at all and must still give 1, not 2.
    const std::vector<std::vector<std::string>> cases = {
        {"info", (dir.path() / "plain.pdf").string()},
        {"search", (dir.path() / "missing.pdf").string(), "word"},
        {"text", Fixture("text.pdf"), "2"},
        {"links", Fixture("text.pdf"), "-1"},
        {"render", Fixture("text.pdf"), "x", "-o", "out.png"},
    };
    for (const auto& args : cases) {
        const ChildResult r = Inspect(args, dir);
        EXPECT_EQ(ExitCode(r), 1) << args[0] << " " << args[1];
        // A failed run must leave standard output empty, so that a program reading the records
        // never gets part of a result.
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_NE(r.err.find("quillmere-inspect: "), std::string::npos) << r.err;
    }
}

#endif // QM_INSPECT_TOOL
