// quillmere-inspect: a developer's window onto the document engine without the reader around
// it: document facts, tiles stitched into a page image, thumbnails, characters, links and
// search hits. Single-threaded; page numbers are 0-based, geometry in page points, images in
// render pixels. Writes PNG files with QImage (a tool may use Qt; the engine does not).
#include "base/StringConv.h"
#include "document/Document.h"

#include <mupdf/fitz.h>

#include <QImage>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace Quillmere;

namespace {

// Exit codes: 0 when a command ran, 1 when opening, page lookup, rendering or saving failed, 2
// when the command line itself was wrong. A page number outside the document is a 1, because it
// can only be judged once the file is open.
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

int Usage() {
    std::fprintf(
        stderr,
        "usage: quillmere-inspect info FILE\n"
        "       quillmere-inspect render FILE PAGE [--mode N] [--zoom Z] [--pictures P] -o "
        "OUT.png\n"
        "       quillmere-inspect thumb FILE PAGE [--size S] [--mode N] [--pictures P] -o OUT.png\n"
        "       quillmere-inspect text FILE PAGE\n"
        "       quillmere-inspect links FILE PAGE\n"
        "       quillmere-inspect search FILE QUERY\n"
        "PAGE is 0-based; N is a reading mode 0..13 (13 = Original, the default).\n"
        "P is natural (pictures and dark pages keep their colours, as the reader shows\n"
        "them; the default) or recolour (every pixel through the mode's formula).\n");
    return kExitUsage;
}

// fmt is a printf format and must hold exactly one %s, since arg is the only value supplied. Text
// from the user belongs in arg, never in fmt, where a percent sign would be read as a conversion.
// Returns the exit code so that callers can report and leave in one statement.
int Fail(const char* fmt, const std::string& arg) {
    std::fprintf(stderr, "quillmere-inspect: ");
    std::fprintf(stderr, fmt, arg.c_str());
    std::fprintf(stderr, "\n");
    return kExitFailure;
}

// A tab or line break inside a field would split a record.
std::string OneLine(const std::u16string& text) {
    // Replacing single bytes after the conversion is sound because every byte of a multi-byte
    // UTF-8 character is 0x80 or above, so none can match a tab or line break.
    std::string out = ToUtf8(text);
    for (char& c : out)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return out;
}

// positional[0] is the file and positional[1] the page or the query, still as text. mode stays an
// int until Render or Thumb casts it to ReadingMode.
struct Options {
    std::string command;
    std::vector<std::string> positional;
    int mode = static_cast<int>(ReadingMode::Original);
    PictureRule pictures = PictureRule::Natural;
    float zoom = 1.0f;
    float size = 200.0f;
    std::string output;
};

// The whole text must be a number: end == text means nothing was read (as for an empty string),
// and a character left at end means trailing text, as in "1.5x". value is overwritten even on
// failure, so use it only after true.
bool ParseNumber(const char* text, double& value) {
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end != text && *end == '\0';
}

// Options and positionals may come in any order after the command. An option whose value is
// missing or unfit matches no option branch and falls through to the check for a leading dash:
// "--zoom 0" fails value > 0, reaches that check and returns false. Whether the command exists and
// has the right number of arguments is left to main.
bool Parse(int argc, char** argv, Options& options) {
    if (argc < 2) return false;
    options.command = argv[1];
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        double value = 0.0;
        if (arg == "--mode" && hasValue && ParseNumber(argv[i + 1], value)) {
            options.mode = static_cast<int>(value);
            // Checked here because the later casts to ReadingMode do no checking of their own.
            if (options.mode < 0 || options.mode >= kReadingModeCount) return false;
            ++i;
        } else if (arg == "--zoom" && hasValue && ParseNumber(argv[i + 1], value) && value > 0) {
            options.zoom = static_cast<float>(value);
            ++i;
        } else if (arg == "--size" && hasValue && ParseNumber(argv[i + 1], value) && value > 0) {
            options.size = static_cast<float>(value);
            ++i;
        } else if (arg == "--pictures" && hasValue) {
            const std::string rule = argv[++i];
            if (rule == "natural")
                options.pictures = PictureRule::Natural;
            else if (rule == "recolour")
                options.pictures = PictureRule::Recolour;
            else
                return false;
        } else if (arg == "-o" && hasValue) {
            options.output = argv[++i];
        } else if (arg.size() > 1 && arg[0] == '-' &&
                   !std::isdigit(static_cast<unsigned char>(arg[1]))) {
            return false; // an unknown option; "-1" is a (bad) page number, reported as such
        } else {
            // Besides plain words, a lone "-" and anything with a digit after the dash land here.
            // A search query such as "-x" is refused above, while "-5" is accepted.
            options.positional.push_back(arg);
        }
    }
    return true;
}

std::shared_ptr<Document> OpenOrNull(const std::string& file) {
    auto doc = std::make_shared<Document>();
    if (!doc->Open(FromUtf8(file))) return nullptr;
    return doc;
}

// Comparing with the truncated value refuses fractions: "2.0" gives page 2, "2.5" fails because
// 2.5 != 2. page may already hold an out-of-range number when false is returned.
bool ParsePage(const std::string& text, const Document& doc, int& page) {
    double value = 0.0;
    if (!ParseNumber(text.c_str(), value) || value != static_cast<int>(value)) return false;
    page = static_cast<int>(value);
    return page >= 0 && page < doc.GetPageCount();
}

// Prints each item before its children, so the depth column together with the line order is enough
// to rebuild the tree.
void PrintOutline(const std::vector<OutlineItem>& items, int depth) {
    for (const OutlineItem& item : items) {
        std::printf("%d\t%d\t%s\t%s\n", depth, item.page, OneLine(item.title).c_str(),
                    OneLine(item.uri).c_str());
        PrintOutline(item.children, depth + 1);
    }
}

int Info(Document& doc) {
    std::printf("Title: %s\n", OneLine(doc.GetTitle()).c_str());
    std::printf("Pages: %d\n", doc.GetPageCount());
    std::printf("Page sizes (index, width, height in points):\n");
    doc.MeasureRemaining(); // Open measures only the first pages
    for (const PageSize& size : doc.GetPageSizes())
        std::printf("%d\t%.2f\t%.2f\n", size.index, size.width, size.height);
    std::printf("Outline (depth, page, title, uri):\n");
    PrintOutline(doc.LoadOutline(), 0);
    return 0;
}

bool SavePng(const RenderedTile& image, const std::string& file) {
    // QImage uses this buffer in place without copying it, so image must outlive wrapped. The
    // stride is passed because rows may be longer than width * 4 bytes.
    QImage wrapped(image.pixels.data(), image.width, image.height, image.stride,
                   QImage::Format_ARGB32_Premultiplied);
    return wrapped.save(QString::fromStdString(file), "PNG");
}

// Renders tile by tile, row by row, and copies each into one canvas. The first tile that fails
// ends the command before anything is written to the output file.
int Render(Document& doc, int pageIndex, const Options& options) {
    std::shared_ptr<Page> page = doc.GetPage(pageIndex);
    const ScopedContext own = doc.CloneContext(); // per thread, as every worker has one
    if (!page || !own) return Fail("cannot prepare page %s", std::to_string(pageIndex));
    const auto mode = static_cast<ReadingMode>(options.mode);
    // Here the PixelSize counts tiles, not pixels: width is the number of columns, height the
    // number of rows.
    const PixelSize grid = TileGridSize(page->GetWidth(), page->GetHeight(), options.zoom);
    QImage stitched;
    for (int y = 0; y < grid.height; ++y) {
        for (int x = 0; x < grid.width; ++x) {
            const RenderedTile tile =
                page->RenderTile(own.get(), x, y, options.zoom, mode, options.pictures);
            if (tile.pixels.empty())
                return Fail("tile %s failed to render",
                            std::to_string(x) + "," + std::to_string(y));
            if (stitched.isNull()) {
                // Every full tile is 512 square; the last column and row end at the page edge.
                const PixelSize last = TilePixelSize(page->GetWidth(), page->GetHeight(),
                                                     options.zoom, grid.width - 1, grid.height - 1);
                // For a grid of 2 x 3 tiles whose last one is 100 x 50, the canvas is 512 + 100 =
                // 612 wide and 2 * 512 + 50 = 1074 high.
                stitched = QImage((grid.width - 1) * kTileSize + last.width,
                                  (grid.height - 1) * kTileSize + last.height,
                                  QImage::Format_ARGB32_Premultiplied);
                // A new QImage holds uninitialised memory, so any pixel no tile covers would
                // otherwise be garbage.
                stitched.fill(Qt::transparent);
            }
            for (int row = 0; row < tile.height; ++row) {
                const int dy = y * kTileSize + row;
                if (dy >= stitched.height()) break;
                // Clips a tile that reaches past the canvas: with a 612 pixel canvas, column 1
                // copies at most 612 - 512 = 100 pixels per row. Without this and the row check
                // above, memcpy could write outside the image.
                const int columns = std::min(tile.width, stitched.width() - x * kTileSize);
                // Copied row by row because the tile and the canvas have different line lengths.
                // Pixels take 4 bytes, so column 1 starts 512 * 4 = 2048 bytes into the line.
                std::memcpy(stitched.scanLine(dy) + static_cast<std::size_t>(x) * kTileSize * 4,
                            tile.pixels.data() + static_cast<std::size_t>(row) * tile.stride,
                            static_cast<std::size_t>(columns) * 4);
            }
        }
    }
    // The canvas is null when the grid had no tiles or Qt could not allocate it; in the latter
    // case its height is 0 and the row loop copied nothing.
    if (stitched.isNull() || !stitched.save(QString::fromStdString(options.output), "PNG"))
        return Fail("cannot write %s", options.output);
    std::fprintf(stderr, "%s: %d x %d pixels from %d x %d tiles\n", options.output.c_str(),
                 stitched.width(), stitched.height(), grid.width, grid.height);
    return 0;
}

// The page comes back as a single image, so nothing is stitched. options.size sets the scale here
// and options.zoom is ignored.
int Thumb(Document& doc, int pageIndex, const Options& options) {
    std::shared_ptr<Page> page = doc.GetPage(pageIndex);
    const ScopedContext own = doc.CloneContext(); // per thread, as every worker has one
    if (!page || !own) return Fail("cannot prepare page %s", std::to_string(pageIndex));
    const RenderedTile thumb = page->RenderThumbnail(
        own.get(), options.size, static_cast<ReadingMode>(options.mode), options.pictures);
    if (thumb.pixels.empty()) return Fail("thumbnail of page %s failed", std::to_string(pageIndex));
    if (!SavePng(thumb, options.output)) return Fail("cannot write %s", options.output);
    std::fprintf(stderr, "%s: %d x %d pixels\n", options.output.c_str(), thumb.width, thumb.height);
    return 0;
}

// Characters are printed as hexadecimal codes of at least four digits ("A" is U+0041), so a tab or
// line break in the page text cannot split a record.
int Text(Document& doc, int page) {
    for (const TextChar& c : doc.GetPageText(page))
        std::printf("U+%04X\t%.2f\t%.2f\t%.2f\t%.2f\n", static_cast<unsigned>(c.ch), c.x0, c.y0,
                    c.x1, c.y1);
    return 0;
}

int Links(Document& doc, int page) {
    for (const PageLink& link : doc.GetPageLinks(page))
        std::printf("%.2f\t%.2f\t%.2f\t%.2f\t%d\t%s\n", link.rect.x0, link.rect.y0, link.rect.x1,
                    link.rect.y1, link.page, OneLine(link.uri).c_str());
    return 0;
}

// A query without hits prints nothing and still returns 0.
int SearchDocument(Document& doc, const std::string& query) {
    for (const SearchResult& hit : doc.Search(FromUtf8(query)))
        std::printf("%d\t%.2f\t%.2f\t%.2f\t%.2f\t%s\n", hit.page, hit.rect.x0, hit.rect.y0,
                    hit.rect.x1, hit.rect.y1, OneLine(hit.context).c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!Parse(argc, argv, options)) return Usage();
    const std::string& cmd = options.command;
    const auto& args = options.positional;
    const bool needsPage = cmd == "render" || cmd == "thumb" || cmd == "text" || cmd == "links";
    // An unknown command also gets 2 here, but the next test refuses it whatever its argument
    // count.
    const std::size_t want = (cmd == "info") ? 1 : 2;
    if (!(cmd == "info" || cmd == "search" || needsPage) || args.size() != want) return Usage();
    // Tested before the document is opened, so a forgotten -o costs no rendering.
    if ((cmd == "render" || cmd == "thumb") && options.output.empty()) return Usage();

    std::shared_ptr<Document> doc = OpenOrNull(args[0]);
    if (!doc) return Fail("cannot open %s as a PDF document", args[0]);
    if (cmd == "info") return Info(*doc);
    if (cmd == "search") return SearchDocument(*doc, args[1]);

    int page = 0;
    // Needs the open document for its page count. The range is joined into the argument because
    // Fail takes only one string: "7x" on a ten-page file reports "7x (the document has pages
    // 0..9)".
    if (!ParsePage(args[1], *doc, page))
        return Fail("no such page: %s", args[1] + " (the document has pages 0.." +
                                            std::to_string(doc->GetPageCount() - 1) + ")");
    if (cmd == "render") return Render(*doc, page, options);
    if (cmd == "thumb") return Thumb(*doc, page, options);
    if (cmd == "text") return Text(*doc, page);
    // Only "links" can get this far, since the checks above refused every other command or
    // returned for it.
    return Links(*doc, page);
}
