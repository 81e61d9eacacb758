// PageView: the document area. Owns the Viewport (layout, scroll, zoom) and draws, once per
// paint, the canvas, every visible page (shadow, fill, cached tiles, placeholder, selection and
// search highlights, note marker, border) and the scroll bar, or the start screen when no
// document is open. Missing visible tiles are collected while drawing and requested from the
// render coordinator in one call at the end of the frame. Also owns the pointer handling of the
// document area: text selection on one page, link presses, note-marker presses and the pointer
// shape. UI thread only. Coordinates: view
// pixels (physical client pixels) for drawing, content pixels and page points through the
// Viewport, render pixels (render zoom × 380/72 per point, see RenderZoomFor) for tiles.
#pragma once

#include "document/Color.h"
#include "document/Document.h"
#include "document/ReadingMode.h"
#include "document/TextTypes.h"
#include "render/Geometry.h"
#include "render/RenderCoordinator.h"
#include "render/TextFormat.h"
#include "ui/PageShadow.h"
#include "ui/ScrollBars.h"
#include "ui/StartScreen.h"
#include "ui/TextSelection.h"
#include "ui/Viewport.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Quillmere {

class D2DContext;
class DeviceContext;
class TileCache;

// The five highlight colours of a reading mode.
struct HighlightPalette {
    Color selectionFill;
    Color selectionOutline;
    Color hitFill;
    Color currentHitFill;
    Color currentHitOutline;
};

// Palette modes derive the colours from their accent; the classic modes have fixed ones.
HighlightPalette GetHighlightPalette(ReadingMode mode);

// The full 512-pixel tile grid of a page `width` × `height` render pixels large, row by row,
// the last column and row ending at the page edge.
std::vector<TileInfo> ComputeTileGrid(int page, float width, float height, float zoom);

// Whether a tile overlaps `view`, both in the page's render pixels (strict on every side, so a
// tile that only touches the view is not visible).
bool IsTileVisible(const TileInfo& tile, const RectF& view);

// The selected characters [min(anchor, focus), max(anchor, focus)] of a page merged into
// highlight runs, in view pixels: each box scaled by `scale` (content pixels per point) and
// moved to `origin` (the page's top-left corner on screen), line breaks ending a run, empty
// boxes skipped, and every run grown by 1.5 × dpr sideways and 0.5 × dpr up and down.
std::vector<RectF> ComputeSelectionRuns(const std::vector<TextChar>& chars, int anchor, int focus,
                                        float scale, PointF origin, float dpr);

// A selection on one page as indices into that page's characters: where the drag started
// (anchor) and where it ends now (focus), in either order.
struct SelectionRange {
    int page = -1;
    int anchor = 0;
    int focus = 0;
};

// What the last Draw did (tests, diagnostics).
struct PageViewFrameStats {
    bool welcome = false;           // the start screen was drawn
    int pagesDrawn = 0;             // pages at least partly in view
    int visibleTiles = 0;           // tiles intersecting the view
    int tilesDrawn = 0;             // of those, found in the cache and drawn
    std::uint64_t visibleBytes = 0; // bitmap bytes of the visible tiles
    int tilesMissing = 0;           // of those, not cached: handed to the coordinator
    int requestCalls = 0;           // requests for missing visible tiles made by the frame (0 or 1)
    int previewsRequested = 0;      // pages near the view whose previews were asked for
    int prefetchRequested = 0;      // tiles of the screens one key away asked for
    int previewsDrawn = 0;          // previews drawn under missing tiles
    int standInTiles = 0;           // tiles of another zoom drawn under missing tiles
    int placeholders = 0;           // "Page %d" labels drawn
    int noteMarkers = 0;            // pages whose note marker was drawn
    bool scrollBar = false;         // the vertical bar
    bool horizontalScrollBar = false; // pages wider than the view
};

class PageView {
  public:
    static constexpr float kPreviewWidth = 320.0f; // DIPs: the width of a page's preview
    static constexpr int kPreviewNeighbours = 2;   // pages either side of the view with previews
    // The zoom keys' factors (Ctrl++, Ctrl+-): their views are prefetched like the next screen.
    static constexpr float kZoomInStep = 1.25f;
    static constexpr float kZoomOutStep = 0.8f;

    PageView();
    ~PageView();
    PageView(const PageView&) = delete;
    PageView& operator=(const PageView&) = delete;

    // Stores the graphics context (may be null), copies its ratio and makes the three text
    // formats again. Called at window creation and after every DPI change.
    void Init(D2DContext* context);
    // Plain pointers, owned by the window; either may be null.
    void SetRenderPipeline(RenderCoordinator* coordinator, TileCache* cache);

    // A document was opened: keeps a reference, lays its pages out fitted to the width and
    // resets scroll, current page, selection and search hits. Null or pageless: the start screen.
    void SetDocument(std::shared_ptr<Document> document);
    // Takes over the document's page sizes when more of them were measured since the last
    // time (the view keeps its place); called for the window's page-sizes message and by Draw.
    void SyncPageSizes();
    // The window was resized or changed its ratio.
    void Resize(const RectF& viewRect, float dpr);

    // One frame of the document area into `viewRect` (stored as the view's rectangle). Must run
    // inside a frame of the device context.
    void Draw(DeviceContext* dc, const RectF& viewRect);
    // Asks for the tiles, previews and prefetch the next frame will want, without drawing: a
    // document just opened has its first screen rendered while the window's first paint, with
    // its one-off costs, is still to come. The next Draw asks for the same tiles, which are
    // then in flight or done.
    void RequestFrameAhead();
    // The tiles and previews of the view, when it moved or zoomed since they were last asked
    // for: called as a frame starts, before the panels are drawn, so that the workers render
    // them while the rest of the frame is drawn instead of after it. The screens around the
    // view are asked for by the frame as it ends, as before: rendered while the frame is
    // drawn, they would only slow it.
    void RequestFrameAheadIfMoved();
    // The view moved or zoomed since its tiles were last asked for.
    bool MovedSinceRequest() const;

    // One entry per note holding the page it is on; replaces the markers and repaints. Pages
    // the open document does not have (a sidecar may name any number) get no marker.
    void SetNoteMarkers(const std::vector<int>& notePages);
    // Tiles are asked for at the screen's resolution times `factor` (1 by default; a value not
    // above 0, kOversampleMax, asks for the fixed 380-dpi render). Repaints.
    void SetOversample(float factor);
    float Oversample() const { return oversample; }
    // The zoom of the tile keys the view asks for now (RenderZoomFor of zoom, ratio and
    // oversampling).
    float RenderZoom() const;
    // The mode used for the highlight colours while there is no render coordinator.
    void SetFallbackMode(ReadingMode mode) { fallbackMode = mode; }
    // Selects anchor..focus on a page (indices into its characters); ignored when no document is
    // open, the page does not exist or an index is outside its characters.
    void SetSelection(const SelectionRange& range);
    // Drops the selection (and any drag in progress) and repaints.
    void ClearSelection();
    // The selected characters in page order, line feeds included; empty without a selection.
    const std::u16string& SelectedText() const { return selectedText; }
    bool HasSelection() const { return selectionActive; }
    // The page a new note goes on: the selection's page while text is selected (a selection
    // may lie on a page other than the current one), else the current page.
    int PageForNewNote() const;
    // A press on text is waiting for a drag, or a drag is selecting (until the release). The
    // selection starts only once the pointer has moved beyond the click distance.
    bool IsSelecting() const { return selecting; }
    // A press on a link is waiting for its release.
    bool IsLinkPressed() const { return linkPressed; }
    bool IsLinkHovered() const { return linkHovered; }
    // The pointer is over a scroll bar's track (either bar).
    bool IsScrollbarHot() const { return hotBar != ScrollAxis::None; }
    // A scroll bar's thumb is being dragged.
    bool IsDraggingScrollbar() const { return draggedBar != ScrollAxis::None; }

    // Pointer input, in view pixels (physical client pixels). A press returns true when the
    // view consumed it: a scroll bar (a press on its thumb holds it for dragging, one beside
    // the thumb moves a screen towards the press), a note marker, a link press, a press on a
    // page (which drops the selection and, over text, arms a selection drag), or a press in
    // the view beside the pages that cleared the selection. False only outside the view.
    bool OnLButtonDown(float x, float y);
    // While a press on text is held: once the pointer is 5 × dpr pixels or more from the press
    // point, selects from the character nearest the press to the one nearest the pointer (the
    // point clamped onto the press's page), and keeps extending; returns true. A press released
    // without such a move selects nothing. Otherwise updates link hover, pointer shape and
    // scroll-bar hover; false.
    bool OnMouseMove(float x, float y);
    // Ends a selection drag (the selection stays) or a link press; the pressed link is followed
    // when the pointer moved less than 5 × dpr pixels and is still over a link: to its page when
    // it has one in this document (onLinkPage, else GoToPage), otherwise to its URI (onOpenUri).
    void OnLButtonUp(float x, float y);
    // The pointer left the window: no link hover, no scroll-bar hover.
    void OnMouseLeave();

    // Installed by the window. onOpenUri gets a link's URI as written in the document (the
    // window decides which schemes it opens; without a callback nothing is opened);
    // onLinkPage a link's 0-based target page (without a callback the view goes there itself);
    // onNoteMarker the page whose note marker was pressed; onSetCursor the pointer shape for
    // every hover move; onInvalidate asks for a repaint (without it nothing is repainted).
    std::function<void()> onInvalidate;
    std::function<void(const std::u16string&)> onOpenUri;
    std::function<void(int)> onLinkPage;
    std::function<void(int)> onNoteMarker;
    std::function<void(PointerShape)> onSetCursor;
    // A page's text and links are wanted for the hover: load them off the UI thread, then call
    // TextArrived.
    std::function<void(int)> onTextWanted;
    // A recent document of the start screen was clicked: its row.
    std::function<void(int)> onRecentChosen;
    // The scroll bars as they lie now.
    ScrollBars Bars() const;
    // True when the value changed (the window then repaints).
    bool SetHotBar(ScrollAxis bar);
    // Link and text hover, and the cursor, for the pointer at (x, y) in view pixels. A page
    // whose text and links are not loaded yet is handed to onTextWanted (when set) instead of
    // being loaded here: loading waits for the document lock, which a worker may hold for a
    // long page. TextArrived then hovers again.
    void UpdateHover(float x, float y);
    // The text and links onTextWanted asked for are loaded.
    void TextArrived();

    Viewport& GetViewport() { return viewport; }
    const Viewport& GetViewport() const { return viewport; }
    bool HasPages() const { return hasPages; }
    const std::shared_ptr<Document>& GetDocument() const { return document; }
    const PageViewFrameStats& LastFrame() const { return lastFrame; }

    // The text formats the panel made at its last Init (null where one could not be made), in
    // a fixed order: a DPI change must remake every one of them at the new scale.
    std::vector<const TextFormat*> TextFormats() const {
        std::vector<const TextFormat*> formats{labelFormat.get()};
        for (const TextFormat* format : startScreen.TextFormats())
            formats.push_back(format);
        return formats;
    }
    // What the view shows while no document is open.
    StartScreen& GetStartScreen() { return startScreen; }
    const StartScreen& GetStartScreen() const { return startScreen; }

  private:
    // UpdateHover; `wait` loads a page's missing text and links here (a press must find the link
    // under it) instead of handing the page to onTextWanted.
    void Hover(float x, float y, bool wait);
    // Where a page's tiles of one render zoom lie on screen: content pixels per render pixel
    // (0 when the page has no size) and the page's top-left corner in view pixels.
    struct TilePlacement {
        float renderWidth = 0.0f;
        float renderHeight = 0.0f;
        float c = 0.0f;
        PointF origin;
    };

    // The canvas colour over `rect` except the whole pixels of the pages of `near` in it,
    // which their own drawing covers (paper and tiles): the view's largest area is then filled
    // once a frame, not twice.
    void FillCanvasAroundPages(DeviceContext* dc, const RectF& rect, PageRange near);
    // Draws one page when it is at least partly in view (true then), collecting its missing
    // visible tiles.
    bool DrawPage(DeviceContext* dc, const PageLayout& page, FrameRequest& request);
    // The page's visible tiles (each noted in request.onView, the missing ones in
    // request.visible) over its paper (`paper`: the page's part of the view); true when some
    // are missing and nothing could stand in for them.
    bool DrawTiles(DeviceContext* dc, const PageLayout& page, const RectF& onScreen,
                   const RectF& paper, FrameRequest& request);
    // Notes the page's visible tiles in request.onView and the missing ones in request.visible;
    // the cached ones go into `found` (where on screen, which bitmap) when it is given. True when
    // some are missing.
    bool CollectTiles(const PageLayout& page, const TilePlacement& place, float zoom,
                      FrameRequest& request,
                      std::vector<std::pair<RectF, std::shared_ptr<Bitmap>>>* found);
    // Where the view is and how large it shows the pages: a change asks for other tiles.
    struct ViewPlace {
        float scrollX = 0.0f, scrollY = 0.0f, scale = 0.0f;
        RectF rect;
        bool operator==(const ViewPlace&) const = default;
    };
    ViewPlace CurrentPlace() const;
    // Asks for the view's tiles and previews without drawing, and for the screens around it
    // when `withPrefetch` (their keys are listed as near the view either way, so that their
    // kept original pixels stay kept).
    void RequestWithoutDrawing(bool withPrefetch);
    // The pages a frame looks at: those at the view's rows and one on either side.
    PageRange PagesNearView() const;
    // Whether a page at `onScreen` shows in the view at all.
    bool InView(const RectF& onScreen) const;
    // The page's preview, then its cached tiles of the nearest other zoom, scaled, then its
    // stale tiles of this zoom (the reading mode just left); true when anything was drawn.
    bool DrawStandIns(DeviceContext* dc, const PageLayout& page, const RectF& onScreen, float zoom,
                      const TilePlacement& place);
    TilePlacement PlaceTiles(const PageLayout& page, const RectF& onScreen, float zoom) const;
    static RectF TileRectOnScreen(const TilePlacement& place, const TileInfo& tile);
    // The page's tiles at `zoom` that overlap `rect` (view pixels), in grid order.
    std::vector<TileInfo> TilesInRect(const PageLayout& page, const TilePlacement& place,
                                      float zoom, const RectF& rect) const;
    // Previews for the visible pages, kPreviewNeighbours pages either side, and the first and
    // last pages; those already cached are only kept.
    void CollectPreviews(int firstVisible, int lastVisible, FrameRequest& request) const;
    // The missing tiles of the screens one key away (next and previous page, next and previous
    // screen, zoom in, End, Home, zoom out), as long as everything wanted fits half the tile
    // cache's hot tier; asked for only when no visible tile is missing (`request.visible`
    // empty), and their keys listed as near the view (the zoomed views' only then).
    void CollectPrefetch(FrameRequest& request) const;
    void DrawSelection(DeviceContext* dc, const PageLayout& page, const RectF& onScreen,
                       const HighlightPalette& palette);
    void DrawSearchHits(DeviceContext* dc, const PageLayout& page, const RectF& onScreen,
                        const HighlightPalette& palette);
    // True when the page has notes and its marker was drawn.
    bool DrawNoteMarker(DeviceContext* dc, const PageLayout& page, const RectF& onScreen);
    void DrawScrollBar(DeviceContext* dc);
    ReadingMode HighlightMode() const;
    // The tiles drawn: the coordinator's original-colour tiles while it peeks, else the cache.
    TileCache* Tiles() const;
    void Invalidate();
    // The page's rectangle in view pixels.
    RectF PageOnScreen(const PageLayout& page) const;
    void SetCursor(PointerShape shape);

    D2DContext* context = nullptr;
    RenderCoordinator* coordinator = nullptr;
    TileCache* cache = nullptr;
    Viewport viewport;
    std::shared_ptr<Document> document;
    bool hasPages = false;
    std::unique_ptr<TextFormat> labelFormat;
    StartScreen startScreen;
    PageShadow shadow;
    ReadingMode fallbackMode = ReadingMode::SmartInvert;
    float oversample = 1.0f;
    std::vector<int> noteMarkers;
    // Selection: one page, indices into its characters (-1 without a selection).
    bool selectionActive = false;
    int selectionPage = -1;
    int selectionAnchor = -1;
    int selectionFocus = -1;
    std::u16string selectedText;
    std::vector<TextChar> selectionChars; // the selected page's characters, read once
    bool selecting = false; // a press on text is held (the selection starts with the drag)
    // Link press and hover.
    bool linkPressed = false;
    PointF pressPoint;        // view point of the last press
    bool linkHovered = false; // the last hover move found a link under the pointer
    PageLink hoveredLink;     // that link (page of its target, URI)
    PageLink pressedLink;     // the link under the pointer when the press started
    // The page under the pointer when it last hovered, with its links and characters, so that
    // hover moves over one page do not copy them again and again.
    int hoverPage = -1;
    int textWantedPage = -1; // the page last handed to onTextWanted
    // Where the pointer rests and the view it was last judged against.
    bool pointerInside = false;
    PointF hoverPoint;
    float hoverScrollX = 0.0f, hoverScrollY = 0.0f, hoverScale = 0.0f;
    std::vector<PageLink> hoverLinks;
    std::vector<TextChar> hoverChars;
    ScrollAxis hotBar = ScrollAxis::None;     // the bar under the pointer
    ScrollAxis draggedBar = ScrollAxis::None; // the bar whose thumb is held
    float dragGrab = 0.0f;            // where along the thumb it was pressed, from its start
    bool completeFrameLogged = false; // the first frame with every visible tile cached
    ViewPlace requestedPlace;       // the view the tiles were last asked for (by a frame or ahead)
    std::uint64_t sizesVersion = 0; // the document's SizesVersion the layout was made from
    PageViewFrameStats lastFrame;
};

} // namespace Quillmere
