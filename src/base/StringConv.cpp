// UTF-16 <-> UTF-8 conversion, hand-written so the core needs no locale or Qt.
#include "base/StringConv.h"

namespace Quillmere {

std::string ToUtf8(std::u16string_view text) {
    std::string out;
    // A lower bound, exact for ASCII; other units take two or three bytes each, so the string may
    // still grow.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        // The bound is tested before the next unit is read, so a high half at the very end falls
        // to the lone-surrogate branch. Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
        // 0x1F600.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            // Steps over the low half, which would otherwise come round again as a lone surrogate
            // and add a U+FFFD.
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            // The lead byte takes the bits above the low six: U+00E9 gives 0xC0 | 3 and 0x80 |
            // 0x29, that is C3 A9.
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

std::u16string FromUtf8(std::string_view text) {
    std::u16string out;
    // Always enough: no sequence yields more UTF-16 units than it has bytes.
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b0 = static_cast<unsigned char>(text[i]);
        char32_t cp = 0xFFFD;
        // Stays 1 for a bad sequence, so decoding resumes at the very next byte and no valid
        // character is swallowed: E2 82 41 gives U+FFFD, U+FFFD, "A".
        std::size_t len = 1;
        if (b0 < 0x80) {
            cp = b0;
        } else {
            int extra = 0;
            // Smallest value that needs this length; it exposes overlong forms such as C0 80,
            // which decodes to 0.
            char32_t min = 0;
            if ((b0 & 0xE0) == 0xC0) {
                extra = 1;
                cp = b0 & 0x1F;
                min = 0x80;
            } else if ((b0 & 0xF0) == 0xE0) {
                extra = 2;
                cp = b0 & 0x0F;
                min = 0x800;
            } else if ((b0 & 0xF8) == 0xF0) {
                extra = 3;
                cp = b0 & 0x07;
                min = 0x10000;
            }
            // A stray continuation byte or F8 to FF matches no lead pattern, leaving `extra` at 0.
            bool ok = extra > 0;
            for (int k = 1; ok && k <= extra; ++k) {
                if (i + k >= text.size()) {
                    ok = false;
                    break;
                }
                const auto b = static_cast<unsigned char>(text[i + k]);
                if ((b & 0xC0) != 0x80) {
                    ok = false;
                    break;
                }
                cp = (cp << 6) | (b & 0x3F);
            }
            // Well-formed bits can still be no character: F4 90 80 80 decodes to 0x110000, and ED
            // A0 80 to the surrogate D800.
            if (ok && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
            if (ok)
                len = 1 + extra;
            else
                cp = 0xFFFD;
        }
        // The reverse of the joining in ToUtf8: 0x1F600 leaves 0xF600, which splits into D800 +
        // 0x3D and DC00 + 0x200.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += len;
    }
    return out;
}

} // namespace Quillmere
