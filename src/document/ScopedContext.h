// ScopedContext: a MuPDF context cloned from a base context for the calling thread, dropped
// when the guard goes. Every path that clones a context (workers, the document's own thread,
// the last release of a page or document) holds it in one of these, so none can leak it or
// drop it twice. Used on the thread that made it; movable, not copyable.
#pragma once

struct fz_context;

namespace Quillmere {

class ScopedContext {
  public:
    ScopedContext() = default;
    // Clones `base` (null base or a failed clone: holds nothing).
    explicit ScopedContext(fz_context* base);
    ~ScopedContext();
    ScopedContext(ScopedContext&& other) noexcept;
    ScopedContext& operator=(ScopedContext&& other) noexcept;
    ScopedContext(const ScopedContext&) = delete;
    ScopedContext& operator=(const ScopedContext&) = delete;

    // The cloned context, or null; owned by the guard.
    fz_context* get() const { return ctx; }
    explicit operator bool() const { return ctx != nullptr; }

  private:
    fz_context* ctx = nullptr;
};

} // namespace Quillmere
