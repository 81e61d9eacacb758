// Export labels of note colours (see NoteColors.h). Pure; any thread.
#include "notes/NoteColors.h"

#include <cmath>

namespace Quillmere {

namespace {
bool NearOne(float component) {
    return std::fabs(component - 1.0f) < 0.1f;
}
} // namespace

std::u16string ColorLabel(const Color& color) {
    if (NearOne(color.r) && NearOne(color.g) && NearOne(color.b)) return u"Note";
    if (NearOne(color.r)) return u"Yellow";
    if (NearOne(color.b)) return u"Blue";
    if (NearOne(color.g)) return u"Green";
    return u"Note";
}

} // namespace Quillmere
