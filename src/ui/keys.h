// Key names of the language and the translation between Qt keys and the virtual key codes
// that scripts see (the classic PC numbering: letters 65-90, F1 = 112, ...).
#pragma once

#include "core/text.h"
#include "platform/send_keys.h"

#include <QString>
#include <Qt>

namespace tavomi {

// Shift state bits as scripts see them.
inline constexpr int kShiftBit = 1;
inline constexpr int kControlBit = 2;
inline constexpr int kAltBit = 4;

// Name of a key code with the shift state written as prefixes in front
// (「コントロール＋オルト＋シフト＋A」 for all three; a modifier key adds no prefix for itself).
Text keyName(int code, int shift);

// Name of a code in the short table, also used for typed characters: a few named keys, else
// the character with that code; codes outside 0..0xFFFF give an empty text.
Text shortKeyName(int code);

// Reads a key name as scripts write it for the pressed key. The prefixes are read in the order
// control, shift, alt. `shift` is always stored; `code` is left unchanged when the rest of the
// name is not recognised.
void parseKeyName(TextView name, int& code, int& shift);

// Virtual key code of a Qt key; 0 when the key has none. Characters shared by several keys
// follow the US layout, except where the shift state shows a Japanese keyboard (an unshifted
// '@' or '^', a shifted '=' or apostrophe).
int virtualKeyFromQt(int qtKey, Qt::KeyboardModifiers mods);

// Qt key for a virtual key code, used to send keys; 0 when none.
int qtKeyFromVirtual(int vk);

// The virtual key code キー状態 asks about for a key text: a one-character text (or CR LF),
// full-width forms narrowed first, is the key that types the character on a US keyboard
// (a letter in either case its letter key, "." the period key, "!" the 1 key); a longer text
// is the code as a number. 0 when no key answers.
int keyStateCode(TextView key);

// Shift state bits of the modifier words of キー状態 ("コントロール＋シフト"; "オルト"); other
// words add nothing.
int keyStateModifiers(TextView words);

// Shift state bits (1 shift, 2 control, 4 alt) of Qt modifiers.
int shiftStateFromQt(Qt::KeyboardModifiers mods);

// The Qt key event a sent key gives, as a US keyboard would produce it: a character that needs
// Shift there (A, !, ?) is sent with Shift held, a letter with Control held types its control
// character. `key` 0 and empty `text`: there is no such key.
struct QtKeyPress {
    int key = 0;
    Qt::KeyboardModifiers mods;
    QString text;
};
QtKeyPress qtKeyPressFor(const KeyStroke& stroke);

} // namespace tavomi
