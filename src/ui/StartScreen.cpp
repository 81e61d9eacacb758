// StartScreen: the start screen's layout, drawing and hit testing (see StartScreen.h).
#include "ui/StartScreen.h"

#include "render/D2DContext.h"
#include "render/DeviceContext.h"
#include "ui/KeyCodes.h"
#include "ui/KeyMap.h"

#include <algorithm>
#include <cmath>

namespace Quillmere {

namespace {

// Text format sizes (DIPs).
constexpr float kTitleSize = 42.0f;
constexpr float kSubtitleSize = 15.0f;
constexpr float kRowLabelSize = 15.0f;
constexpr float kDetailSize = 12.5f;
constexpr float kHeadingSize = 12.5f;

// Recent rows (DIPs): a row's height and the step from one to the next.
constexpr float kRecentRowHeight = 40.0f;
// The 4 DIPs by which the step exceeds the height are the gap between rows. The gap after the last
// row is dropped, so n rows take 44n - 4 DIPs: three take 128.
constexpr float kRecentRowStep = 44.0f;
// Folder text longer than this many characters loses its middle.
constexpr std::size_t kFolderChars = 72;

// The key rows: the keys come from the key map, so the start screen shows the keys that work.
struct KeyRow {
    Command command;
    const char16_t* what;
};
// Draw pairs entry i with shortcutRows[i], so this order is the order on screen, and the count
// must match the four rows that LayOutStartScreen makes in both of its branches.
constexpr KeyRow kKeyRows[4] = {{Command::Open, u"Open file"},
                                {Command::CycleMode, u"Dark mode"},
                                {Command::OpenPalette, u"Command palette"},
                                {Command::ShowHelp, u"Keys and mouse"}};

// A null context gives a null format. Draw returns before using a format in that case, so the two
// checks belong together. Vertical centring is fixed here for every format, which is why the boxes
// in Draw need no baseline offsets.
std::unique_ptr<TextFormat> MakeFormat(D2DContext* context, float size, int weight,
                                       TextAlignment align, WordWrapping wrapping) {
    if (!context) return nullptr;
    return context->MakeTextFormat({size, weight, align, ParagraphAlignment::Center, wrapping});
}

} // namespace

// The bite is a slightly smaller circle moved right and up. With radius 100 its centre lies 40
// right and 12 up and its radius is 86, so it reaches past the disc on the right and leaves a
// sickle about 54 thick on the left.
CrescentShape ComputeCrescent(PointF centre, float radius) {
    return CrescentShape{EllipseF{centre, radius, radius},
                         EllipseF{PointF{centre.x + 0.4f * radius, centre.y - 0.12f * radius},
                                  0.86f * radius, 0.86f * radius}};
}

// Index 0 gives '1' and index 8 gives '9', while the tenth row takes '0', as on a keyboard's digit
// row. An index outside the list gives the null character. RecentIndexOfKey is the inverse, so
// change both together.
char16_t RecentDigit(int index) {
    if (index < 0 || index >= kMaxRecentEntries) return 0;
    return index == 9 ? u'0' : static_cast<char16_t>(u'1' + index);
}

int RecentIndexOfKey(int key) {
    if (key == '0') return 9;
    if (key >= '1' && key <= '9') return key - '1';
    return -1;
}

// One third of the kept units comes from the start and the rest from the end. With a limit of 72,
// 71 units are kept: 23 from the head and 48 from the tail, plus the ellipsis. Text within the
// limit comes back unchanged, and so does any text when the limit is under 3.
std::u16string ShortenMiddle(std::u16string_view text, std::size_t maxChars) {
    if (text.size() <= maxChars || maxChars < 3) return std::u16string(text);
    const std::size_t keep = maxChars - 1; // one unit for the ellipsis
    const std::size_t head = keep / 3;     // the end of a path says more than its start
    const std::size_t tail = keep - head;
    return std::u16string(text.substr(0, head)) + u"\u2026" +
           std::u16string(text.substr(text.size() - tail));
}

StartScreenLayout LayOutStartScreen(const RectF& rect, float d, int recentCount) {
    StartScreenLayout out;
    const float L = rect.left, T = rect.top, R = rect.right, B = rect.bottom;
    const float cx = (L + R) / 2.0f;
    // Half widths, to be laid off on both sides of cx. At ratio 1 a rectangle 1000 wide gives a
    // title 500 wide (t = 250) and a subtitle 700 wide (v = 350). The lower clamp bound holds even
    // when the rectangle is narrower, so the boxes may then extend past its sides.
    const float t = std::clamp((R - L) * 0.5f, 300.0f * d, 600.0f * d) / 2.0f;
    const float v = std::clamp((R - L) * 0.7f, 400.0f * d, 800.0f * d) / 2.0f;

    if (recentCount <= 0) {
        // The mark large in the middle, the key rows one under another.
        const float o = std::clamp(std::min(B - T, R - L) * 0.08f, 52.0f * d, 96.0f * d);
        // The mark sits 1.5 radii above the middle, which leaves room below for the text and the
        // keys. In 1000 by 800 at ratio 1 the radius is 64 and the centre is at y 304, so the
        // title starts at 386, the subtitle at 436 and the key rows at 490.
        out.logoCentre = {cx, (T + B) / 2.0f - 1.5f * o};
        out.logoRadius = o;
        const float y0 = out.logoCentre.y + o + 18.0f * d;
        out.title = {cx - t, y0, cx + t, y0 + 48.0f * d};
        const float y1 = y0 + 50.0f * d;
        out.subtitle = {cx - v, y1, cx + v, y1 + 30.0f * d};
        const float w = std::clamp((R - L) * 0.34f, 340.0f * d, 460.0f * d) / 2.0f;
        const float y2 = y1 + 54.0f * d;
        // All four rows are placed without a height check. They are 38 DIPs tall and 48 apart, so
        // in the 1000 by 800 example the last one ends at 672.
        for (int i = 0; i < 4; ++i) {
            const float g = y2 + static_cast<float>(i) * 48.0f * d;
            out.shortcutRows.push_back({cx - w, g, cx + w, g + 38.0f * d});
        }
        return out;
    }

    // The mark small, the recent documents, and the keys two to a row below them.
    const float o = 28.0f * d;
    const float cw = std::clamp((R - L) * 0.5f, 420.0f * d, 620.0f * d) / 2.0f;
    // These terms must add up to the same steps by which y advances below, otherwise the row count
    // and the centring no longer match what is placed. They sum to 192 DIPs.
    const float above = 2.0f * o + 10.0f * d + 48.0f * d + 30.0f * d + 18.0f * d + 24.0f * d +
                        6.0f * d;                     // mark, title, subtitle, heading
    const float below = 18.0f * d + 2.0f * 44.0f * d; // the key rows
    const float margin = 8.0f * d;
    // Solves 44n - 4 <= free height for n, which is why one gap is added back. At ratio 1 and
    // height 600 that is (600 - 16 - 192 - 106 + 4) / 44 = 6.6, so 6 rows fit.
    const int fit = static_cast<int>(std::floor(
        (B - T - 2.0f * margin - above - below + (kRecentRowStep - kRecentRowHeight) * d) /
        (kRecentRowStep * d)));
    // A short rectangle makes fit negative. It is raised to 0 because std::clamp requires its
    // upper bound not to be below its lower one.
    const int rows = std::clamp(std::min(recentCount, kMaxRecentEntries), 0, std::max(fit, 0));
    const float height = above +
                         (rows > 0 ? static_cast<float>(rows) * kRecentRowStep * d -
                                         (kRecentRowStep - kRecentRowHeight) * d
                                   : 0.0f) +
                         below;
    // Centres the block, but keeps the top margin when the block is too tall. Six rows in height
    // 600 make a block of 558, which starts at 21.
    float y = T + std::max(margin, (B - T - height) / 2.0f);
    out.logoRadius = o;
    out.logoCentre = {cx, y + o};
    y += 2.0f * o + 10.0f * d;
    out.title = {cx - t, y, cx + t, y + 48.0f * d};
    y += 48.0f * d;
    out.subtitle = {cx - v, y, cx + v, y + 30.0f * d};
    y += 30.0f * d + 18.0f * d;
    // With no row the heading stays an empty rectangle, yet y still advances past its space,
    // because `above` counts it either way.
    if (rows > 0) out.recentHeading = {cx - cw, y, cx + cw, y + 24.0f * d};
    y += 24.0f * d + 6.0f * d;
    for (int i = 0; i < rows; ++i) {
        out.recentRows.push_back({cx - cw, y, cx + cw, y + kRecentRowHeight * d});
        y += kRecentRowStep * d;
    }
    // Takes back the gap that the loop added after the last row, in step with the row height
    // counted in `height`.
    if (rows > 0) y -= (kRecentRowStep - kRecentRowHeight) * d;
    y += 18.0f * d;
    for (int i = 0; i < 4; ++i) {
        // Even indices go to the left column and odd ones to the right, with 8 DIPs between them,
        // and i / 2 picks the line. Index 3 is therefore the right cell of the second line.
        const float left = i % 2 == 0 ? cx - cw : cx + 4.0f * d;
        const float right = i % 2 == 0 ? cx - 4.0f * d : cx + cw;
        const float top = y + static_cast<float>(i / 2) * 44.0f * d;
        out.shortcutRows.push_back({left, top, right, top + 38.0f * d});
    }
    return out;
}

StartScreen::StartScreen() = default;
StartScreen::~StartScreen() = default;

// Replaces all five formats, so pointers handed out earlier by TextFormats no longer hold after
// this call.
void StartScreen::Init(D2DContext* ctx) {
    context = ctx;
    titleFormat = MakeFormat(context, kTitleSize, kFontWeightLight, TextAlignment::Center,
                             WordWrapping::Wrap);
    subtitleFormat = MakeFormat(context, kSubtitleSize, kFontWeightNormal, TextAlignment::Center,
                                WordWrapping::Wrap);
    rowFormat = MakeFormat(context, kRowLabelSize, kFontWeightNormal, TextAlignment::Leading,
                           WordWrapping::NoWrap);
    detailFormat = MakeFormat(context, kDetailSize, kFontWeightNormal, TextAlignment::Leading,
                              WordWrapping::NoWrap);
    headingFormat = MakeFormat(context, kHeadingSize, kFontWeightSemiBold, TextAlignment::Leading,
                               WordWrapping::NoWrap);
}

// The highlight is cleared because its index referred to the old list. The layout is left alone
// until the next Draw, so RowAt and ShownRows still describe the previous frame.
void StartScreen::SetRecent(std::vector<RecentEntry> entries) {
    if (entries.size() > static_cast<std::size_t>(kMaxRecentEntries))
        entries.resize(static_cast<std::size_t>(kMaxRecentEntries));
    recent = std::move(entries);
    hotRow = -1;
}

// The pointers are borrowed from this object, and are null before Init or after an Init with a
// null context.
std::vector<const TextFormat*> StartScreen::TextFormats() const {
    return {titleFormat.get(), subtitleFormat.get(), rowFormat.get(), detailFormat.get(),
            headingFormat.get()};
}

// Tests the rectangles stored by the last Draw. Before the first Draw there are none, and a point
// in the gap between two rows gives -1.
int StartScreen::RowAt(PointF p) const {
    for (std::size_t i = 0; i < layout.recentRows.size(); ++i)
        if (layout.recentRows[i].Contains(p)) return static_cast<int>(i);
    return -1;
}

// The row is not checked against the list: an index that is not shown simply highlights nothing,
// since Draw only compares it with each row.
bool StartScreen::SetHotRow(int row) {
    if (row == hotRow) return false;
    hotRow = row;
    return true;
}

void StartScreen::Draw(DeviceContext* dc, const RectF& rect) {
    if (!context) return;
    const float d = context->Dpr();
    // Recomputed every frame and kept for RowAt. It holds at most as many rows as `recent` has
    // entries, which makes the recent[i] lookup below valid.
    layout = LayOutStartScreen(rect, d, static_cast<int>(recent.size()));

    Brush* accent = context->GetBrush(context->AccentColor());
    Brush* canvas = context->GetBrush(context->CanvasColor());
    if (accent && canvas) {
        // The crescent comes from painting order: the full disc first, then the bite in the canvas
        // colour. It therefore needs that same colour behind it.
        const CrescentShape crescent = ComputeCrescent(layout.logoCentre, layout.logoRadius);
        dc->FillEllipse(crescent.disc, accent);
        dc->FillEllipse(crescent.bite, canvas);
    }
    Brush* text = context->GetBrush(context->TextColor());
    Brush* muted = context->GetBrush(context->MutedTextColor());
    Brush* background = context->GetBrush(context->BackgroundColor());
    Brush* active = context->GetBrush(context->ActiveColor());
    Brush* border = context->GetBrush(context->BorderColor());
    Brush* hover = context->GetBrush(context->HoverColor());
    dc->DrawText(u"Quillmere PDF Reader", titleFormat.get(), layout.title, text);
    dc->DrawText(u"Press Ctrl+O to open a PDF, or drag & drop here", subtitleFormat.get(),
                 layout.subtitle, muted);

    // A key chip: the key's label in a small raised box.
    auto chip = [&](const RectF& box, std::u16string_view label) {
        const RoundedRectF rounded{box, 5.0f * d, 5.0f * d};
        dc->FillRoundedRectangle(rounded, active);
        dc->DrawRoundedRectangle(rounded, border, 1.0f);
        // The subtitle format is reused because it centres the label in both directions.
        dc->DrawText(label, subtitleFormat.get(), box, text);
    };

    if (!layout.recentRows.empty())
        dc->DrawText(u"Recent documents", headingFormat.get(),
                     {layout.recentHeading.left + 8.0f * d, layout.recentHeading.top,
                      layout.recentHeading.right, layout.recentHeading.bottom},
                     muted);
    for (std::size_t i = 0; i < layout.recentRows.size(); ++i) {
        const RectF& row = layout.recentRows[i];
        const RecentEntry& entry = recent[i];
        const bool hot = static_cast<int>(i) == hotRow;
        dc->FillRoundedRectangle({row, 8.0f * d, 8.0f * d}, hot ? hover : background);
        const char16_t digit = RecentDigit(static_cast<int>(i));
        // A square of 26 DIPs: 34 - 8 across, and the 40 of the row less 7 at the top and bottom.
        chip({row.left + 8.0f * d, row.top + 7.0f * d, row.left + 34.0f * d, row.bottom - 7.0f * d},
             std::u16string_view(&digit, 1));
        // A file that is gone is drawn muted and says so.
        Brush* nameBrush = entry.missing ? muted : text;
        const RectF textBox{row.left + 46.0f * d, row.top, row.right - 12.0f * d, row.bottom};
        // The row formats do not wrap, so a long name or folder would run past the row without
        // this clip. Each push needs the pop at the end of the loop body.
        dc->PushAxisAlignedClip(textBox, AntialiasMode::Aliased);
        dc->DrawText(entry.name, rowFormat.get(),
                     {textBox.left, row.top + 1.0f * d, textBox.right, row.top + 22.0f * d},
                     nameBrush);
        // Only the folder is shortened, so the page text or the note about a missing file loses
        // nothing to the shortening.
        const std::u16string detail =
            entry.missing ? u"not found in " + ShortenMiddle(entry.folder, kFolderChars) +
                                u" \u2014 choose it to remove it from this list"
                          : ShortenMiddle(entry.folder, kFolderChars) + u" \u00B7 " + entry.where;
        dc->DrawText(detail, detailFormat.get(),
                     {textBox.left, row.top + 20.0f * d, textBox.right, row.bottom - 1.0f * d},
                     muted);
        dc->PopAxisAlignedClip();
    }

    const bool compact = !layout.recentRows.empty();
    for (std::size_t i = 0; i < layout.shortcutRows.size() && i < 4; ++i) {
        const RectF& row = layout.shortcutRows[i];
        if (!compact) dc->FillRoundedRectangle({row, 8.0f * d, 8.0f * d}, background);
        const float chipWidth = (compact ? 84.0f : 100.0f) * d;
        // The chip starts 12 DIPs in and the action text follows 12 after it, hence the 24 plus
        // chip width below. In compact rows the narrower chip leaves more room for the text.
        chip({row.left + 12.0f * d, row.top + 4.0f * d, row.left + 12.0f * d + chipWidth,
              row.bottom - 4.0f * d},
             ShortcutLabel(kKeyRows[i].command));
        dc->DrawText(kKeyRows[i].what, rowFormat.get(),
                     {row.left + 24.0f * d + chipWidth, row.top, row.right - 8.0f * d, row.bottom},
                     compact ? muted : text);
    }
}

} // namespace Quillmere
