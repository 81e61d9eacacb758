// StartScreen: what the document area shows while no document is open: the mark, the name, how
// to open a file, the documents read lately (each opened by a click or by its digit key, a file
// that is gone shown greyed) and a few keys. Drawing and hit testing read one pure layout, so a
// row is pressed exactly where it is drawn. UI thread; view pixels (physical client pixels).
#pragma once

#include "render/Geometry.h"
#include "render/TextFormat.h"

#include <memory>
#include <string>
#include <vector>

namespace Quillmere {

class D2DContext;
class DeviceContext;

// The crescent mark of the start screen and the application icon: a disc of radius `radius` at
// `centre` with a bite taken out of its upper right.
struct CrescentShape {
    EllipseF disc;
    EllipseF bite;
};
CrescentShape ComputeCrescent(PointF centre, float radius);

// One document of the recent list, as shown.
struct RecentEntry {
    std::u16string name;   // the file's name
    std::u16string folder; // the folder it is in
    std::u16string where;  // "page 5 of 120"
    bool missing = false;  // the file is no longer there: greyed, removed when chosen
};

// At most this many recent documents are listed: one per digit key.
inline constexpr int kMaxRecentEntries = 10;

// The digit key of recent row `index`: '1' … '9' for the first nine, '0' for the tenth.
char16_t RecentDigit(int index);
// The recent row a digit key opens (-1 for any other key).
int RecentIndexOfKey(int key);
// `text` of at most `maxChars` UTF-16 units: a longer one keeps its start and end around "…".
std::u16string ShortenMiddle(std::u16string_view text, std::size_t maxChars);

// Where everything of the start screen lies in `rect`.
struct StartScreenLayout {
    PointF logoCentre;
    float logoRadius = 0.0f;
    RectF title;
    RectF subtitle;
    RectF recentHeading;             // empty when no recent document is listed
    std::vector<RectF> recentRows;   // the recent documents that fit, in order
    std::vector<RectF> shortcutRows; // the four key rows
};
// The start screen in `rect` at ratio `dpr` with `recentCount` documents to list. Without any,
// the mark is large and the key rows stand one under another; with some, the mark is small and
// the keys share two rows, and only the documents that fit above them are listed.
StartScreenLayout LayOutStartScreen(const RectF& rect, float dpr, int recentCount);

class StartScreen {
  public:
    StartScreen();
    ~StartScreen();
    StartScreen(const StartScreen&) = delete;
    StartScreen& operator=(const StartScreen&) = delete;

    // Binds the context (not owned; null draws nothing) and makes the text formats at its
    // ratio: at creation and after every DPI change.
    void Init(D2DContext* context);
    // The documents to list, newest first (only the first kMaxRecentEntries are kept).
    void SetRecent(std::vector<RecentEntry> entries);
    const std::vector<RecentEntry>& Recent() const { return recent; }

    void Draw(DeviceContext* dc, const RectF& rect);
    // The recent row under `p` as last drawn; -1 when none.
    int RowAt(PointF p) const;
    // The row drawn highlighted (-1: none); true when it changed.
    bool SetHotRow(int row);
    int HotRow() const { return hotRow; }
    // How many recent rows the last frame showed.
    int ShownRows() const { return static_cast<int>(layout.recentRows.size()); }

    std::vector<const TextFormat*> TextFormats() const;

  private:
    D2DContext* context = nullptr;
    std::unique_ptr<TextFormat> titleFormat;
    std::unique_ptr<TextFormat> subtitleFormat;
    std::unique_ptr<TextFormat> rowFormat;     // key rows' action, recent names
    std::unique_ptr<TextFormat> detailFormat;  // the folder and page of a recent document
    std::unique_ptr<TextFormat> headingFormat; // "Recent documents"
    std::vector<RecentEntry> recent;
    StartScreenLayout layout; // of the last frame
    int hotRow = -1;
};

} // namespace Quillmere
