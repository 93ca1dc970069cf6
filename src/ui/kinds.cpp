/*
 * Tables of object kinds, with lookup by the start of a text: creation texts are matched against
 * kCreationOrder, later names against kLookupOrder, and window kinds against kWindowKinds with
 * their type numbers. Each match is a plain prefix test taken in table order, so the first entry
 * whose word begins the text wins. The order of each table decides between words that share a
 * start.
 */
#include "ui/kinds.h"

#include <array>

namespace tavomi::ui {

namespace {

// kindInfo and kindOfCreationText both walk this table front to back.
constexpr KindInfo kCreationOrder[] = {
    {Kind::Button, u"ボタン", u"ボタン", true},
    {Kind::TextBox, u"テキスト", u"テキスト", true},
    {Kind::MultiText, u"文章テキスト", u"文章テキスト", true},
    {Kind::Picture, u"ピクチャー", u"ピクチャー", true},
    {Kind::Image, u"イメージ", u"イメージ", true},
    {Kind::Label, u"ラベル", u"ラベル", true},
    {Kind::DropList, u"選択リスト", u"選択リスト", true},
    {Kind::ComboList, u"入力選択リスト", u"入力選択リスト", true},
    {Kind::VScroll, u"縦スクロールバー", u"縦スクロールバー", true},
    {Kind::HScroll, u"横スクロールバー", u"横スクロールバー", true},
    {Kind::Check, u"チェック", u"チェック", true},
    {Kind::Option, u"オプション", u"オプション", true},
    {Kind::ListView, u"リストビュー", u"リストビュー", false},
    {Kind::List, u"リスト", u"リスト", true},
    {Kind::Frame, u"フレーム", u"フレーム", true},
    {Kind::Shape, u"形", u"シェイプ", true},
    {Kind::Line, u"ライン", u"ライン", true},
    {Kind::FolderList, u"フォルダリスト", u"フォルダリスト", true},
    {Kind::DriveList, u"ドライブリスト", u"ドライブリスト", true},
    {Kind::Toolbar, u"ツールバー", u"ツールバー", false},
    {Kind::Progress, u"プログレスバー", u"プログレスバー", false},
    {Kind::TreeView, u"ツリービュー", u"ツリービュー", false},
    {Kind::StatusBar, u"ステータスバー", u"ステータスバー", false},
    {Kind::Tab, u"タブ", u"タブ", false},
    {Kind::Slider, u"スライダ", u"スライダ", false},
    {Kind::RichText, u"拡張テキスト", u"拡張テキスト", false},
    {Kind::Browser, u"ブラウザ", u"ブラウザ", false},
    {Kind::Grid, u"表", u"表", false},
    {Kind::Turtle, u"カメ", u"カメ", false},
    {Kind::Timer, u"タイマー", u"タイマー", true},
};

// kindInfo returns this for any kind not in kCreationOrder, that is Kind::Window and Kind::Count.
constexpr KindInfo kWindowInfo = {Kind::Window, u"ウィンドウ", u"ウィンドウ", true};

// Lookup order of names: as creation, but the shape answers to シェイプ; turtles and timers are
// recognised before (by their own rules).
constexpr Kind kLookupOrder[] = {
    Kind::Button,   Kind::TextBox,  Kind::MultiText,  Kind::Picture,   Kind::Image,
    Kind::Label,    Kind::DropList, Kind::ComboList,  Kind::VScroll,   Kind::HScroll,
    Kind::Check,    Kind::Option,   Kind::ListView,   Kind::List,      Kind::Frame,
    Kind::Shape,    Kind::Line,     Kind::FolderList, Kind::DriveList, Kind::Toolbar,
    Kind::Progress, Kind::TreeView, Kind::StatusBar,  Kind::Tab,       Kind::Slider,
    Kind::RichText, Kind::Browser,  Kind::Grid,
};

struct WindowKind {
    const char16_t* word;
    int type;
};
// Longer words first where one begins another (固定ウィンドウ is not ウィンドウ).
constexpr WindowKind kWindowKinds[] = {
    {u"固定ツールウィンドウ", 4}, {u"ツールウィンドウ", 3}, {u"固定ウィンドウ", 1},
    {u"縁無しウィンドウ", 2},     {u"フルスクリーン", 5},   {u"ウィンドウ", 0},
};

} // namespace

const KindInfo* creationKinds(size_t& count) {
    count = std::size(kCreationOrder);
    return kCreationOrder;
}

const KindInfo& kindInfo(Kind k) {
    for (const auto& info : kCreationOrder)
        if (info.kind == k) return info;
    return kWindowInfo;
}

const KindInfo* kindOfCreationText(TextView text) {
    // 文章テキスト begins with neither テキスト nor ボタン, but 入力選択リスト and 選択リスト, and
    // リストビュー and リスト share starts: the fixed order settles them.
    for (const auto& info : kCreationOrder)
        if (startsWith(text, info.word)) return &info;
    return nullptr;
}

// Each kind's entry is found by a linear search through kindInfo. wordLength receives the matched
// word's length in UTF-16 units, so for シェイプ3 it is 4 and the caller reads the number from what
// follows.
const KindInfo* kindOfLookupName(TextView name, size_t& wordLength) {
    for (Kind k : kLookupOrder) {
        const KindInfo& info = kindInfo(k);
        // The shape is named by the word it reports, not by its creation word.
        TextView word = k == Kind::Shape ? info.reported : info.word;
        if (startsWith(name, word)) {
            wordLength = word.size();
            return &info;
        }
    }
    return nullptr;
}

// The length and the kind word are scratch outputs; only whether one of the three tests matched is
// returned. タイマー is tested on its own because kLookupOrder leaves timers out.
bool beginsWithKindWord(TextView text) {
    size_t wordLength = 0;
    Text kindWord;
    return kindOfLookupName(text, wordLength) || windowTypeOf(text, kindWord) >= 0 ||
           startsWith(text, u"タイマー");
}

// Takes the first prefix match: 固定ウィンドウ2 gives kindWord 固定ウィンドウ and 1, where ウィンドウ listed first
// would have given 0. kindWord is left unchanged when -1 is returned.
int windowTypeOf(TextView text, Text& kindWord) {
    for (const auto& w : kWindowKinds)
        if (startsWith(text, w.word)) {
            kindWord = w.word;
            return w.type;
        }
    return -1;
}

// Blanks are trimmed first. アクティブ also covers アクティブウィンドウ, the two special names normalisedLookup
// answers.
bool mightNameObject(TextView text) {
    const Text t = trimBlanks(text);
    return beginsWithKindWord(t) || startsWith(t, u"アクティブ");
}

} // namespace tavomi::ui
