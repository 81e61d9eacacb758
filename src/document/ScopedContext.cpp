// ScopedContext: clone on construction, drop on destruction (see ScopedContext.h).
#include "document/ScopedContext.h"

#include <mupdf/fitz.h>

#include <utility>

namespace Quillmere {

ScopedContext::ScopedContext(fz_context* base) : ctx(base ? fz_clone_context(base) : nullptr) {}

ScopedContext::~ScopedContext() {
    if (ctx) fz_drop_context(ctx);
}

// Nulling the source leaves its destructor nothing to drop.
ScopedContext::ScopedContext(ScopedContext&& other) noexcept
    : ctx(std::exchange(other.ctx, nullptr)) {}

ScopedContext& ScopedContext::operator=(ScopedContext&& other) noexcept {
    // On self-assignment the exchange would hand back the pointer just dropped, leaving it
    // dangling.
    if (this != &other) {
        // Overwriting ctx without this drop would leak the clone already held.
        if (ctx) fz_drop_context(ctx);
        ctx = std::exchange(other.ctx, nullptr);
    }
    return *this;
}

} // namespace Quillmere
