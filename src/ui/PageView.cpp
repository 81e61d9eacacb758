// PageView: drawing of the document area from the tile cache, the highlights, the scroll bar
// and the start screen, and the pointer input of the document area (selection drags, link
// presses, note markers, hover). The tile grid, tile visibility, highlight palette and selection
// runs are pure functions so that they are tested without a window.
#include "ui/PageView.h"

#include "base/Logger.h"
#include "base/StringConv.h"
#include "document/PageGeometry.h"
#include "render/Bitmap.h"
#include "render/D2DContext.h"
#include "render/DeviceContext.h"
#include "render/TileCache.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

namespace Quillmere {

namespace {

// Where a page's note marker ("✎ 2 Notes") sits: its label's box near the page's top-right
// corner, which also takes the press that shows the notes panel.
RectF NoteMarkerRect(const RectF& pageOnScreen, float dpr) {
    return RectF{pageOnScreen.right - 84.0f * dpr, pageOnScreen.top + 8.0f * dpr,
                 pageOnScreen.right - 8.0f * dpr, pageOnScreen.top + 30.0f * dpr};
}

// Text format sizes (DIPs) and weights.
constexpr float kLabelSize = 11.0f;

constexpr float kPageRadius = 3.0f;    // page corners, not scaled
constexpr float kBorderStroke = 0.75f; // page border, not scaled
constexpr char16_t kNoteGlyph = u'\uE70B';

Color Rgba(float r, float g, float b, float a) {
    return Color{r, g, b, a};
}

Color WithAlpha(Color c, float a) {
    c.a = a;
    return c;
}

// The part of `r` inside `bounds` (empty when they do not meet).
RectF Clip(const RectF& r, const RectF& bounds) {
    return RectF{std::max(r.left, bounds.left), std::max(r.top, bounds.top),
                 std::max(std::max(r.left, bounds.left), std::min(r.right, bounds.right)),
                 std::max(std::max(r.top, bounds.top), std::min(r.bottom, bounds.bottom))};
}

std::u16string Ascii(const char* text) {
    std::u16string out;
    for (const char* p = text; *p; ++p)
        out.push_back(static_cast<char16_t>(*p));
    return out;
}

// The page view's formats wrap (TextFormat's default), as they always have.
std::unique_ptr<TextFormat> MakeFormat(D2DContext* context, float size, int weight,
                                       TextAlignment align, ParagraphAlignment paragraph) {
    if (!context) return nullptr;
    return context->MakeTextFormat({size, weight, align, paragraph, WordWrapping::Wrap});
}

} // namespace

// --- Pure geometry -----------------------------------------------------------------------

HighlightPalette GetHighlightPalette(ReadingMode mode) {
    const int value = static_cast<int>(mode);
    if (value >= 0 && value <= 9) {
        const Color a = GetReadingModeInfo(mode).accentColor;
        return {a, WithAlpha(a, std::min(1.5f * a.a, 1.0f)), a,
                WithAlpha(a, std::min(1.8f * a.a, 1.0f)), WithAlpha(a, 0.9f)};
    }
    switch (mode) {
    case ReadingMode::SmartInvert:
        return {Rgba(0.16f, 0.48f, 0.92f, 0.45f), Rgba(0.35f, 0.68f, 1.0f, 0.7f),
                Rgba(1.0f, 0.82f, 0.18f, 0.38f), Rgba(1.0f, 0.48f, 0.12f, 0.65f),
                Rgba(1.0f, 0.7f, 0.25f, 0.9f)};
    case ReadingMode::FullInvert:
        return {Rgba(0.05f, 0.58f, 0.95f, 0.45f), Rgba(0.25f, 0.8f, 1.0f, 0.75f),
                Rgba(1.0f, 0.85f, 0.2f, 0.4f), Rgba(1.0f, 0.4f, 0.1f, 0.65f),
                Rgba(1.0f, 0.65f, 0.2f, 0.95f)};
    case ReadingMode::Sepia:
        return {Rgba(0.95f, 0.7f, 0.16f, 0.42f), Rgba(0.88f, 0.58f, 0.1f, 0.7f),
                Rgba(0.92f, 0.45f, 0.15f, 0.4f), Rgba(0.85f, 0.25f, 0.1f, 0.65f),
                Rgba(0.75f, 0.18f, 0.08f, 0.9f)};
    default:
        return {Rgba(0.18f, 0.54f, 0.96f, 0.35f), Rgba(0.15f, 0.48f, 0.9f, 0.6f),
                Rgba(1.0f, 0.92f, 0.25f, 0.5f), Rgba(1.0f, 0.55f, 0.1f, 0.65f),
                Rgba(0.95f, 0.4f, 0.05f, 0.9f)};
    }
}

std::vector<TileInfo> ComputeTileGrid(int page, float width, float height, float zoom) {
    const float perTile = 1.0f / static_cast<float>(kTileSize);
    const int columns = static_cast<int>(std::ceil(width * perTile));
    const int rows = static_cast<int>(std::ceil(height * perTile));
    std::vector<TileInfo> grid;
    if (columns <= 0 || rows <= 0) return grid;
    grid.reserve(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows));
    const float side = static_cast<float>(kTileSize);
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < columns; ++x) {
            const float left = side * static_cast<float>(x);
            const float top = side * static_cast<float>(y);
            grid.push_back(TileInfo{page, x, y, zoom, left, top, std::min(width, left + side),
                                    std::min(height, top + side)});
        }
    }
    return grid;
}

bool IsTileVisible(const TileInfo& t, const RectF& view) {
    return view.left < t.right && view.right > t.left && view.top < t.bottom && view.bottom > t.top;
}

std::vector<RectF> ComputeSelectionRuns(const std::vector<TextChar>& chars, int anchor, int focus,
                                        float scale, PointF origin, float dpr) {
    std::vector<RectF> runs;
    if (chars.empty()) return runs;
    const int last = static_cast<int>(chars.size()) - 1;
    const int from = std::clamp(std::min(anchor, focus), 0, last);
    const int to = std::clamp(std::max(anchor, focus), 0, last);

    RectF run;
    bool open = false; // a run is being built
    auto finish = [&] {
        if (!open) return;
        runs.push_back(RectF{run.left - 1.5f * dpr, run.top - 0.5f * dpr, run.right + 1.5f * dpr,
                             run.bottom + 0.5f * dpr});
        open = false;
    };
    for (int i = from; i <= to; ++i) {
        const TextChar& c = chars[static_cast<std::size_t>(i)];
        if (c.ch == u'\n' || c.ch == u'\r') {
            finish();
            continue;
        }
        if (c.x1 <= c.x0 || c.y1 <= c.y0) continue;
        const RectF box{c.x0 * scale + origin.x, c.y0 * scale + origin.y, c.x1 * scale + origin.x,
                        c.y1 * scale + origin.y};
        if (open) {
            const float runHeight = run.Height();
            const float overlap = std::min(box.bottom, run.bottom) - std::max(box.top, run.top);
            const bool joins = box.left >= run.left - 2.0f &&
                               box.left <= run.right + 1.5f * runHeight &&
                               overlap > 0.35f * std::min(box.Height(), runHeight);
            if (joins) {
                run.left = std::min(run.left, box.left);
                run.top = std::min(run.top, box.top);
                run.right = std::max(run.right, box.right);
                run.bottom = std::max(run.bottom, box.bottom);
                continue;
            }
            finish();
        }
        run = box;
        open = true;
    }
    finish();
    return runs;
}

// --- PageView ----------------------------------------------------------------------------

PageView::PageView() = default;
PageView::~PageView() = default;

void PageView::Init(D2DContext* ctx) {
    context = ctx;
    viewport.onInvalidate = [this] { Invalidate(); };
    if (context) viewport.Resize(viewport.Rect(), context->Dpr());
    labelFormat = MakeFormat(context, kLabelSize, kFontWeightNormal, TextAlignment::Center,
                             ParagraphAlignment::Near);
    startScreen.Init(context);
}

void PageView::SetRenderPipeline(RenderCoordinator* renderCoordinator, TileCache* tileCache) {
    coordinator = renderCoordinator;
    cache = tileCache;
}

void PageView::SetDocument(std::shared_ptr<Document> doc) {
    document = std::move(doc);
    hasPages = document && document->GetPageCount() > 0;
    selectionActive = false;
    selecting = false;
    selectionPage = selectionAnchor = selectionFocus = -1;
    selectedText.clear();
    selectionChars.clear();
    linkPressed = false;
    linkHovered = false;
    hoveredLink = PageLink{};
    pressedLink = PageLink{};
    hoverPage = -1;
    textWantedPage = -1;
    hoverLinks.clear();
    hoverChars.clear();
    completeFrameLogged = false;
    sizesVersion = hasPages ? document->SizesVersion() : 0;
    viewport.SetPages(hasPages ? document->GetPageSizes() : std::vector<PageSize>{});
}

void PageView::SyncPageSizes() {
    if (!hasPages || document->SizesVersion() == sizesVersion) return;
    sizesVersion = document->SizesVersion();
    viewport.UpdatePageSizes(document->GetPageSizes());
}

void PageView::Resize(const RectF& rect, float dpr) {
    viewport.Resize(rect, dpr);
}

void PageView::SetOversample(float factor) {
    oversample = factor > 0.0f ? factor : kOversampleMax;
    Invalidate();
}

void PageView::SetNoteMarkers(const std::vector<int>& notePages) {
    // A sidecar can name pages the document does not have; they get no marker.
    const int pageCount = static_cast<int>(viewport.Pages().size());
    noteMarkers.clear();
    for (const int page : notePages)
        if (page >= 0 && page < pageCount) noteMarkers.push_back(page);
    Invalidate();
}

int PageView::PageForNewNote() const {
    return selectionActive && !selectedText.empty() ? selectionPage : viewport.CurrentPage();
}

void PageView::SetSelection(const SelectionRange& range) {
    if (!document || range.page < 0 || range.page >= document->GetPageCount()) return;
    std::vector<TextChar> chars = document->GetPageText(range.page);
    const int count = static_cast<int>(chars.size());
    if (range.anchor < 0 || range.focus < 0 || range.anchor >= count || range.focus >= count)
        return;
    selectionChars = std::move(chars);
    selectionActive = true;
    selectionPage = range.page;
    selectionAnchor = range.anchor;
    selectionFocus = range.focus;
    selectedText = Quillmere::SelectedText(selectionChars, selectionAnchor, selectionFocus);
    Invalidate();
}

void PageView::ClearSelection() {
    selectionActive = false;
    selecting = false;
    selectionPage = -1;
    selectionAnchor = -1;
    selectionFocus = -1;
    selectedText.clear();
    selectionChars.clear();
    Invalidate();
}

ScrollBars PageView::Bars() const {
    return ScrollBars(viewport.Rect(), viewport.ContentWidth(), viewport.ContentHeight(),
                      viewport.ScrollX(), viewport.ScrollY(), viewport.Dpr());
}

bool PageView::SetHotBar(ScrollAxis bar) {
    if (bar == hotBar) return false;
    hotBar = bar;
    return true;
}

void PageView::Invalidate() {
    if (onInvalidate) onInvalidate();
}

RectF PageView::PageOnScreen(const PageLayout& page) const {
    // Whole device pixels: the page's layout is whole, and the scroll offset is rounded here,
    // so a tile rendered at the screen's resolution lands 1:1 on the screen's pixel grid.
    const PointF origin = viewport.ToView({0.0f, 0.0f});
    const float dx = std::round(origin.x);
    const float dy = std::round(origin.y);
    return RectF{page.left + dx, page.top + dy, page.right + dx, page.bottom + dy};
}

void PageView::SetCursor(PointerShape shape) {
    if (onSetCursor) onSetCursor(shape);
}

// --- Pointer input -----------------------------------------------------------------------

bool PageView::OnLButtonDown(float x, float y) {
    pressPoint = PointF{x, y};
    const RectF& view = viewport.Rect();
    if (!(x >= view.left && x < view.right && y >= view.top && y < view.bottom)) return false;
    if (!hasPages) {
        // The start screen: a recent document opens.
        const int row = startScreen.RowAt(PointF{x, y});
        if (row >= 0 && onRecentChosen) onRecentChosen(row);
        return true;
    }
    {
        const ScrollBars bars = Bars();
        if (const ScrollAxis axis = bars.BarAt(PointF{x, y}); axis != ScrollAxis::None) {
            const ScrollBar& bar = bars.Of(axis);
            const bool across = axis == ScrollAxis::Horizontal;
            const float along = across ? x : y;
            const float thumbStart = across ? bar.thumb.left : bar.thumb.top;
            const float thumbEnd = across ? bar.thumb.right : bar.thumb.bottom;
            if (along >= thumbStart && along < thumbEnd) {
                draggedBar = axis;
                dragGrab = along - thumbStart;
            } else {
                // Beside the thumb: one screen (less a little, to keep the place) towards it.
                const float screen = 0.9f * (across ? view.Width() : view.Height());
                const float step = along < thumbStart ? -screen : screen;
                viewport.ScrollBy(across ? step : 0.0f, across ? 0.0f : step);
            }
            return true;
        }
    }
    // What lies under the pointer is asked again: the pages may have moved under a pointer that
    // did not (a wheel scroll, a key), and a link hovered before is not under it any more.
    if (!selecting) Hover(x, y, true);

    // A note marker takes the press before the text under it.
    const float dpr = viewport.Dpr();
    if (hasPages && !noteMarkers.empty()) {
        for (const PageLayout& page : viewport.Pages()) {
            if (std::find(noteMarkers.begin(), noteMarkers.end(), page.page) == noteMarkers.end())
                continue;
            if (NoteMarkerRect(PageOnScreen(page), dpr).Contains(PointF{x, y})) {
                if (onNoteMarker) onNoteMarker(page.page);
                return true;
            }
        }
    }

    std::optional<PageHit> hit;
    if (document && hasPages) hit = viewport.HitTestPage(x, y);
    if (!hit) {
        ClearSelection();
        return true;
    }
    if (linkHovered) {
        linkPressed = true;
        pressedLink = hoveredLink;
        return true;
    }

    // A press drops the selection and arms a drag from the nearest character; nothing is
    // selected until the pointer moves beyond the click distance, so a plain click on the page
    // leaves no selection behind (for a note or a copy to pick up).
    std::vector<TextChar> chars = document->GetPageText(hit->page);
    const int index = FindNearestChar(chars, hit->x, hit->y, kSelectAnywhere);
    ClearSelection();
    if (index < 0) return true;
    selectionChars = std::move(chars);
    selecting = true;
    selectionPage = hit->page;
    selectionAnchor = index;
    selectionFocus = index;
    return true;
}

bool PageView::OnMouseMove(float x, float y) {
    if (draggedBar != ScrollAxis::None) {
        const ScrollBars bars = Bars();
        const bool across = draggedBar == ScrollAxis::Horizontal;
        const float target = bars.ScrollForThumbAt(draggedBar, (across ? x : y) - dragGrab);
        if (bars.Of(draggedBar).shown) {
            if (across)
                viewport.ScrollBy(target - viewport.ScrollX(), 0.0f);
            else
                viewport.ScrollBy(0.0f, target - viewport.ScrollY());
        }
        return true;
    }
    if (selecting && document) {
        const auto& pages = viewport.Pages();
        const float scale = viewport.Scale();
        if (selectionPage < 0 || selectionPage >= static_cast<int>(pages.size()) || scale <= 0.001f)
            return true;
        // Within the click distance of the press the drag has not started; once it has, coming
        // back near the press point keeps it going.
        const bool starting = !selectionActive;
        if (starting && !IsBeyondClick(pressPoint.x, pressPoint.y, x, y, viewport.Dpr()))
            return true;
        // Beyond the page the point stays on its edge, so the selection never leaves its page.
        const RectF r = PageOnScreen(pages[static_cast<std::size_t>(selectionPage)]);
        const float px = (std::clamp(x, r.left, r.right) - r.left) / scale;
        const float py = (std::clamp(y, r.top, r.bottom) - r.top) / scale;
        const int index = FindNearestChar(selectionChars, px, py, kSelectAnywhere);
        if (index >= 0 && (starting || index != selectionFocus)) {
            selectionActive = true;
            selectionFocus = index;
            selectedText = Quillmere::SelectedText(selectionChars, selectionAnchor, selectionFocus);
            Invalidate();
        }
        return true;
    }

    if (!hasPages) {
        // The start screen: the recent document under the pointer is lit and takes a click.
        const int row = startScreen.RowAt(PointF{x, y});
        if (startScreen.SetHotRow(row)) Invalidate();
        pointerInside = true;
        SetCursor(row >= 0 ? PointerShape::Hand : PointerShape::Arrow);
        return false;
    }
    UpdateHover(x, y);
    if (SetHotBar(Bars().BarAt(PointF{x, y}))) Invalidate();
    return false;
}

void PageView::UpdateHover(float x, float y) {
    Hover(x, y, false);
}

void PageView::TextArrived() {
    // The page stays asked for: a page whose text cannot be loaded is not asked for again and
    // again while the pointer rests on it.
    if (pointerInside && !selecting && hoverPage < 0) UpdateHover(hoverPoint.x, hoverPoint.y);
}

void PageView::Hover(float x, float y, bool wait) {
    pointerInside = true;
    hoverPoint = PointF{x, y};
    hoverScrollX = viewport.ScrollX();
    hoverScrollY = viewport.ScrollY();
    hoverScale = viewport.Scale();
    const bool wasHovered = linkHovered;
    linkHovered = false;
    PointerShape shape = PointerShape::Arrow;
    std::optional<PageHit> hit;
    if (document && hasPages) hit = viewport.HitTestPage(x, y);
    if (hit) {
        if (hit->page != hoverPage && !wait && onTextWanted &&
            !document->HasTextAndLinks(hit->page)) {
            // Nothing to hover until the page's text arrives.
            hoverPage = -1;
            hoverLinks.clear();
            hoverChars.clear();
            if (textWantedPage != hit->page) {
                textWantedPage = hit->page;
                onTextWanted(hit->page);
            }
        } else if (hit->page != hoverPage) {
            hoverPage = hit->page;
            hoverLinks = document->GetPageLinks(hit->page);
            hoverChars = document->GetPageText(hit->page);
        }
        const PointerDecision decision = DecidePointer(hoverLinks, hoverChars, hit->x, hit->y);
        shape = decision.shape;
        if (decision.link >= 0) {
            linkHovered = true;
            hoveredLink = hoverLinks[static_cast<std::size_t>(decision.link)];
        }
    }
    SetCursor(shape);
    if (linkHovered != wasHovered) Invalidate();
}

void PageView::OnLButtonUp(float x, float y) {
    if (draggedBar != ScrollAxis::None) {
        draggedBar = ScrollAxis::None;
        return;
    }
    if (selecting) {
        selecting = false; // the selection stays until the next press, Escape or a new document
        if (!selectionActive) ClearSelection(); // a plain click: the armed drag is dropped
        return;
    }
    if (!linkPressed) return;
    linkPressed = false;
    if (!IsLinkClick(pressPoint.x, pressPoint.y, x, y, viewport.Dpr(), linkHovered)) return;
    // A link that resolved to a page of this document goes there. MuPDF also keeps the URI of
    // such a link (its "#page=..." form), which no desktop handler understands, so only a link
    // without a page target is handed on as a URI.
    const PageLink link = pressedLink; // a callback may replace the document
    if (link.page >= 0) {
        LogInfo("PageView: link to page %d", link.page + 1);
        if (onLinkPage)
            onLinkPage(link.page);
        else
            viewport.GoToPage(link.page);
    } else if (!link.uri.empty()) {
        LogInfo("PageView: link to %s", ToUtf8(link.uri).c_str());
        if (onOpenUri) onOpenUri(link.uri);
    }
}

void PageView::OnMouseLeave() {
    pointerInside = false;
    bool changed = false;
    if (linkHovered) {
        linkHovered = false;
        changed = true;
    }
    if (SetHotBar(ScrollAxis::None)) changed = true;
    if (startScreen.SetHotRow(-1)) changed = true;
    if (changed) Invalidate();
}

ReadingMode PageView::HighlightMode() const {
    return coordinator ? coordinator->ShownMode() : fallbackMode;
}

TileCache* PageView::Tiles() const {
    return coordinator && coordinator->Peeking() ? coordinator->ShownTiles() : cache;
}

void PageView::Draw(DeviceContext* dc, const RectF& rect) {
    lastFrame = PageViewFrameStats{};
    if (!context || !dc) return;
    // The window hands the same rectangle to Resize on every size change; a different one here
    // is a panel sliding between resizes. It is taken at the same zoom, so the tiles already
    // rendered still fit; the window resizes the view, fitting the width again, once the slide
    // has ended.
    if (!(viewport.Rect() == rect)) viewport.ResizeKeepingZoom(rect);
    // The pages moved under a resting pointer (wheel, keys, a jump): the hover and the cursor
    // follow what is under it now.
    if (pointerInside && !selecting &&
        (viewport.ScrollX() != hoverScrollX || viewport.ScrollY() != hoverScrollY ||
         viewport.Scale() != hoverScale))
        UpdateHover(hoverPoint.x, hoverPoint.y);
    if (!hasPages || viewport.Pages().empty()) {
        dc->FillRectangle(rect, context->GetBrush(context->CanvasColor()));
        lastFrame.welcome = true;
        startScreen.Draw(dc, rect);
        return;
    }

    SyncPageSizes();
    const PageRange near = PagesNearView();
    FillCanvasAroundPages(dc, rect, near);
    dc->PushAxisAlignedClip(rect, AntialiasMode::PerPrimitive);
    FrameRequest request;
    int firstVisible = -1, lastVisible = -1;
    for (int i = near.first; i < near.end; ++i) {
        const PageLayout& page = viewport.Pages()[static_cast<std::size_t>(i)];
        if (DrawPage(dc, page, request)) {
            if (firstVisible < 0) firstVisible = page.page;
            lastVisible = page.page;
        }
    }
    lastFrame.tilesMissing = static_cast<int>(request.visible.size());
    if (cache) cache->SetFrameBytes(lastFrame.visibleBytes);
    // The pages in view and their neighbours keep their display lists in the page cache.
    if (firstVisible >= 0)
        document->KeepPages(firstVisible - kPreviewNeighbours, lastVisible + kPreviewNeighbours);
    if (coordinator && firstVisible >= 0) {
        CollectPreviews(firstVisible, lastVisible, request);
        CollectPrefetch(request);
        lastFrame.previewsRequested = static_cast<int>(request.previews.size());
        lastFrame.prefetchRequested = static_cast<int>(request.prefetch.size());
        // Every frame tells the coordinator what it shows, so that work queued for an earlier
        // frame (another zoom, pages scrolled away) is cancelled and the originals of what is
        // on view are kept.
        coordinator->RequestFrame(request, viewport.Dpr());
        requestedPlace = CurrentPlace();
        if (!request.visible.empty()) lastFrame.requestCalls = 1;
    }
    if (request.visible.empty() && lastFrame.visibleTiles > 0 && !completeFrameLogged) {
        completeFrameLogged = true;
        LogInfo("PageView: first complete frame, %d visible tiles drawn from the cache",
                lastFrame.visibleTiles);
    }
    DrawScrollBar(dc);
    dc->PopAxisAlignedClip();
}

void PageView::FillCanvasAroundPages(DeviceContext* dc, const RectF& rect, PageRange near) {
    Brush* canvas = context->GetBrush(context->CanvasColor());
    float filledTo = rect.top; // the rows above are filled
    for (int i = near.first; i < near.end; ++i) {
        const RectF onScreen = PageOnScreen(viewport.Pages()[static_cast<std::size_t>(i)]);
        // The page's whole pixels in the view; a pixel it covers in part gets the canvas
        // first, for the page's edge to blend over.
        const RectF page =
            WholePixelsOf(Clip(onScreen, {rect.left, filledTo, rect.right, rect.bottom}));
        if (page.IsEmpty()) continue;
        for (const RectF& band : BandsAround({rect.left, filledTo, rect.right, page.bottom}, page))
            if (!band.IsEmpty()) dc->FillRectangle(band, canvas);
        filledTo = page.bottom;
    }
    if (rect.bottom > filledTo)
        dc->FillRectangle({rect.left, filledTo, rect.right, rect.bottom}, canvas);
}

bool PageView::InView(const RectF& onScreen) const {
    const RectF& view = viewport.Rect();
    return view.left < onScreen.right && onScreen.left < view.right && view.top < onScreen.bottom &&
           onScreen.top < view.bottom;
}

PageRange PageView::PagesNearView() const {
    // Only the pages at the view's rows (and one on either side) are looked at: a long
    // document's other pages cost a frame nothing.
    const PageRange rows =
        viewport.PagesBetween(viewport.ScrollY(), viewport.ScrollY() + viewport.Rect().Height());
    return {std::max(0, rows.first - 1),
            std::min(static_cast<int>(viewport.Pages().size()), rows.end + 1)};
}

PageView::ViewPlace PageView::CurrentPlace() const {
    return {viewport.ScrollX(), viewport.ScrollY(), viewport.Scale(), viewport.Rect()};
}

void PageView::RequestFrameAheadIfMoved() {
    if (!MovedSinceRequest()) return;
    RequestWithoutDrawing(false);
}

bool PageView::MovedSinceRequest() const {
    return !(CurrentPlace() == requestedPlace);
}

void PageView::RequestFrameAhead() {
    RequestWithoutDrawing(true);
}

void PageView::RequestWithoutDrawing(bool withPrefetch) {
    if (!context || !coordinator || !hasPages || viewport.Pages().empty()) return;
    requestedPlace = CurrentPlace();
    SyncPageSizes();
    FrameRequest request;
    int firstVisible = -1, lastVisible = -1;
    const float zoom = RenderZoom();
    const PageRange near = PagesNearView();
    for (int i = near.first; i < near.end; ++i) {
        const PageLayout& page = viewport.Pages()[static_cast<std::size_t>(i)];
        const RectF onScreen = PageOnScreen(page);
        if (!InView(onScreen)) continue;
        if (firstVisible < 0) firstVisible = page.page;
        lastVisible = page.page;
        CollectTiles(page, PlaceTiles(page, onScreen, zoom), zoom, request, nullptr);
    }
    if (firstVisible < 0) return;
    document->KeepPages(firstVisible - kPreviewNeighbours, lastVisible + kPreviewNeighbours);
    CollectPreviews(firstVisible, lastVisible, request);
    CollectPrefetch(request);
    if (!withPrefetch) {
        request.prefetch.clear();
        // With every visible tile at hand no preview is needed to stand in for one: the
        // previews of the pages around the view are asked for as the frame ends, with the
        // screens around it, rather than rendered while the frame is drawn.
        if (request.visible.empty()) request.previews.clear();
    }
    coordinator->RequestFrame(request, viewport.Dpr());
}

bool PageView::DrawPage(DeviceContext* dc, const PageLayout& page, FrameRequest& request) {
    const RectF& view = viewport.Rect();
    const RectF onScreen = PageOnScreen(page);
    if (!InView(onScreen)) return false;
    ++lastFrame.pagesDrawn;
    const float dpr = viewport.Dpr();

    // The shadow right of and below the page (the view's clip keeps it inside the view).
    shadow.Draw(dc, onScreen);
    const bool blank = DrawTiles(dc, page, onScreen, Clip(onScreen, view), request);
    if (blank && labelFormat) {
        char label[24];
        std::snprintf(label, sizeof label, "Page %d", page.page + 1);
        dc->DrawText(
            Ascii(label), labelFormat.get(),
            {onScreen.left, onScreen.top + 24.0f * dpr, onScreen.right, onScreen.top + 48.0f * dpr},
            context->GetBrush(context->MutedTextColor()));
        ++lastFrame.placeholders;
    }

    const HighlightPalette palette = GetHighlightPalette(HighlightMode());
    if (selectionActive && selectionPage == page.page) DrawSelection(dc, page, onScreen, palette);
    DrawSearchHits(dc, page, onScreen, palette);
    if (DrawNoteMarker(dc, page, onScreen)) ++lastFrame.noteMarkers;

    dc->DrawRoundedRectangle({onScreen, kPageRadius, kPageRadius},
                             context->GetBrush(context->BorderColor()), kBorderStroke);
    return true;
}

void PageView::DrawSelection(DeviceContext* dc, const PageLayout& page, const RectF& onScreen,
                             const HighlightPalette& palette) {
    const float dpr = viewport.Dpr();
    const auto runs =
        ComputeSelectionRuns(selectionChars, selectionAnchor, selectionFocus, viewport.Scale(),
                             PointF{onScreen.left, onScreen.top}, dpr);
    Brush* fill = context->GetBrush(palette.selectionFill);
    Brush* outline = context->GetBrush(palette.selectionOutline);
    for (const RectF& run : runs) {
        const RoundedRectF rounded{run, 2.5f * dpr, 2.5f * dpr};
        dc->FillRoundedRectangle(rounded, fill);
        dc->DrawRoundedRectangle(rounded, outline, 0.75f * dpr);
    }
}

void PageView::DrawSearchHits(DeviceContext* dc, const PageLayout& page, const RectF& onScreen,
                              const HighlightPalette& palette) {
    const auto& hits = viewport.SearchResults();
    if (hits.empty()) return;
    const float s = viewport.Scale();
    const float dpr = viewport.Dpr();
    const auto toScreen = [&](const PageRect& box) {
        return RectF{box.x0 * s + onScreen.left, box.y0 * s + onScreen.top,
                     box.x1 * s + onScreen.left, box.y1 * s + onScreen.top};
    };
    // Hits come in page order: only this page's run is visited.
    const auto first = std::lower_bound(hits.begin(), hits.end(), page.page,
                                        [](const SearchResult& h, int p) { return h.page < p; });
    for (auto it = first; it != hits.end() && it->page == page.page; ++it) {
        const bool current = static_cast<int>(it - hits.begin()) == viewport.SelectedResult();
        const auto mark = [&](const RectF& r) {
            if (current) {
                const float g = 2.0f * dpr;
                const RoundedRectF grown{
                    {r.left - g, r.top - g, r.right + g, r.bottom + g}, 3.0f * dpr, 3.0f * dpr};
                dc->FillRoundedRectangle(grown, context->GetBrush(palette.currentHitFill));
                dc->DrawRoundedRectangle(grown, context->GetBrush(palette.currentHitOutline),
                                         1.5f * dpr);
            } else {
                dc->FillRoundedRectangle({r, 2.0f, 2.0f}, context->GetBrush(palette.hitFill));
            }
        };
        mark(toScreen(it->rect));
        for (const PageRect& line : it->more)
            mark(toScreen(line));
    }
}

bool PageView::DrawNoteMarker(DeviceContext* dc, const PageLayout& page, const RectF& onScreen) {
    const int count =
        static_cast<int>(std::count(noteMarkers.begin(), noteMarkers.end(), page.page));
    if (count == 0 || !labelFormat) return false;
    const float dpr = viewport.Dpr();
    char text[32];
    std::snprintf(text, sizeof text, " %d Note%s", count, count > 1 ? "s" : "");
    std::u16string label(1, kNoteGlyph);
    label += Ascii(text);
    dc->DrawText(label, labelFormat.get(), NoteMarkerRect(onScreen, dpr),
                 context->GetBrush(context->TextColor()), DrawTextOptions::InterfaceIcons);
    return true;
}

void PageView::DrawScrollBar(DeviceContext* dc) {
    const ScrollBars bars = Bars();
    const float dpr = viewport.Dpr();
    const float radius = 0.4f * ScrollBars::kWidth * dpr;
    for (const ScrollAxis axis : {ScrollAxis::Vertical, ScrollAxis::Horizontal}) {
        const ScrollBar& bar = bars.Of(axis);
        if (!bar.shown) continue;
        (axis == ScrollAxis::Vertical ? lastFrame.scrollBar : lastFrame.horizontalScrollBar) = true;
        dc->FillRectangle(bar.track, context->GetBrush(context->BackgroundColor()));
        const bool hot = hotBar == axis || draggedBar == axis;
        dc->FillRoundedRectangle(
            {bar.thumb, radius, radius},
            context->GetBrush(hot ? context->HoverColor() : context->BorderColor()));
    }
}

} // namespace Quillmere
