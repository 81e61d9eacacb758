// KeyTranslation: the one table from Qt's keys and modifiers to the program's key codes and
// modifier flags (ui/KeyCodes.h). Platform layer; UI thread.
#pragma once

#include "ui/KeyCodes.h"

#include <QtCore/qnamespace.h>

namespace Quillmere {

KeyModifiers TranslateModifiers(Qt::KeyboardModifiers m);
// The program's code for Qt's `key`: letters and digits as their upper-case ASCII values, the
// keypad's + and - apart from the main keyboard's (Qt tells them by KeypadModifier), = as the
// key that also types +, ? wherever the layout puts it; kKeyNone for keys the program ignores.
int TranslateKey(int key, Qt::KeyboardModifiers m);

} // namespace Quillmere
