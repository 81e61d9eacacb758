// KeyCodes: the program's one vocabulary of key codes and modifier flags, spoken by the key map,
// the window and every panel that takes keys. The platform host translates its native keys into
// these in one table (TranslateKey); everything above it sees only these values. The codes keep
// the values of the first design's virtual keys. Plain constants, any thread.
#pragma once

#include <cstdint>

namespace Quillmere {

// Key codes. Letters and digits are their upper-case ASCII values ('A' = 0x41, '0' = 0x30), so
// a key map can write them as character literals.
enum KeyCode : int {
    kKeyAny = -1, // in the key map: a row that takes every key
    kKeyNone = 0,
    kKeyBackspace = 0x08,
    kKeyTab = 0x09,
    kKeyReturn = 0x0D,
    kKeyEscape = 0x1B,
    kKeySpace = 0x20,
    kKeyPageUp = 0x21,
    kKeyPageDown = 0x22,
    kKeyEnd = 0x23,
    kKeyHome = 0x24,
    kKeyLeft = 0x25,
    kKeyUp = 0x26,
    kKeyRight = 0x27,
    kKeyDown = 0x28,
    kKeyDelete = 0x2E,
    kKey0 = 0x30, // '0' .. '9' follow
    kKeyA = 0x41, // 'A' .. 'Z' follow
    kKeyNumpadAdd = 0x6B,
    kKeyNumpadSubtract = 0x6D,
    kKeyF1 = 0x70, // F1 .. F12 follow
    kKeyF3 = 0x72,
    kKeyF11 = 0x7A,
    kKeyF12 = 0x7B,
    kKeyPlus = 0xBB,     // the main keyboard's + / = key
    kKeyMinus = 0xBD,    // the main keyboard's - key
    kKeyQuestion = 0xBF, // the key that types ?, whatever the layout puts under it
    kKeyGrave = 0xC0,    // the ` key left of 1: held, it shows the pages in their original colours
};

// Modifier flags held while a key or wheel event arrives.
enum KeyModifier : std::uint32_t {
    kModNone = 0,
    kModShift = 1u << 0,
    kModCtrl = 1u << 1,
    kModAlt = 1u << 2,
};

using KeyModifiers = std::uint32_t;

} // namespace Quillmere
