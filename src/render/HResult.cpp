// The one place that formats failed result codes for the log (UI thread, any module).
#include "render/HResult.h"

#include "base/Logger.h"

namespace Quillmere {

void LogHrFailed(HResult hr, const char* file, int line) {
    LogError("HR failed: 0x%08X at %s:%d", static_cast<unsigned>(hr), file, line);
}

} // namespace Quillmere
