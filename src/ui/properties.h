// Property handlers: one per object kind, each offered the request after (or instead of) the
// table every control shares. Later kinds add their handler to the dispatch table.
#pragma once

#include "ui/state.h"

#include <QColor>

#include <span>
#include <vector>

namespace tavomi::ui {

// A colour of the language as the toolkit shows it; system colours take their palette role.
QColor qtColour(uint32_t colour);

// Value forms every property table reads and writes.
inline Text num(double v) {
    return formatNumber(v);
}
inline Text flag(bool b) {
    return b ? u"1" : u"0";
}
// A number as a whole 32-bit value, rounded as the language rounds; 0 when out of range.
inline int toInt(double v) {
    int n = 0;
    return toInt32Banker(v, n) ? n : 0;
}
// Element i of a comma list as a whole number; `fallback` when missing or blank.
inline int elementInt(const std::vector<Text>& e, size_t i, int fallback) {
    if (i >= e.size() || trimBlanks(e[i]).empty()) return fallback;
    return toInt(numericValue(e[i]));
}

struct PropRequest {
    Text name;   // trimmed property name
    Text source; // the program text after the assignment, unevaluated
    Text value;  // the value in its written form (raw list or evaluated text)
    double number = 0;
};

struct PropReply {
    Text result;
    bool refused = false; // the direction asked for is not offered
};

enum Direction { kWrite = 0, kRead = -1 };

struct PropContext {
    Interp& in;
    UiState& st;
};

// True when the handler knows the name (it may still refuse the direction).
using PropertyHandler = bool (*)(PropContext&, Direction, UiObject&, PropRequest&, PropReply&);

bool commonProperty(PropContext& c, Direction d, UiObject& o, PropRequest& rq, PropReply& rp);
bool timerProperty(PropContext& c, Direction d, UiObject& o, PropRequest& rq, PropReply& rp);
bool textBoxProperty(PropContext& c, Direction d, UiObject& o, PropRequest& rq, PropReply& rp);
bool listProperty(PropContext& c, Direction d, UiObject& o, PropRequest& rq, PropReply& rp);
bool scrollBarProperty(PropContext& c, Direction d, UiObject& o, PropRequest& rq, PropReply& rp);
bool buttonProperty(PropContext& c, Direction d, UiObject& o, PropRequest& rq, PropReply& rp);
bool checkProperty(PropContext& c, Direction d, UiObject& o, PropRequest& rq, PropReply& rp);
// フォルダリスト and ドライブリスト.
bool folderListProperty(PropContext& c, Direction d, UiObject& o, PropRequest& rq, PropReply& rp);
bool optionProperty(PropContext& c, Direction d, UiObject& o, PropRequest& rq, PropReply& rp);
// Windows answer their own names first and pass the rest to the common table.
bool windowProperty(PropContext& c, Direction d, UiObject& o, PropRequest& rq, PropReply& rp);

// Labels, picture boxes, images and shapes.
bool labelProperty(PropContext& c, Direction d, UiObject& o, PropRequest& rq, PropReply& rp);
bool pictureProperty(PropContext& c, Direction d, UiObject& o, PropRequest& rq, PropReply& rp);
bool imageProperty(PropContext& c, Direction d, UiObject& o, PropRequest& rq, PropReply& rp);
bool shapeProperty(PropContext& c, Direction d, UiObject& o, PropRequest& rq, PropReply& rp);
// A picture box with 自動調整 takes the size of its picture; a label's size follows its text
// unless 自動調整 was switched off.
void fitPicture(UiObject& o);
bool labelAutoSize(const QWidget* w);
// The drawing settings windows and picture boxes keep for the drawing commands (再描画,
// 描画モード, 描画スタイル, 塗りつぶしスタイル, 座標); false for other names.
bool drawingSettingsProperty(Direction d, std::unordered_map<Text, Text>& bag, PropRequest& rq,
                             PropReply& rp);

// The Qt flags of a window kind (0 ウィンドウ … 5 フルスクリーン).
Qt::WindowFlags windowTypeFlags(int type, bool onTop);
// The state a window opens in (初期状態), applied when it is shown.
void applyInitialState(UiObject& window);

// A value of a property with a name table: a name written as it stands, else the value as a
// name, else its number (an empty value may use the written source as the name).
int namedValue(const PropRequest& rq, std::span<const TextView> names, bool emptyUsesSource);
// The name of a value; past the table's end, the value in decimal.
Text nameOfValue(int value, std::span<const TextView> names);
// ＩＭＥの状態 and 制御操作無効, which text boxes and lists share; false for other names.
bool sharedInputProperty(Direction d, QWidget* w, PropRequest& rq, PropReply& rp);

// Inserts items into a list or drop-down list at `at` (clamped), or where they belong when the
// list is sorted. Nothing is selected by it.
void insertListItems(QWidget* w, const std::vector<Text>& items, int at);

// The elements of a list value: evaluated one by one when the written source is a list itself.
std::vector<Text> listElements(Interp& in, const PropRequest& rq);

} // namespace tavomi::ui
