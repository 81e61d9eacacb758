// Document: opening and closing, title, page sizes, the page cache, context cloning, the
// outline, the text cache (text and links of the pages used lately) and search. Open/Close run on
// the UI thread; the rest on any thread. Sizes and rectangles in PDF points, page indices 0-based.
#include "document/Document.h"

#include "base/Logger.h"
#include "base/PathText.h"
#include "base/StringConv.h"
#include "document/MuPdfAllocator.h"
#include "document/MuPdfLocks.h"
#include "document/MuPdfMessages.h"
#include "document/PdfPageWalk.h"
#include "document/SearchMatcher.h"

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>

namespace Quillmere {

namespace {

// MuPDF's store (decoded images, fonts, shared by the base context's clones): 32 MiB keeps a
// long document's images from filling memory while paging through it.
constexpr std::size_t kStoreLimit = std::size_t{32} << 20;
constexpr int kMeasureBatch = 64; // pages measured per DocumentLock hold
constexpr auto kProgressInterval = std::chrono::milliseconds(100);
constexpr float kFallbackWidth = 612.0f; // US Letter, for pages that cannot be loaded
constexpr float kFallbackHeight = 792.0f;

// A base context whose warnings and errors go to `messages` (kept alive by the context's own
// deleter, so clones still running after the Document is gone can write to it).
std::shared_ptr<fz_context> NewBaseContext(const std::shared_ptr<MuPdfMessages>& messages) {
    fz_context* raw = fz_new_context(MuPdfAllocator(), MuPdfLockTable(), kStoreLimit);
    if (!raw) return {};
    MuPdfMessages::Install(raw, messages.get());
    fz_try(raw) {
        fz_register_document_handlers(raw);
    }
    fz_catch(raw) {
        fz_drop_context(raw);
        return {};
    }
    return std::shared_ptr<fz_context>(raw, [messages](fz_context* c) {
        fz_flush_warnings(c);
        fz_drop_context(c);
        messages->Flush();
    });
}

// Shares ownership of an opened document. The deleter keeps the base context alive and drops
// the document with a context of the releasing thread's own: the last Page holding it may be
// released by a worker while the UI thread uses the base context.
std::shared_ptr<fz_document> ShareDocument(fz_document* opened,
                                           const std::shared_ptr<fz_context>& base) {
    return std::shared_ptr<fz_document>(opened, [base](fz_document* d) {
        const ScopedContext own(base.get());
        fz_drop_document(own ? own.get() : base.get(), d);
    });
}

// The file-name part of `path` without its extension ("/a/report.pdf" -> "report"), as text.
std::u16string FileStem(const std::filesystem::path& path) {
    std::u16string name = FileNameText(path);
    const std::size_t dot = name.find_last_of(u'.');
    if (dot != std::u16string::npos && dot > 0) name.resize(dot);
    return name;
}

// Cuts an incomplete UTF-8 sequence off the end of a buffer MuPDF truncated.
std::size_t CompleteUtf8Length(const char* text, std::size_t length) {
    std::size_t start = length;
    while (start > 0 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80 &&
           length - start < 3)
        --start;
    if (start == 0) return length;
    const unsigned char lead = static_cast<unsigned char>(text[start - 1]);
    const std::size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    const std::size_t have = length - (start - 1);
    return (lead >= 0xC0 && have < need) ? start - 1 : length;
}

// The bounds of one page in points; 612 × 792 when MuPDF cannot load it. A PDF page is
// measured from its page object alone (media box, crop box, rotation: what bounding the loaded
// page gives), which is far cheaper than loading it; other formats load the page. `object`,
// when given, is the PDF page's object (from a PdfPageWalk), saving the lookup by number.
PageSize MeasurePage(fz_context* c, fz_document* d, int index, pdf_obj* object = nullptr) {
    float width = kFallbackWidth, height = kFallbackHeight;
    fz_page* page = nullptr;
    fz_var(width);
    fz_var(height);
    fz_var(page);
    fz_try(c) {
        fz_rect r;
        if (pdf_document* pdf = pdf_document_from_fz_document(c, d)) {
            if (!object) object = pdf_lookup_page_obj(c, pdf, index);
            fz_rect mediabox;
            fz_matrix ctm;
            pdf_page_obj_transform(c, object, &mediabox, &ctm);
            r = fz_transform_rect(mediabox, ctm);
        } else {
            page = fz_load_page(c, d, index);
            r = fz_bound_page(c, page);
        }
        width = r.x1 - r.x0;
        height = r.y1 - r.y0;
    }
    fz_always(c) {
        fz_drop_page(c, page);
    }
    fz_catch(c) {
        LogWarn("Page %d cannot be measured, taken as US Letter: %s", index + 1,
                fz_caught_message(c));
        width = kFallbackWidth;
        height = kFallbackHeight;
    }
    return PageSize{index, width, height};
}

// 0-based page of an outline entry, or -1 when it has no destination in this document. MuPDF
// 1.21 reports page 0 for entries with a web address, so external URIs are never resolved.
// False when MuPDF failed.
bool OutlinePage(fz_context* c, fz_document* d, const fz_outline* node, int pageCount, int& page) {
    int number = -1;
    bool ok = true;
    fz_var(number);
    fz_var(ok);
    fz_try(c) {
        if (node->uri && !fz_is_external_link(c, node->uri))
            number = fz_page_number_from_location(c, d, node->page);
    }
    fz_catch(c) {
        LogWarn("An outline entry's page cannot be found: %s", fz_caught_message(c));
        ok = false;
    }
    page = (number >= 0 && number < pageCount) ? number : -1;
    return ok;
}

// Converts MuPDF's outline list (along `next`, with `down` as children) into `out`. Stops at
// the first MuPDF failure, keeping what was converted; false then.
bool ConvertOutline(fz_context* c, fz_document* d, const fz_outline* node, int pageCount,
                    std::vector<OutlineItem>& out) {
    for (; node; node = node->next) {
        OutlineItem item;
        if (node->title) item.title = FromUtf8(node->title);
        if (node->uri) item.uri = FromUtf8(node->uri);
        const bool located = OutlinePage(c, d, node, pageCount, item.page);
        const bool childrenOk =
            located && ConvertOutline(c, d, node->down, pageCount, item.children);
        out.push_back(std::move(item));
        if (!childrenOk) return false;
    }
    return true;
}

} // namespace

Document::Document() : messages(std::make_shared<MuPdfMessages>()) {
    ctx = NewBaseContext(messages);
    if (!ctx) LogError("Document: fz_new_context failed");
}

Document::~Document() {
    Close();
    ctx.reset(); // dropped now unless a Page still held by a job shares it
}

bool Document::Open(const std::filesystem::path& newPath) {
    Close();
    failure = OpenFailure::Damaged;
    if (!ctx) {
        ctx = NewBaseContext(messages);
        if (!ctx) return false;
    }
    path = newPath;
    // MuPDF is given the path's own bytes; the log shows them as text.
    const std::string shown = PathTextUtf8(newPath);
    messages->SetFileName(PathTextUtf8(newPath.filename()));
    failure = newPath.empty() ? OpenFailure::NotFound : CheckDocumentFile(newPath);
    if (failure != OpenFailure::None) {
        LogError("Cannot open %s: %s", shown.c_str(), ToUtf8(OpenFailureText(failure)).c_str());
        return false;
    }

    fz_context* base = ctx.get();
    fz_document* opened = nullptr;
    bool failed = false;
    bool needsPassword = false;
    fz_var(opened);
    fz_var(failed);
    fz_var(needsPassword);
    fz_try(base) {
        opened = fz_open_document(base, newPath.c_str());
        needsPassword = fz_needs_password(base, opened) != 0;
    }
    fz_catch(base) {
        failed = true;
        LogError("MuPDF failed to open document: %s (%s)", shown.c_str(), fz_caught_message(base));
    }
    if (failed || !opened) {
        if (opened) fz_drop_document(base, opened);
        failure = StartsLikePdf(newPath) ? OpenFailure::Damaged : OpenFailure::NotPdf;
        return false;
    }
    std::shared_ptr<fz_document> shared = ShareDocument(opened, ctx);
    if (needsPassword) {
        LogInfo("Document needs a password: %s", shown.c_str());
        locked = std::move(shared);
        failure = OpenFailure::NeedsPassword;
        return false;
    }
    return Finish(base, std::move(shared));
}

bool Document::Authenticate(const std::u16string& password) {
    if (!locked || !ctx) return false;
    fz_context* base = ctx.get();
    const std::string utf8 = ToUtf8(password);
    int ok = 0;
    fz_var(ok);
    fz_try(base) {
        ok = fz_authenticate_password(base, locked.get(), utf8.c_str());
    }
    fz_catch(base) {
        LogWarn("Checking the password failed: %s", fz_caught_message(base));
        ok = 0;
    }
    if (!ok) {
        LogInfo("Wrong password for %s", PathTextUtf8(path).c_str());
        failure = OpenFailure::NeedsPassword;
        return false;
    }
    return Finish(base, std::move(locked));
}

bool Document::Finish(fz_context* base, std::shared_ptr<fz_document> shared) {
    fz_document* opened = shared.get();
    int count = 0;
    fz_var(count);
    fz_try(base) {
        count = fz_count_pages(base, opened);
    }
    fz_catch(base) {
        LogError("The pages of %s cannot be counted: %s", PathTextUtf8(path).c_str(),
                 fz_caught_message(base));
        count = 0;
    }
    failure = OpenFailure::Damaged;
    if (count < 1) {
        LogError("Document has no pages: %s", PathTextUtf8(path).c_str());
        // Kept open until the next Close, like any opened document, but unusable.
        std::lock_guard<std::mutex> lock(pageMutex);
        doc = std::move(shared);
        return false;
    }

    // Nobody else can reach this document yet, so no DocumentLock here.
    ReadTitle(base, opened);
    const int eager = std::min(count, kPagesMeasuredAtOpen);
    std::vector<PageSize> sizes;
    sizes.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < eager; ++i)
        sizes.push_back(MeasurePage(base, opened, i));
    for (int i = eager; i < count; ++i)
        sizes.push_back(PageSize{i, sizes.back().width, sizes.back().height});
    {
        std::lock_guard<std::mutex> lock(pageMutex);
        doc = std::move(shared);
        pageCount = count;
        pageSizes = std::move(sizes);
        measured.assign(static_cast<std::size_t>(count), 0);
        std::fill(measured.begin(), measured.begin() + eager, 1);
        measuredCount = eager;
        keepFirst = 0;
        keepLast = -1;
    }
    failure = OpenFailure::None;
    sizesVersion.fetch_add(1, std::memory_order_acq_rel);
    LogInfo("Document opened successfully: %s (%d pages)", PathTextUtf8(path).c_str(), count);
    return true;
}

void Document::ReadTitle(fz_context* base, fz_document* opened) {
    char buffer[256];
    std::memset(buffer, 0, sizeof buffer);
    int found = -1;
    fz_var(found);
    fz_try(base) {
        found = fz_lookup_metadata(base, opened, "info:Title", buffer, sizeof buffer);
    }
    fz_catch(base) {
        LogWarn("The title of %s cannot be read: %s", PathTextUtf8(path).c_str(),
                fz_caught_message(base));
        found = -1;
    }
    title.clear();
    if (found >= 1) {
        buffer[sizeof buffer - 1] = '\0';
        title = FromUtf8(std::string_view(buffer, CompleteUtf8Length(buffer, std::strlen(buffer))));
    }
    if (title.empty()) title = FileStem(path);
}

void Document::MeasureBatch(fz_context* c, PdfPageWalk* walk, int from, int to) {
    std::shared_ptr<fz_document> measuredDoc;
    {
        std::lock_guard<std::mutex> lock(pageMutex);
        measuredDoc = doc;
    }
    if (!measuredDoc || from >= to) return;
    std::vector<PageSize> batch;
    batch.reserve(static_cast<std::size_t>(to - from));
    {
        std::lock_guard<std::mutex> docLock(DocumentLock);
        // The walk hands out pages in order; where it has stopped short (a broken tree), the
        // pages are looked up by number.
        while (walk && walk->Count() < from && walk->Next(c)) {
        }
        for (int i = from; i < to; ++i) {
            pdf_obj* object = walk && walk->Count() == i ? walk->Next(c) : nullptr;
            batch.push_back(MeasurePage(c, measuredDoc.get(), i, object));
        }
    }
    {
        std::lock_guard<std::mutex> lock(pageMutex);
        if (doc != measuredDoc) return; // closed meanwhile
        for (const PageSize& size : batch) {
            const std::size_t i = static_cast<std::size_t>(size.index);
            if (i >= measured.size() || measured[i]) continue;
            pageSizes[i] = size;
            measured[i] = 1;
            ++measuredCount;
        }
    }
    sizesVersion.fetch_add(1, std::memory_order_acq_rel);
}

void Document::MeasureRemaining() {
    StopMeasuring();
    if (MeasuredPageCount() < GetPageCount()) BackgroundLoop(std::stop_token{}, {}, false);
}

void Document::StartBackgroundWork(std::function<void()> onProgress) {
    StopMeasuring();
    if (!doc) return;
    measurer = std::jthread([this, onProgress = std::move(onProgress)](std::stop_token stop) {
        BackgroundLoop(stop, onProgress, true);
    });
}

std::optional<std::vector<OutlineItem>> Document::TakeOutline() {
    std::lock_guard<std::mutex> lock(pageMutex);
    std::optional<std::vector<OutlineItem>> taken = std::move(loadedOutline);
    loadedOutline.reset();
    return taken;
}

void Document::BackgroundLoop(std::stop_token stop, std::function<void()> onProgress,
                              bool loadOutline) {
    const ScopedContext own = CloneContext();
    std::shared_ptr<fz_document> measuredDoc;
    int count = 0;
    {
        std::lock_guard<std::mutex> lock(pageMutex);
        measuredDoc = doc;
        count = pageCount;
    }
    if (!own || !measuredDoc) {
        LogError("Document: cannot start its background work (outline, page sizes)");
        return;
    }
    // The outline first, the sizes after it. (The PDF page tree is not loaded for the
    // measuring: in MuPDF 1.21 a pdf_load_page_tree matched by pdf_drop_page_tree still left
    // the document's objects allocated.)
    if (loadOutline && !stop.stop_requested()) {
        std::vector<OutlineItem> outline = LoadOutline();
        {
            std::lock_guard<std::mutex> lock(pageMutex);
            if (doc == measuredDoc) loadedOutline = std::move(outline);
        }
        if (onProgress) onProgress();
    }
    auto lastNotice = std::chrono::steady_clock::now();
    // One walk down a PDF's page tree finds every page's object; looking each up by number
    // would walk the tree again for every page.
    pdf_document* pdf = pdf_document_from_fz_document(own.get(), measuredDoc.get());
    std::optional<PdfPageWalk> walk;
    if (pdf) walk.emplace(pdf);
    for (int from = kPagesMeasuredAtOpen; from < count && !stop.stop_requested();
         from += kMeasureBatch) {
        MeasureBatch(own.get(), walk ? &*walk : nullptr, from,
                     std::min(from + kMeasureBatch, count));
        const auto now = std::chrono::steady_clock::now();
        if (onProgress && now - lastNotice >= kProgressInterval) {
            lastNotice = now;
            onProgress();
        }
    }
    if (walk) {
        std::lock_guard<std::mutex> docLock(DocumentLock);
        walk->Release(own.get());
    }
    if (onProgress && !stop.stop_requested()) onProgress();
}

void Document::StopMeasuring() {
    if (!measurer.joinable()) return;
    measurer.request_stop();
    measurer.join();
    measurer = std::jthread();
}

int Document::MeasuredPageCount() {
    std::lock_guard<std::mutex> lock(pageMutex);
    return measuredCount;
}

std::vector<PageSize> Document::GetPageSizes() const {
    std::lock_guard<std::mutex> lock(pageMutex);
    return pageSizes;
}

void Document::Close() {
    StopMeasuring();
    if (messages) messages->Flush();
    std::unordered_map<int, CachedPage> oldPages;
    std::shared_ptr<fz_document> oldDoc;
    {
        std::lock_guard<std::mutex> lock(pageMutex);
        oldPages.swap(pageCache);
        pageSizes.clear();
        measured.clear();
        measuredCount = 0;
        loadedOutline.reset();
        pageCount = 0;
        title.clear();
        path.clear();
        {
            std::lock_guard<std::mutex> cacheLock(cacheMutex);
            textCache.clear();
            textCacheBytes = 0;
        }
        oldDoc = std::move(doc);
    }
    locked.reset();
    sizesVersion.fetch_add(1, std::memory_order_acq_rel);
    // Released outside pageMutex: a Page's destructor takes DocumentLock.
    oldPages.clear();
    oldDoc.reset();
}

std::shared_ptr<Page> Document::GetPage(int index) {
    std::vector<std::shared_ptr<Page>> dropped; // released after the lock, see Close
    std::shared_ptr<Page> page;
    bool needsMeasuring = false;
    {
        std::lock_guard<std::mutex> lock(pageMutex);
        if (index < 0 || index >= pageCount || !doc) return {};
        auto found = pageCache.find(index);
        if (found != pageCache.end()) {
            found->second.lastUse = ++pageUseClock;
            return found->second.page;
        }
        needsMeasuring = !measured[static_cast<std::size_t>(index)];
    }
    // A page rendered before the background measuring reached it is measured now: its Page
    // must carry its real size.
    if (needsMeasuring) {
        if (const ScopedContext own = CloneContext())
            MeasureBatch(own.get(), nullptr, index, index + 1);
    }
    {
        std::lock_guard<std::mutex> lock(pageMutex);
        if (index >= pageCount || !doc) return {};
        auto found = pageCache.find(index);
        if (found != pageCache.end()) {
            found->second.lastUse = ++pageUseClock;
            return found->second.page;
        }
        const PageSize& size = pageSizes[static_cast<std::size_t>(index)];
        page = std::make_shared<Page>(ctx, doc, index, size.width, size.height);
        pageCache[index] = CachedPage{page, ++pageUseClock};
        TrimPageCache(dropped);
    }
    return page;
}

void Document::TrimPageCache(std::vector<std::shared_ptr<Page>>& dropped) {
    std::size_t bytes = 0;
    std::vector<std::pair<std::uint64_t, int>> candidates; // (last use, page)
    for (const auto& [index, entry] : pageCache) {
        if (index >= keepFirst && index <= keepLast) continue;
        bytes += entry.page->MemoryBytes();
        // A page a job still holds would only be made twice if dropped now.
        if (entry.page.use_count() == 1) candidates.emplace_back(entry.lastUse, index);
    }
    if (bytes <= pageCacheBudget) return;
    std::sort(candidates.begin(), candidates.end());
    for (const auto& [lastUse, index] : candidates) {
        if (bytes <= pageCacheBudget) break;
        auto it = pageCache.find(index);
        bytes -= it->second.page->MemoryBytes();
        dropped.push_back(std::move(it->second.page));
        pageCache.erase(it);
    }
}

void Document::KeepPages(int first, int last) {
    std::vector<std::shared_ptr<Page>> dropped; // destroyed after the lock is released
    std::lock_guard<std::mutex> lock(pageMutex);
    keepFirst = first;
    keepLast = last;
    TrimPageCache(dropped);
}

void Document::SetPageCacheBudget(std::size_t bytes) {
    std::vector<std::shared_ptr<Page>> dropped; // destroyed after the lock is released
    std::lock_guard<std::mutex> lock(pageMutex);
    pageCacheBudget = bytes;
    TrimPageCache(dropped);
}

std::size_t Document::CachedPageCount() {
    std::lock_guard<std::mutex> lock(pageMutex);
    return pageCache.size();
}

std::size_t Document::CachedPageBytes() {
    std::lock_guard<std::mutex> lock(pageMutex);
    std::size_t bytes = 0;
    for (const auto& [index, entry] : pageCache)
        bytes += entry.page->MemoryBytes();
    return bytes;
}

ScopedContext Document::CloneContext() const {
    return ScopedContext(ctx.get());
}

std::vector<OutlineItem> Document::LoadOutline() {
    std::vector<OutlineItem> items;
    std::shared_ptr<fz_document> loadedDoc;
    int count = 0;
    {
        std::lock_guard<std::mutex> lock(pageMutex);
        loadedDoc = doc;
        count = pageCount;
    }
    if (!ctx || !loadedDoc) return items;
    // A context of the calling thread's own: the outline may be loaded on any thread.
    const ScopedContext own = CloneContext();
    if (!own) return items;
    fz_context* base = own.get();
    fz_document* d = loadedDoc.get();

    std::lock_guard<std::mutex> docLock(DocumentLock);
    fz_outline* outline = nullptr;
    bool loaded = false;
    fz_var(outline);
    fz_var(loaded);
    fz_try(base) {
        outline = fz_load_outline(base, d);
        loaded = true;
    }
    fz_catch(base) {
        LogWarn("The outline cannot be loaded: %s", fz_caught_message(base));
        loaded = false;
    }
    // Converted outside the try block: the walk builds C++ objects, and every MuPDF call in it
    // has a try block of its own.
    const bool converted = loaded && ConvertOutline(base, d, outline, count, items);
    if (outline) fz_drop_outline(base, outline);
    if (!converted) LogWarn("Failed to load PDF outline");
    return items;
}

std::vector<TextChar> Document::GetPageText(int page) {
    {
        std::lock_guard<std::mutex> lock(cacheMutex);
        auto found = textCache.find(page);
        if (found != textCache.end() && found->second.text) {
            found->second.lastUse = ++textUseClock;
            return *found->second.text;
        }
    }
    std::shared_ptr<Page> target = GetPage(page);
    if (!target || !ctx) return {};
    const ScopedContext own = CloneContext();
    if (!own) return {};
    std::vector<TextChar> text = target->ExtractText(own.get());
    text.shrink_to_fit(); // kept as long as it is in the cache: no spare capacity
    std::lock_guard<std::mutex> lock(cacheMutex);
    UseText(page).text = text;
    TrimTextCache(page);
    return text;
}

bool Document::HasTextAndLinks(int page) {
    std::lock_guard<std::mutex> lock(cacheMutex);
    const auto found = textCache.find(page);
    return found != textCache.end() && found->second.text && found->second.links;
}

std::vector<PageLink> Document::GetPageLinks(int page) {
    {
        std::lock_guard<std::mutex> lock(cacheMutex);
        auto found = textCache.find(page);
        if (found != textCache.end() && found->second.links) {
            found->second.lastUse = ++textUseClock;
            return *found->second.links;
        }
    }
    std::shared_ptr<Page> target = GetPage(page);
    if (!target || !ctx) return {};
    const ScopedContext own = CloneContext();
    if (!own) return {};
    std::vector<PageLink> links = target->ExtractLinks(own.get());
    std::lock_guard<std::mutex> lock(cacheMutex);
    UseText(page).links = links;
    TrimTextCache(page);
    return links;
}

Document::CachedText& Document::UseText(int page) {
    CachedText& entry = textCache[page];
    entry.lastUse = ++textUseClock;
    return entry;
}

void Document::TrimTextCache(int page) {
    // An entry costs its map node besides what it holds, so that pages without text (kept so
    // that a failed extraction is not tried again) count too.
    constexpr std::size_t kEntryBytes = 64;
    CachedText& entry = textCache[page];
    std::size_t bytes = kEntryBytes;
    if (entry.text) bytes += entry.text->capacity() * sizeof(TextChar);
    if (entry.links)
        for (const PageLink& link : *entry.links)
            bytes += sizeof(PageLink) + link.uri.capacity() * sizeof(char16_t);
    textCacheBytes = textCacheBytes - entry.bytes + bytes;
    entry.bytes = bytes;
    if (textCacheBytes <= textCacheBudget) return;
    std::vector<std::pair<std::uint64_t, int>> candidates; // (last use, page)
    for (const auto& [index, cached] : textCache)
        if (index != page) candidates.emplace_back(cached.lastUse, index);
    std::sort(candidates.begin(), candidates.end());
    for (const auto& [lastUse, index] : candidates) {
        if (textCacheBytes <= textCacheBudget) break;
        const auto it = textCache.find(index);
        textCacheBytes -= it->second.bytes;
        textCache.erase(it);
    }
}

void Document::SetTextCacheBudget(std::size_t bytes) {
    std::lock_guard<std::mutex> lock(cacheMutex);
    textCacheBudget = bytes;
    // The page used last stays, as after any other use.
    int newest = -1;
    std::uint64_t newestUse = 0;
    for (const auto& [index, cached] : textCache)
        if (cached.lastUse >= newestUse) {
            newest = index;
            newestUse = cached.lastUse;
        }
    if (newest >= 0) TrimTextCache(newest);
}

std::size_t Document::CachedTextPageCount() {
    std::lock_guard<std::mutex> lock(cacheMutex);
    return textCache.size();
}

std::size_t Document::CachedTextBytes() {
    std::lock_guard<std::mutex> lock(cacheMutex);
    return textCacheBytes;
}

bool Document::SearchPages(const std::u16string& query, const SearchOptions& options,
                           const SearchCancelled& cancelled, const SearchPageDone& onPage) {
    const SearchMatcher matcher(query, options);
    if (matcher.Blank() || !ctx) return true;
    std::shared_ptr<fz_document> searched;
    int count = 0;
    {
        std::lock_guard<std::mutex> lock(pageMutex);
        searched = doc;
        count = pageCount;
    }
    if (!searched) return true;
    const ScopedContext own = CloneContext();
    if (!own) {
        LogError("Search: no MuPDF context for the search thread");
        return true;
    }
    bool complete = true;
    int unreadable = 0;
    for (int page = 0; page < count; ++page) {
        if (cancelled && cancelled()) {
            complete = false;
            break;
        }
        bool failed = false;
        const std::vector<TextChar> text = Page::ReadText(own.get(), searched.get(), page, &failed);
        if (failed) ++unreadable;
        std::vector<SearchResult> hits = matcher.FindAll(page, text);
        if (onPage) onPage(page, count, std::move(hits));
    }
    if (unreadable > 0)
        LogWarn("Search: the text of %d of %d pages could not be read", unreadable, count);
    return complete;
}

std::vector<SearchResult> Document::Search(const std::u16string& query,
                                           const SearchCancelled& cancelled,
                                           const SearchOptions& options) {
    std::vector<SearchResult> results;
    SearchPages(query, options, cancelled, [&results](int, int, std::vector<SearchResult> hits) {
        for (SearchResult& hit : hits)
            results.push_back(std::move(hit));
    });
    return results;
}

} // namespace Quillmere
