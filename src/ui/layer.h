// The window layer's operations shared by its files: object creation and naming, reference
// resolution, events and properties.
#pragma once

#include "ui/state.h"

namespace tavomi::ui {

class KEXWindow;

// The layer's state for this interpreter; the first call starts Qt and loads the main window.
UiState& uiState(Interp& in);
// The state when the program has used windows already; nullptr otherwise (nothing is started).
UiState* existingUiState(Interp& in);

Text nameKey(TextView name); // the folded key every name map uses
KEXWindow* windowWidget(const UiObject& window);
QWidget* parentWidgetOf(UiState& st, ObjectId container);
void setCurrentObject(Interp& in, UiObject& o);

// ---- Creation, naming, deletion
// Creates what a 作/使/表示 text names (a window or a control of the current window).
UiObject* createFromText(Interp& in, UiState& st, TextView text, const Text& alias, bool visible);
UiObject* createWindow(Interp& in, UiState& st, const Text& kindWord, int type, TextView rest,
                       const Text& alias, bool visible);
void registerName(UiState& st, WindowData& w, UiObject& o, const Text& name);
Text objectName(UiState& st, const UiObject& o);
void deleteObject(Interp& in, UiState& st, UiObject& o);
void showWindow(Interp& in, UiState& st, UiObject& w, bool modal, bool topmost);
// The close query of a window; true when it may close.
bool closeQuery(Interp& in, UiState& st, UiObject& w);
// Releases objects whose widgets were deleted (after a close or 消 inside events).
void releaseWindow(UiState& st, UiObject& w);

// ---- Reference resolution
// `position`: nullptr when the text names an object and nothing else; otherwise it receives
// the 1-based position of the 「の」 that ended the object part, 0 when none.
UiObject* resolveReference(Interp& in, UiState& st, TextView text, bool silent, size_t* position);
UiObject* normalisedLookup(Interp& in, UiState& st, UiObject& window, TextView text, bool split);
// Object and property name of a property path; false when no object answers.
bool splitPropertyPath(Interp& in, UiState& st, TextView text, UiObject*& object, Text& objectText,
                       Text& property);
// The 16-bit number a kind word is followed by; false when the rest is not one.
bool nameNumber(Interp& in, TextView rest, int& number);

// ---- Events
void attachEvents(Interp& in, UiState& st, UiObject& o);
bool runObjectEvent(Interp& in, UiState& st, ObjectId id, TextView phrase);
bool runWindowEvent(Interp& in, UiState& st, ObjectId window, TextView phrase,
                    const Text* entryResult = nullptr);
bool windowVisibleFor(UiState& st, const UiObject& o);

// ---- The notification-area icon (nothing happens where the desktop has none)
// Puts the icon of the window `reference` names (the current window when empty) into the
// notification area.
void addTrayIcon(Interp& in, UiState& st, const Text& reference);
void removeTrayIcon(Interp& in, UiState& st);
// A balloon on the icon; `style` is a message-box style (its icon bits choose the balloon's).
void trayBalloon(Interp& in, UiState& st, const Text& text, const Text& title, int style);
bool isTrayName(TextView text);

// ---- Properties
bool readObjectProperty(Interp& in, UiState& st, const Text& text, const Text& args, Text& value);
bool isObjectPropertyPath(Interp& in, UiState& st, const Text& text);
void writeObjectProperty(Interp& in, UiState& st, const Text& text, const Text& source);
void applyAnchor(UiState& st, WindowData& w, ObjectId id);
// The text of a single- or multi-line text box (line breaks CR LF); false for other objects.
bool textBoxText(const UiObject& o, Text& text);
void applyAllAnchors(UiState& st, UiObject& window);

} // namespace tavomi::ui
