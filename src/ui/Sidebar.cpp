// Sidebar: state changes, click and key rules, and drawing of the four tabs. Geometry comes
// from SidebarLayout so that drawing and clicks agree. UI thread; physical client pixels.
#include "ui/Sidebar.h"

#include "base/Clock.h"
#include "base/Logger.h"
#include "base/StringConv.h"
#include "render/Bitmap.h"
#include "render/D2DContext.h"
#include "render/DeviceContext.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Quillmere {

namespace {

struct TabInfo {
    char16_t glyph;
    const char16_t* caption;
};

constexpr TabInfo kTabs[kSidebarTabCount] = {
    {u'\uE7C4', u"Pages"},
    {u'\uE840', u"Outline"},
    {u'\uE721', u"Search"},
    {u'\uE734', u"Bookmarks"},
};

constexpr char16_t kPagesEmpty[] = u"Open a PDF to\nsee page thumbnails";
constexpr char16_t kOutlineEmpty[] = u"No outline available";
constexpr char16_t kSearchNoMatches[] = u"No matches found";
constexpr char16_t kSearchPrompt[] = u"Type to search";
constexpr char16_t kSearchSearching[] = u"Searching...";
// The toggles' faces: a capital and a small letter for matching case, a word between bars for
// whole words.
constexpr char16_t kMatchCaseFace[] = u"Aa";
constexpr char16_t kWholeWordsFace[] = u"|ab|";
constexpr char16_t kBookmarksEmpty[] = u"No bookmarks yet\nPress Ctrl+Shift+B or click above";
constexpr char16_t kBookmarkedCaption[] = u"\u2605 Page Bookmarked";
constexpr char16_t kBookmarkCaption[] = u"+ Bookmark Current Page";
constexpr char16_t kRemoveGlyph[] = u"\u2715";

std::u16string Number(int value) {
    return FromUtf8(std::to_string(value));
}

// "Page N" for a 0-based page index (widened: a sidecar may hold the largest int).
std::u16string PageLabel(int page) {
    return u"Page " + FromUtf8(std::to_string(static_cast<long long>(page) + 1));
}

RectF Inset(const RectF& r, float d) {
    return RectF{r.left + d, r.top + d, r.right - d, r.bottom - d};
}

} // namespace

Sidebar::Sidebar() = default;
Sidebar::~Sidebar() = default;

void Sidebar::Init(D2DContext* ctx) {
    context = ctx;
    captionFormat.reset();
    bodyFormat.reset();
    iconFormat.reset();
    messageFormat.reset();
    if (!context) return;
    dpr = context->Dpr();
    // A format that cannot be made stays null and its texts are not drawn.
    // A caption never wraps ("Bookmark/s" at the sidebar's narrowest); it is cut instead.
    captionFormat = context->MakeTextFormat(
        {.size = 13.0f, .weight = kFontWeightSemiBold, .alignment = TextAlignment::Center});
    // Titles, snippets and labels are single lines cut at their rectangle's right edge.
    bodyFormat = context->MakeTextFormat({.size = 13.0f});
    iconFormat = context->MakeTextFormat({.size = 18.0f,
                                          .alignment = TextAlignment::Center,
                                          .wrapping = WordWrapping::Wrap,
                                          .icon = true});
    messageFormat = context->MakeTextFormat({.size = 13.0f,
                                             .alignment = TextAlignment::Center,
                                             .paragraph = ParagraphAlignment::Near,
                                             .wrapping = WordWrapping::Wrap});
}

void Sidebar::Invalidate() {
    if (onInvalidate) onInvalidate();
}

// --- Input ----------------------------------------------------------------------------------

bool Sidebar::OnLButtonDown(PointF p, const RectF& rect) {
    if (!rect.Contains(p)) return false;
    const SidebarLayout layout(rect, dpr, scroll);
    const int hitTab = layout.TabAt(p);
    LogInfo("Sidebar::OnLButtonDown lp=(%ld, %ld) hitTab=%d activeTab=%d rect=[%.1f, %.1f, "
            "%.1f, %.1f]",
            static_cast<long>(p.x), static_cast<long>(p.y), hitTab, static_cast<int>(activeTab),
            static_cast<double>(rect.left), static_cast<double>(rect.top),
            static_cast<double>(rect.right), static_cast<double>(rect.bottom));
    if (hitTab >= 0 && hitTab != static_cast<int>(activeTab)) {
        SwitchTab(static_cast<SidebarTab>(hitTab));
        return true;
    }
    // A click on the active tab lands here too; it lies above the content and is refused.
    const float ct = layout.ContentTop();
    if (p.y < ct || p.y > rect.bottom || p.x < rect.left || p.x > rect.right) return false;
    return ClickContent(p, layout);
}

bool Sidebar::ClickContent(PointF p, const SidebarLayout& layout) {
    switch (activeTab) {
    case SidebarTab::Pages: {
        const int index = layout.ThumbAt(p, static_cast<int>(thumbnails.size()));
        if (index < 0) return false;
        const int page = thumbnails[index].page;
        if (onNavigate) onNavigate(page);
        return true;
    }
    case SidebarTab::Outline: {
        const int index = layout.OutlineRowAt(p, static_cast<int>(outlineRows.size()));
        if (index < 0) return false;
        const int page = outlineRows[index].page;
        if (onNavigate) onNavigate(page);
        return true;
    }
    case SidebarTab::Search:
        return ClickSearch(p, layout);
    case SidebarTab::Bookmarks:
        return ClickBookmarks(p, layout);
    }
    return false;
}

bool Sidebar::ClickSearch(PointF p, const SidebarLayout& layout) {
    if (const int toggle = layout.SearchToggleAt(p); toggle >= 0) {
        bool& option = toggle == 0 ? searchOptions.matchCase : searchOptions.wholeWords;
        option = !option;
        LogInfo("Sidebar: search %s %s", toggle == 0 ? "matching case" : "for whole words",
                option ? "on" : "off");
        Invalidate();
        if (!query.Text().empty() && onQueryChanged) onQueryChanged(query.Text());
        return true;
    }
    if (layout.InSearchBox(p)) {
        searchFocused = true;
        Invalidate();
        return true;
    }
    if (searchFocused) {
        searchFocused = false;
        Invalidate();
    }
    const int index = layout.SearchResultAt(p, static_cast<int>(searchResults.size()));
    if (index < 0) return false;
    // Copied: the callback may replace the list.
    const SidebarSearchResult hit = searchResults[index];
    if (onSearchResult) {
        onSearchResult(index, hit.page, hit.rect);
    } else if (onNavigate) {
        onNavigate(hit.page);
    }
    return true;
}

bool Sidebar::ClickBookmarks(PointF p, const SidebarLayout& layout) {
    const auto known = [this](int page) { return page >= 0 && page < PageCount(); };
    if (layout.InBookmarkButton(p)) {
        if (known(currentPage))
            ToggleBookmark(currentPage);
        else
            LogInfo("Sidebar: no page %d to bookmark in this document", currentPage);
        return true;
    }
    const BookmarkRowHit hit = layout.BookmarkAt(p, static_cast<int>(bookmarks.size()));
    if (hit.index < 0) return false;
    const int page = bookmarks[hit.index].page;
    if (hit.remove) {
        RemoveBookmark(page);
    } else if (!known(page)) {
        LogInfo("Sidebar: bookmark on page %d, which this document does not have; not "
                "navigating",
                page);
    } else if (onNavigate) {
        onNavigate(page);
    }
    return true;
}

void Sidebar::SwitchTab(SidebarTab tab) {
    activeTab = tab;
    scroll = 0.0f;
    searchFocused = false;
    Invalidate();
}

void Sidebar::UpdateHover(PointF p, const RectF& rect) {
    int hovered = -1;
    if (rect.Contains(p)) hovered = SidebarLayout(rect, dpr, scroll).TabAt(p);
    if (hovered == hoveredTab) return;
    hoveredTab = hovered;
    Invalidate();
}

void Sidebar::ClearHover() {
    if (hoveredTab == -1) return;
    hoveredTab = -1;
    Invalidate();
}

int Sidebar::ItemCount(SidebarTab tab) const {
    switch (tab) {
    case SidebarTab::Pages:
        return static_cast<int>(thumbnails.size());
    case SidebarTab::Outline:
        return static_cast<int>(outlineRows.size());
    case SidebarTab::Search:
        return static_cast<int>(searchResults.size());
    case SidebarTab::Bookmarks:
        return static_cast<int>(bookmarks.size());
    }
    return 0;
}

void Sidebar::ClampScroll(const SidebarLayout& layout) {
    const float limit = layout.MaxScroll(activeTab, ItemCount(activeTab));
    scroll = std::clamp(scroll, 0.0f, limit);
}

void Sidebar::OnWheel(int delta, const RectF& rect) {
    const float before = scroll;
    scroll -= static_cast<float>(delta) / 120.0f * SidebarLayout::kWheelNotch;
    ClampScroll(SidebarLayout(rect, dpr, scroll));
    if (scroll != before) Invalidate();
}

bool Sidebar::OnChar(char16_t ch) {
    if (activeTab != SidebarTab::Search || !searchFocused || !query.Insert(ch)) return false;
    if (onQueryChanged) onQueryChanged(query.Text());
    Invalidate();
    return true;
}

bool Sidebar::OnKeyDown(int key, KeyModifiers mods) {
    if (activeTab != SidebarTab::Search || !searchFocused) return false;
    if (key == kKeyEscape) {
        query.Clear();
        ClearSearchResults();
        searchFocused = false;
        Invalidate();
        return true;
    }
    const TextField::KeyResult result = query.OnKey(key, mods);
    if (!result.taken) return false;
    if (result.textChanged && onQueryChanged) onQueryChanged(query.Text());
    Invalidate();
    return true;
}

void Sidebar::FocusSearch() {
    activeTab = SidebarTab::Search;
    searchFocused = true;
    scroll = 0.0f;
    Invalidate();
}

// --- Bookmarks ------------------------------------------------------------------------------

bool Sidebar::IsBookmarked(int page) const {
    return std::any_of(bookmarks.begin(), bookmarks.end(),
                       [page](const Bookmark& b) { return b.page == page; });
}

void Sidebar::ToggleBookmark(int page) {
    if (IsBookmarked(page)) {
        std::erase_if(bookmarks, [page](const Bookmark& b) { return b.page == page; });
    } else {
        bookmarks.push_back(Bookmark{page, PageLabel(page), WallClockMs()});
        std::stable_sort(bookmarks.begin(), bookmarks.end(),
                         [](const Bookmark& a, const Bookmark& b) { return a.page < b.page; });
    }
    if (onBookmarksChanged) onBookmarksChanged();
    Invalidate();
}

void Sidebar::RemoveBookmark(int page) {
    if (std::erase_if(bookmarks, [page](const Bookmark& b) { return b.page == page; }) == 0) return;
    if (onBookmarksChanged) onBookmarksChanged();
    Invalidate();
}

std::u16string Sidebar::BookmarkPageLabel(int page) const {
    return page >= 0 && page < PageCount() ? PageLabel(page) : u"page unknown";
}

void Sidebar::SetBookmarks(std::vector<Bookmark> list) {
    bookmarks = std::move(list);
    Invalidate();
}

// --- Content set by the window --------------------------------------------------------------

void Sidebar::SetThumbnailSlots(int pageCount) {
    thumbnails.clear();
    thumbnailBytes = 0;
    wantedFirst = -1;
    thumbnails.reserve(static_cast<std::size_t>(std::max(0, pageCount)));
    for (int page = 0; page < pageCount; ++page)
        thumbnails.push_back(ThumbnailSlot{page, nullptr});
    Invalidate();
}

bool Sidebar::SetThumbnailBitmap(int page, std::shared_ptr<Bitmap> bitmap) {
    // Slots are made in page order, so the slot of a page is normally at its index.
    ThumbnailSlot* slot = nullptr;
    if (page >= 0 && page < static_cast<int>(thumbnails.size()) && thumbnails[page].page == page) {
        slot = &thumbnails[page];
    } else {
        auto it = std::find_if(thumbnails.begin(), thumbnails.end(),
                               [page](const ThumbnailSlot& t) { return t.page == page; });
        if (it != thumbnails.end()) slot = &*it;
    }
    if (!slot) return false; // `bitmap` is released on return
    if (slot->bitmap) thumbnailBytes -= slot->bitmap->ByteSize();
    if (bitmap) thumbnailBytes += bitmap->ByteSize();
    slot->bitmap = std::move(bitmap);
    slot->stale = false;
    // Most thumbnails arrive for rows out of sight (those near the view, then the rest in the
    // background): only one on view redraws.
    const int row = static_cast<int>(slot - thumbnails.data());
    if (row >= shownFirst && row <= shownLast) Invalidate();
    return true;
}

void Sidebar::ThumbnailsOutOfDate() {
    for (ThumbnailSlot& slot : thumbnails)
        slot.stale = slot.bitmap != nullptr;
    wantedFirst = -1; // the next frame asks again
    Invalidate();
}

void Sidebar::SetOutlineRows(std::vector<OutlineRow> rows) {
    outlineRows = std::move(rows);
    Invalidate();
}

bool Sidebar::SetSearchResults(const std::u16string& forQuery,
                               const std::vector<SearchResult>& results) {
    if (forQuery != query.Text()) return false;
    searchResults.clear();
    currentResult = -1;
    scroll = 0.0f;
    return AppendSearchResults(forQuery, results);
}

bool Sidebar::AppendSearchResults(const std::u16string& forQuery,
                                  const std::vector<SearchResult>& more) {
    if (forQuery != query.Text()) return false;
    searchResults.reserve(searchResults.size() + more.size());
    for (const SearchResult& r : more)
        searchResults.push_back(SidebarSearchResult{r.page, r.context, r.rect});
    Invalidate();
    return true;
}

void Sidebar::SetSearchProgress(int searched, int total, bool finished) {
    searchPagesDone = searched;
    searchPageCount = total;
    searchFinished = finished;
    Invalidate();
}

void Sidebar::SetCurrentSearchResult(int index) {
    currentResult = index >= 0 && index < static_cast<int>(searchResults.size()) ? index : -1;
    followCurrentResult = currentResult >= 0;
    Invalidate();
}

std::u16string Sidebar::SearchStatusText() const {
    if (query.Text().empty()) return {};
    const int n = static_cast<int>(searchResults.size());
    if (n == 0) return searchFinished ? std::u16string{} : std::u16string{kSearchSearching};
    const std::u16string total = FromUtf8(std::to_string(n));
    if (currentResult >= 0) return FromUtf8(std::to_string(currentResult + 1)) + u" of " + total;
    return total + (n == 1 ? u" result" : u" results");
}

void Sidebar::ClearSearchResults() {
    searchResults.clear();
    currentResult = -1;
    searchFinished = true;
    searchPagesDone = searchPageCount = 0;
    scroll = 0.0f;
    Invalidate();
}

void Sidebar::ResetForNewDocument() {
    query.Clear();
    searchFocused = false;
    ClearSearchResults();
}

void Sidebar::SetCurrentPage(int page) {
    if (page == currentPage) return;
    currentPage = page;
    followCurrentPage = true; // the next draw brings its thumbnail into view
    Invalidate();
}

void Sidebar::FollowCurrentPage(const RectF& rect) {
    if (!followCurrentPage) return;
    followCurrentPage = false;
    if (activeTab != SidebarTab::Pages || currentPage < 0 ||
        currentPage >= static_cast<int>(thumbnails.size()))
        return;
    const SidebarLayout layout(rect, dpr, scroll);
    const RectF box = layout.ThumbBox(currentPage);
    const float margin = SidebarLayout::kMargin * dpr;
    ScrollToShow(box.top - margin, box.bottom + margin, layout.Content());
}

void Sidebar::ScrollToShow(float top, float bottom, const RectF& area) {
    // Just far enough that top..bottom shows (the offset is in DIPs, the rows in pixels).
    if (top < area.top)
        scroll -= (area.top - top) / dpr;
    else if (bottom > area.bottom)
        scroll += (bottom - area.bottom) / dpr;
}

void Sidebar::FollowCurrentResult(const RectF& rect) {
    if (!followCurrentResult) return;
    followCurrentResult = false;
    if (activeTab != SidebarTab::Search || currentResult < 0 ||
        currentResult >= static_cast<int>(searchResults.size()))
        return;
    const SidebarLayout layout(rect, dpr, scroll);
    const RectF card = layout.SearchCard(currentResult);
    ScrollToShow(card.top, card.bottom, layout.SearchResultArea());
}

// --- Drawing --------------------------------------------------------------------------------

Brush* Sidebar::Paint(const Color& colour) const {
    return context ? context->GetBrush(colour) : nullptr;
}

void Sidebar::Draw(DeviceContext* dc, const RectF& rect) {
    if (!context || !dc || rect.IsEmpty()) return;
    const SidebarLayout layout = ScrolledLayout(rect);
    shownFirst = shownLast = -1; // set again when the thumbnails are drawn

    dc->FillRectangle(rect, Paint(context->BackgroundColor()));
    dc->DrawLine(PointF{rect.right - 1.0f, rect.top}, PointF{rect.right - 1.0f, rect.bottom},
                 Paint(context->BorderColor()), 1.0f);
    DrawTabBar(dc, layout);
    switch (activeTab) {
    case SidebarTab::Pages:
        DrawPages(dc, layout);
        break;
    case SidebarTab::Outline:
        DrawOutline(dc, layout);
        break;
    case SidebarTab::Search:
        DrawSearch(dc, layout);
        break;
    case SidebarTab::Bookmarks:
        DrawBookmarks(dc, layout);
        break;
    }
}

SidebarLayout Sidebar::ScrolledLayout(const RectF& rect) {
    FollowCurrentPage(rect);
    FollowCurrentResult(rect);
    ClampScroll(SidebarLayout(rect, dpr, scroll));
    return SidebarLayout(rect, dpr, scroll);
}

void Sidebar::DrawTabBar(DeviceContext* dc, const SidebarLayout& layout) {
    const float s = layout.S();
    const RectF bar = layout.TabBar();
    dc->FillRectangle(bar, Paint(context->BackgroundColor()));
    dc->DrawLine(PointF{bar.left, bar.bottom - 1.0f}, PointF{bar.right, bar.bottom - 1.0f},
                 Paint(context->BorderColor()), 1.0f);
    for (int i = 0; i < kSidebarTabCount; ++i) {
        const RectF col = layout.TabColumn(i);
        const bool active = i == static_cast<int>(activeTab);
        if (active) {
            dc->FillRectangle(col, Paint(context->ActiveColor()));
            const RectF underline{col.left + 6.0f * s, col.bottom - 2.5f * s, col.right - 6.0f * s,
                                  col.bottom - 0.5f * s};
            dc->FillRoundedRectangle(RoundedRectF{underline, 1.5f * s, 1.5f * s},
                                     Paint(context->AccentColor()));
        } else if (i == hoveredTab) {
            dc->FillRectangle(col, Paint(context->HoverColor()));
        }
        const float height = col.Height();
        const RectF glyphRect{col.left, col.top, col.right, col.top + 0.58f * height};
        dc->DrawText(std::u16string_view(&kTabs[i].glyph, 1), iconFormat.get(), glyphRect,
                     Paint(active ? context->AccentColor() : context->TextColor()));
        const RectF captionRect{col.left, col.top + 0.55f * height, col.right, col.bottom};
        dc->DrawText(kTabs[i].caption, captionFormat.get(), captionRect,
                     Paint(active ? context->TextColor() : context->MutedTextColor()));
    }
}

void Sidebar::DrawEmptyState(DeviceContext* dc, const RectF& rect, char16_t glyph,
                             std::u16string_view message) {
    const float s = dpr;
    const float cx = (rect.left + rect.right) * 0.5f;
    const float cy = (rect.top + rect.bottom) * 0.5f;
    Brush* muted = Paint(context->MutedTextColor());
    dc->DrawText(std::u16string_view(&glyph, 1), iconFormat.get(),
                 RectF{cx - 30.0f * s, cy - 40.0f * s, cx + 30.0f * s, cy}, muted);
    dc->DrawText(message, messageFormat.get(),
                 RectF{rect.left + 8.0f * s, cy + 4.0f * s, rect.right - 8.0f * s, cy + 40.0f * s},
                 muted);
}

// A thumbnail keeps its page's shape: scaled to fit the box and centred in it on
// whole pixels, so a landscape slide is not squeezed into a portrait box.
RectF Sidebar::FitInside(const RectF& box, const Bitmap& bitmap) {
    const float bw = static_cast<float>(bitmap.Width()), bh = static_cast<float>(bitmap.Height());
    if (bw <= 0.0f || bh <= 0.0f) return box;
    const float scale = std::min(box.Width() / bw, box.Height() / bh);
    const float w = std::round(bw * scale), h = std::round(bh * scale);
    const float left = std::round(box.left + (box.Width() - w) * 0.5f);
    const float top = std::round(box.top + (box.Height() - h) * 0.5f);
    return RectF{left, top, left + w, top + h};
}

Sidebar::RowsShown Sidebar::ThumbnailRowsOnView(const SidebarLayout& layout) const {
    RowsShown rows;
    const RectF content = layout.Content();
    // Whole pixels, so that a thumbnail made at the box's size is drawn 1:1.
    const RectF firstBox = layout.ThumbBox(0);
    rows.width = static_cast<int>(std::lround(firstBox.Width()));
    rows.height = static_cast<int>(std::lround(firstBox.Height()));
    const float step = layout.ThumbStep();
    std::size_t start = 0;
    if (step > 0.0f && content.top > firstBox.bottom)
        start = static_cast<std::size_t>((content.top - firstBox.bottom) / step);
    for (std::size_t i = start; i < thumbnails.size(); ++i) {
        const RectF exact = layout.ThumbBox(static_cast<int>(i));
        if (exact.bottom < content.top) continue;
        if (exact.top > content.bottom) break;
        if (rows.first < 0) rows.first = static_cast<int>(i);
        rows.last = static_cast<int>(i);
    }
    return rows;
}

void Sidebar::AskForThumbnailsAhead(const RectF& rect) {
    if (activeTab != SidebarTab::Pages || thumbnails.empty() || rect.IsEmpty()) return;
    const RowsShown rows = ThumbnailRowsOnView(ScrolledLayout(rect));
    if (rows.first >= 0 && rows.width > 0 && rows.height > 0)
        WantThumbnails(rows.first, rows.last, rows.width, rows.height);
}

std::vector<int> Sidebar::OutOfDateThumbnailsOnView() const {
    std::vector<int> pages;
    for (int i = std::max(shownFirst, 0);
         shownFirst >= 0 && i <= shownLast && i < static_cast<int>(thumbnails.size()); ++i) {
        const ThumbnailSlot& slot = thumbnails[static_cast<std::size_t>(i)];
        if (!slot.bitmap || slot.stale) pages.push_back(slot.page);
    }
    return pages;
}

void Sidebar::DrawPages(DeviceContext* dc, const SidebarLayout& layout) {
    const RectF content = layout.Content();
    if (thumbnails.empty()) {
        DrawEmptyState(dc, content, kTabs[0].glyph, kPagesEmpty);
        return;
    }
    const float s = layout.S();
    dc->PushAxisAlignedClip(content, AntialiasMode::Aliased);
    const RowsShown rows = ThumbnailRowsOnView(layout);
    const int width = rows.width, height = rows.height;
    for (int i = std::max(rows.first, 0); rows.first >= 0 && i <= rows.last; ++i) {
        const RectF exact = layout.ThumbBox(i);
        const RectF box{std::round(exact.left), std::round(exact.top),
                        std::round(exact.left) + static_cast<float>(width),
                        std::round(exact.top) + static_cast<float>(height)};
        const ThumbnailSlot& slot = thumbnails[static_cast<std::size_t>(i)];
        if (slot.page == currentPage) {
            // The tint lies on the sidebar's own background, so it is filled with the colour it
            // gives there, opaque: Qt splits a translucent fill this tall over its thread pool
            // and waits for it, every frame.
            dc->FillRoundedRectangle(
                RoundedRectF{Inset(box, -3.0f * s), 4.0f * s, 4.0f * s},
                Paint(Over(context->AccentTintColor(), context->BackgroundColor())));
        }
        if (slot.bitmap) {
            dc->DrawBitmap(slot.bitmap.get(), FitInside(box, *slot.bitmap), 1.0f,
                           InterpolationMode::Linear);
            continue;
        }
        const RoundedRectF placeholder{Inset(box, 2.0f * s), 3.0f * s, 3.0f * s};
        dc->FillRoundedRectangle(placeholder, Paint(context->PageColor()));
        dc->DrawRoundedRectangle(placeholder, Paint(context->BorderColor()), 1.0f);
        dc->DrawText(Number(slot.page + 1), captionFormat.get(), box,
                     Paint(context->MutedTextColor()));
    }
    dc->PopAxisAlignedClip();
    shownFirst = rows.first;
    shownLast = rows.last;
    if (rows.first >= 0 && width > 0 && height > 0)
        WantThumbnails(rows.first, rows.last, width, height);
}

void Sidebar::WantThumbnails(int first, int last, int width, int height) {
    if (first == wantedFirst && last == wantedLast && width == wantedWidth &&
        height == wantedHeight)
        return;
    wantedFirst = first;
    wantedLast = last;
    wantedWidth = width;
    wantedHeight = height;

    // The rows on view, then outward, one below and one above in turn, as many as fit.
    const int count = static_cast<int>(thumbnails.size());
    const std::uint64_t each = static_cast<std::uint64_t>(width) * height * 4;
    const int capacity = static_cast<int>(std::max<std::uint64_t>(
        static_cast<std::uint64_t>(last - first + 1), kThumbnailBudget / each));
    std::vector<int> held;
    held.reserve(static_cast<std::size_t>(std::min(capacity, count)));
    for (int i = first; i <= last && i < count; ++i)
        held.push_back(i);
    for (int d = 1; static_cast<int>(held.size()) < capacity; ++d) {
        const bool below = last + d < count, above = first - d >= 0;
        if (!below && !above) break;
        if (below) held.push_back(last + d);
        if (above && static_cast<int>(held.size()) < capacity) held.push_back(first - d);
    }
    // Thumbnails outside that window go when the budget is exceeded: the farthest first.
    const int lowKept = *std::min_element(held.begin(), held.end());
    const int highKept = *std::max_element(held.begin(), held.end());
    for (int i = 0, j = count - 1;
         thumbnailBytes > kThumbnailBudget && (i < lowKept || j > highKept);) {
        const int distanceLow = lowKept - i, distanceHigh = j - highKept;
        ThumbnailSlot& slot =
            thumbnails[static_cast<std::size_t>(distanceLow >= distanceHigh ? i++ : j--)];
        if (slot.bitmap) {
            thumbnailBytes -= slot.bitmap->ByteSize();
            slot.bitmap.reset();
        }
    }
    std::vector<int> wanted;
    for (const int page : held) {
        const auto& bitmap = thumbnails[static_cast<std::size_t>(page)].bitmap;
        if (!bitmap || bitmap->Width() != width || bitmap->Height() != height ||
            thumbnails[static_cast<std::size_t>(page)].stale)
            wanted.push_back(thumbnails[static_cast<std::size_t>(page)].page);
    }
    if (onThumbnailsWanted) onThumbnailsWanted(std::move(wanted), width, height);
}

void Sidebar::DrawOutline(DeviceContext* dc, const SidebarLayout& layout) {
    const RectF content = layout.Content();
    if (outlineRows.empty()) {
        DrawEmptyState(dc, content, kTabs[1].glyph, kOutlineEmpty);
        return;
    }
    dc->PushAxisAlignedClip(content, AntialiasMode::Aliased);
    for (std::size_t i = 0; i < outlineRows.size(); ++i) {
        const RectF row = layout.OutlineRow(static_cast<int>(i));
        if (row.bottom < content.top) continue;
        if (row.top > content.bottom) break;
        const OutlineRow& entry = outlineRows[i];
        const bool current = entry.page == currentPage;
        if (current) dc->FillRectangle(row, Paint(context->ActiveColor()));
        dc->DrawText(
            entry.title, bodyFormat.get(), layout.OutlineTextRect(static_cast<int>(i), entry.depth),
            Paint(current ? context->AccentColor() : context->TextColor()), DrawTextOptions::Clip);
    }
    dc->PopAxisAlignedClip();
}

void Sidebar::DrawQuery(DeviceContext* dc, const RectF& textRect) {
    const std::u16string& text = query.Text();
    const auto advance = [&](int units) {
        return dc->TextAdvance(std::u16string_view(text).substr(0, static_cast<std::size_t>(units)),
                               bodyFormat.get());
    };
    // The line of text sits in the middle of the box, as tall as the body font.
    const float lineHeight = bodyFormat ? bodyFormat->FontSize() * 1.25f : textRect.Height();
    const float top = (textRect.top + textRect.bottom - lineHeight) * 0.5f;
    if (searchFocused && query.HasSelection()) {
        const float from = textRect.left + advance(query.SelectionStart());
        const float to = textRect.left + advance(query.SelectionEnd());
        dc->PushAxisAlignedClip(textRect, AntialiasMode::Aliased);
        dc->FillRectangle(RectF{from, top, to, top + lineHeight},
                          Paint(context->AccentTintColor()));
        dc->PopAxisAlignedClip();
    }
    if (!text.empty())
        dc->DrawText(text, bodyFormat.get(), textRect, Paint(context->TextColor()),
                     DrawTextOptions::Clip);
    if (!searchFocused) return;
    // The caret: a bar one device pixel wide where the next character goes, one pixel clear
    // of the glyph before it.
    const float x = std::round(textRect.left + advance(query.Caret())) + 1.0f;
    if (x < textRect.right)
        dc->FillRectangle(RectF{x, top, x + std::max(1.0f, std::floor(dpr)), top + lineHeight},
                          Paint(context->TextColor()));
}

void Sidebar::DrawSearch(DeviceContext* dc, const SidebarLayout& layout) {
    const float s = layout.S();
    const RoundedRectF box{layout.SearchBoxDrawn(), 4.0f * s, 4.0f * s};
    dc->FillRoundedRectangle(box, Paint(context->BackgroundColor()));
    dc->DrawRoundedRectangle(
        box, Paint(searchFocused ? context->AccentColor() : context->BorderColor()), 1.0f);
    const RectF textRect = Inset(box.rect, 4.0f * s);
    const std::u16string& text = query.Text();
    if (text.empty() && !searchFocused) {
        dc->DrawText(kSearchPlaceholder, bodyFormat.get(), textRect,
                     Paint(context->MutedTextColor()), DrawTextOptions::Clip);
    } else {
        DrawQuery(dc, textRect);
    }

    DrawSearchBar(dc, layout);

    const RectF area = layout.SearchResultArea();
    if (searchResults.empty()) {
        DrawEmptyState(dc, area, kTabs[2].glyph,
                       query.Text().empty() ? kSearchPrompt
                       : searchFinished     ? kSearchNoMatches
                                            : kSearchSearching);
        return;
    }
    dc->PushAxisAlignedClip(area, AntialiasMode::Aliased);
    // Only the rows on view are visited: a common word gives thousands of results.
    const float row = SidebarLayout::kSearchRowHeight * s;
    const int count = static_cast<int>(searchResults.size());
    const int firstRow = std::clamp(static_cast<int>(layout.ScrollPx() / row), 0, count);
    for (int i = firstRow; i < count; ++i) {
        const RectF card = layout.SearchCard(i);
        const float y = card.top;
        if (y > area.bottom) break;
        const SidebarSearchResult& result = searchResults[static_cast<std::size_t>(i)];
        const RoundedRectF cardShape{card, 4.0f * s, 4.0f * s};
        dc->FillRoundedRectangle(cardShape, Paint(i == currentResult ? context->ActiveColor()
                                                                     : context->BackgroundColor()));
        if (i == currentResult)
            dc->DrawRoundedRectangle(cardShape, Paint(context->AccentColor()), 1.0f);
        dc->DrawText(
            PageLabel(result.page), captionFormat.get(),
            RectF{area.left + 14.0f * s, y + 4.0f * s, area.right - 14.0f * s, y + 22.0f * s},
            Paint(context->AccentColor()), DrawTextOptions::Clip);
        dc->DrawText(
            result.context, bodyFormat.get(),
            RectF{area.left + 14.0f * s, y + 22.0f * s, area.right - 14.0f * s, y + 40.0f * s},
            Paint(context->TextColor()), DrawTextOptions::Clip);
    }
    dc->PopAxisAlignedClip();
}

void Sidebar::DrawSearchBar(DeviceContext* dc, const SidebarLayout& layout) {
    const float s = layout.S();
    const char16_t* faces[] = {kMatchCaseFace, kWholeWordsFace};
    const bool on[] = {searchOptions.matchCase, searchOptions.wholeWords};
    for (int i = 0; i < 2; ++i) {
        const RoundedRectF toggle{layout.SearchToggle(i), 4.0f * s, 4.0f * s};
        dc->FillRoundedRectangle(
            toggle, Paint(on[i] ? context->ActiveColor() : context->BackgroundColor()));
        dc->DrawRoundedRectangle(
            toggle, Paint(on[i] ? context->AccentColor() : context->BorderColor()), 1.0f);
        dc->DrawText(faces[i], captionFormat.get(), toggle.rect,
                     Paint(on[i] ? context->AccentColor() : context->MutedTextColor()));
    }
    if (IsSearching() && searchPageCount > 0) {
        const RectF bar = layout.SearchProgressBar();
        const float done =
            static_cast<float>(searchPagesDone) / static_cast<float>(searchPageCount);
        dc->FillRectangle(bar, Paint(context->BorderColor()));
        dc->FillRectangle(RectF{bar.left, bar.top,
                                bar.left + bar.Width() * std::clamp(done, 0.0f, 1.0f), bar.bottom},
                          Paint(context->AccentColor()));
    }
    const std::u16string status = SearchStatusText();
    if (!status.empty()) {
        const RectF line = layout.SearchStatusLine();
        dc->DrawText(status, bodyFormat.get(),
                     RectF{line.left + 2.0f * s, line.top, line.right, line.bottom},
                     Paint(context->MutedTextColor()), DrawTextOptions::Clip);
    }
}

void Sidebar::DrawBookmarks(DeviceContext* dc, const SidebarLayout& layout) {
    const float s = layout.S();
    const RoundedRectF button{layout.BookmarkButtonDrawn(), 4.0f * s, 4.0f * s};
    if (IsBookmarked(currentPage)) {
        dc->FillRoundedRectangle(button, Paint(context->ActiveColor()));
        dc->DrawRoundedRectangle(button, Paint(context->AccentColor()), 1.0f);
        dc->DrawText(kBookmarkedCaption, captionFormat.get(), button.rect,
                     Paint(context->AccentColor()));
    } else {
        dc->FillRoundedRectangle(button, Paint(context->BackgroundColor()));
        dc->DrawRoundedRectangle(button, Paint(context->BorderColor()), 1.0f);
        dc->DrawText(kBookmarkCaption, captionFormat.get(), button.rect,
                     Paint(context->TextColor()));
    }

    const RectF area = layout.BookmarkListArea();
    if (bookmarks.empty()) {
        DrawEmptyState(dc, area, kTabs[3].glyph, kBookmarksEmpty);
        return;
    }
    dc->PushAxisAlignedClip(area, AntialiasMode::Aliased);
    for (std::size_t i = 0; i < bookmarks.size(); ++i) {
        const RectF card = layout.BookmarkCard(static_cast<int>(i));
        const float y = card.top;
        if (y + SidebarLayout::kBookmarkRowHeight * s < area.top) continue;
        if (y > area.bottom) break;
        const Bookmark& bookmark = bookmarks[i];
        dc->FillRoundedRectangle(RoundedRectF{card, 4.0f * s, 4.0f * s},
                                 Paint(bookmark.page == currentPage ? context->ActiveColor()
                                                                    : context->BackgroundColor()));
        const RectF bar{area.left + 8.0f * s, y + 4.0f * s, area.left + 11.0f * s, y + 38.0f * s};
        dc->FillRoundedRectangle(RoundedRectF{bar, 1.5f, 1.5f}, Paint(context->AccentColor()));
        dc->DrawText(
            BookmarkPageLabel(bookmark.page), bodyFormat.get(),
            RectF{area.left + 18.0f * s, y + 4.0f * s, area.right - 36.0f * s, y + 20.0f * s},
            Paint(context->AccentColor()), DrawTextOptions::Clip);
        if (!bookmark.label.empty()) {
            dc->DrawText(
                bookmark.label, bodyFormat.get(),
                RectF{area.left + 18.0f * s, y + 20.0f * s, area.right - 36.0f * s, y + 40.0f * s},
                Paint(context->TextColor()), DrawTextOptions::Clip);
        }
        dc->DrawText(kRemoveGlyph, bodyFormat.get(),
                     layout.BookmarkRemoveGlyph(static_cast<int>(i)),
                     Paint(context->MutedTextColor()));
    }
    dc->PopAxisAlignedClip();
}

} // namespace Quillmere
