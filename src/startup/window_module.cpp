/*
 * Loads the shared window module at the first need and lets the executable run without it until
 * then. Constant tables give the window family's spellings; compile-time forwarders, one per row
 * and identified by its index, are what bindWindowForwarders puts in the vocabulary. A forwarder
 * finds the interpreter's LazyWindowLayer and calls attach, which opens the module through
 * WindowModule::api; it then calls the module handler stored at the same index. LazyGuiDialogs and
 * LazyWindowLayer likewise open the module only on the first call that needs it, and until then
 * they answer as a windowless layer would.
 */
#include "startup/window_module.h"

#include "library/fileops.h"
#include "ui/kinds.h"

#include <array>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <unistd.h>
#include <utility>

namespace tavomi {

namespace {

// ---- The window family's spellings, as ui/commands.cpp binds them (a unit test compares the
// two vocabularies, so the lists cannot drift apart unnoticed).
struct CommandRow {
    const char16_t* key;
    const char16_t* particles;
    int number;
};
struct FunctionRow {
    const char16_t* key;
    const char16_t* particles;
    int required;
};

// A row's position is its index both in forwardCommand<I> and in commands_. Both are built from
// this one table, so inserting a row shifts the two together.
constexpr CommandRow kCommandRows[] = {
    {u"使", u"として", 0},
    {u"閉じる", nullptr, 0},
    {u"閉じない", nullptr, 0},
    {u"隠", nullptr, 0},
    {u"焦点", nullptr, 0},
    {u"最前面", nullptr, 0},
    {u"最背面", nullptr, 0},
    {u"手前", nullptr, 0},
    {u"変", nullptr, 0},
    {u"消", u"だけ から", 0},
    {u"クリア", u"で", 0},
    {u"ついて", nullptr, 0},
    {u"ついておわり", nullptr, 0},
    {u"追加", u"で として", 0},
    // The send-keys commands, bound after the window family's own table.
    {u"入力", nullptr, 0},
    {u"入力２", nullptr, 0},
    // The clipboard commands and the object commands, bound after them.
    {u"コピー", nullptr, 0},
    {u"切り取", nullptr, 0},
    {u"貼り付", nullptr, 0},
    {u"すべて選択", nullptr, 0},
    // Inserting, undoing, editing, redrawing and moving.
    {u"挿入", u"して", 0},
    {u"戻", nullptr, 0},
    {u"編集", nullptr, 0},
    {u"再描画", nullptr, 0},
    {u"移動開始", nullptr, 0},
    // Picture copying and resizing.
    {u"画像コピー", u"で", 0},
    {u"画像サイズ変更", nullptr, 0},
    // The pen and the turtle.
    {u"進", nullptr, 0},
    {u"右へ", nullptr, 0},
    {u"左へ", nullptr, 0},
    {u"前へ", nullptr, 0},
    {u"後ろへ", nullptr, 0},
    {u"枝", nullptr, 0},
    {u"円", u"で から して", 0},
    {u"線", u"で から", 0},
    {u"四角形", u"で から して", 0},
    {u"書", nullptr, 0},
    {u"大きくスタンプ", nullptr, 0},
    {u"スタンプ", nullptr, 0},
    {u"点", nullptr, 0},
    {u"塗", nullptr, 0},
    {u"出てこい", nullptr, 0},
    {u"上げろ", nullptr, 0},
    {u"下げろ", nullptr, 0},
    // Image effects and transitions.
    {u"透過処理", nullptr, 1},
    {u"フェードイン", nullptr, 1},
    {u"フェードアウト", nullptr, 1},
    {u"右回転", nullptr, 1},
    {u"左右回転", nullptr, 1},
    {u"上下回転", nullptr, 1},
    {u"色反転", nullptr, 1},
    {u"ネガポジ", nullptr, 1},
    {u"ストライプイン", nullptr, 1},
    {u"ストライプアウト", nullptr, 1},
    {u"スライドイン", nullptr, 1},
    {u"スライドアウト", nullptr, 1},
    {u"ランダムライン", nullptr, 1},
    {u"ランダムドット", nullptr, 1},
    {u"白黒", nullptr, 1},
    {u"モザイク", nullptr, 1},
    {u"コントラスト", nullptr, 1},
    {u"セピア", nullptr, 1},
    {u"ぼかし", nullptr, 1},
    {u"エンボス", nullptr, 1},
    {u"ソラリゼーション", nullptr, 1},
    {u"鮮明化", nullptr, 1},
    {u"合成", nullptr, 1},
    {u"回転", nullptr, 1},
    {u"グラデーション", nullptr, 1},
};
constexpr FunctionRow kFunctionRows[] = {
    {u"マウスの横", nullptr, 0},
    {u"マウスの縦", nullptr, 0},
    {u"押したボタン", nullptr, 0},
    {u"押したキー", nullptr, 0},
    {u"押したキー番号", nullptr, 0},
    {u"ドロップされたファイル", nullptr, 0},
    {u"貼り付け", nullptr, 0},
    {u"画面の幅", nullptr, 0},
    {u"画面の高さ", nullptr, 0},
    {u"画面のマウスの横", nullptr, 0},
    {u"画面のマウスの縦", nullptr, 0},
    {u"マウスカーソル", nullptr, 0},
    {u"フォント一覧", nullptr, 0},
    {u"キー状態", nullptr, 1},
    {u"アイコンの横", nullptr, 0},
    {u"アイコンの縦", nullptr, 0},
    {u"色", nullptr, 0},
    {u"アイコンの色", nullptr, 0},
};
// Settings are indexed by position in the same way as the command and function rows.
constexpr const char16_t* kSettingKeys[] = {
    u"場所",      u"押したキー", u"押したキー番号", u"色",         u"形",   u"背景",
    u"位置",      u"向き",       u"太さ",           u"文字サイズ", u"書体", u"JPEGプログレッシブ",
    u"JPEG圧縮率"};

// コピー to a destination copies files and needs no window: only its clipboard form opens the
// module.
constexpr bool isCopy(size_t i) {
    // This is evaluated at compile time, so only the コピー row's forwarder carries the file-copy
    // branch.
    return std::u16string_view(kCommandRows[i].key) == u"コピー";
}

template <size_t I> void forwardCommand(Interp& in, Statement& st) {
    if constexpr (isCopy(I)) {
        // A statement with a target copies files without opening the module; one without a target
        // goes on to the module's clipboard handler.
        if (!st.target.empty()) {
            copyFilesCommand(in, st);
            return;
        }
    }
    // When the interpreter's object hooks are not a LazyWindowLayer, the command does nothing.
    if (LazyWindowLayer* layer = LazyWindowLayer::of(in)) {
        layer->attach();
        layer->module().command(I)(in, st);
    }
}
template <size_t I> Text forwardFunction(Interp& in, const Text& args) {
    LazyWindowLayer* layer = LazyWindowLayer::of(in);
    if (!layer) return Text();
    layer->attach();
    return layer->module().function(I)(in, args);
}
template <size_t I> void forwardSetting(Interp& in, Statement& st) {
    if (LazyWindowLayer* layer = LazyWindowLayer::of(in)) {
        layer->attach();
        layer->module().setting(I)(in, st);
    }
}

// Expands to one binding per row, each with its own forwardCommand<I>, so the handler knows its
// row without a lookup at run time.
template <size_t... I> constexpr auto commandForwarders(std::index_sequence<I...>) {
    return std::array<CommandBinding, sizeof...(I)>{
        CommandBinding{kCommandRows[I].key, forwardCommand<I>, kCommandRows[I].particles,
                       kCommandRows[I].number}...};
}
template <size_t... I> constexpr auto functionForwarders(std::index_sequence<I...>) {
    return std::array<FunctionBinding, sizeof...(I)>{
        FunctionBinding{kFunctionRows[I].key, forwardFunction<I>, kFunctionRows[I].particles,
                        kFunctionRows[I].required}...};
}
template <size_t... I> constexpr auto settingForwarders(std::index_sequence<I...>) {
    return std::array<SettingBinding, sizeof...(I)>{
        SettingBinding{kSettingKeys[I], forwardSetting<I>}...};
}

constexpr auto kCommandForwarders =
    commandForwarders(std::make_index_sequence<std::size(kCommandRows)>());
constexpr auto kFunctionForwarders =
    functionForwarders(std::make_index_sequence<std::size(kFunctionRows)>());
constexpr auto kSettingForwarders =
    settingForwarders(std::make_index_sequence<std::size(kSettingKeys)>());

// The module's handler bound to `key`; nullptr when it binds none.
template <class Binding> auto handlerFor(std::span<const Binding> bound, const char16_t* key) {
    // Keys are compared as text, not as pointers, since the module's strings come from the loaded
    // library; the first match wins.
    for (const Binding& b : bound)
        if (TextView(b.key) == TextView(key)) return b.handler;
    return decltype(bound[0].handler)(nullptr);
}

std::string executableFolder() {
    char buffer[PATH_MAX];
    // readlink writes no terminator, so one byte is held back and exactly n bytes are copied; on
    // failure the folder is empty.
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return std::string();
    std::string path(buffer, static_cast<size_t>(n));
    const size_t slash = path.rfind('/');
    // The trailing slash is kept, so /usr/bin/tavomi gives /usr/bin/.
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace

// ---- The module file

std::vector<std::string> windowModuleCandidates() {
    const std::string folder = executableFolder();
    // Without a folder only the bare file name is tried, and dlopen then searches the library path
    // for it.
    if (folder.empty()) return {ui::kModuleFileName};
    return {folder + ui::kModuleFileName, folder + "../lib/tavomi/" + ui::kModuleFileName};
}

void WindowModule::fail(const std::string& why) {
    // Flushing first makes the program's earlier output appear before this message.
    std::fflush(stdout);
    std::fprintf(stderr, "tavomi: ウィンドウ部品を読み込めません: %s\n", why.c_str());
    std::exit(1);
}

const ui::ModuleApi& WindowModule::api() {
    // Every failure path exits, so a null api_ means the module has not been opened yet.
    if (api_) return *api_;
    const std::vector<std::string> candidates = windowModuleCandidates();
    std::string tried;
    void* handle = nullptr;
    for (const std::string& path : candidates) {
        // A path containing a slash that does not exist is recorded for the message and skipped; a
        // bare name always goes to dlopen. The first path found is the one loaded, and a dlopen
        // failure there ends the run.
        if (::access(path.c_str(), F_OK) != 0 && path.find('/') != std::string::npos) {
            tried += (tried.empty() ? "" : ", ") + path;
            continue;
        }
        // Every symbol resolved now: a module that does not fit fails here, not halfway
        // through a program.
        handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) fail(::dlerror());
        break;
    }
    if (!handle) fail(std::string(ui::kModuleFileName) + " がありません（" + tried + "）");
    using Entry = const ui::ModuleApi* (*)();
    auto entry = reinterpret_cast<Entry>(::dlsym(handle, ui::kModuleEntryName));
    const ui::ModuleApi* api = entry ? entry() : nullptr;
    // The ABI number, the size of Interp and the three required entry points must all match this
    // build before anything else is used.
    if (!api || api->abi != ui::kModuleAbi || api->interpSize != sizeof(Interp) || !api->attach ||
        !api->makeDialogs || !api->bindFamily)
        fail(std::string(ui::kModuleFileName) + " はこの tavomi と別に作られたものです");
    // api_ must be set before onOpen runs: its attach calls api() again and has to find the cached
    // pointer instead of loading twice.
    api_ = api;
    bindHandlers();
    if (onOpen) onOpen();
    return *api_;
}

void WindowModule::bindHandlers() {
    // The module binds its own family into a scratch builder, and each table key is looked up
    // there, so handler i belongs to forwarder i.
    VocabularyBuilder b;
    api_->bindFamily(b);
    for (const CommandRow& row : kCommandRows)
        commands_.push_back(handlerFor(b.commands(), row.key));
    for (const FunctionRow& row : kFunctionRows)
        functions_.push_back(handlerFor(b.functions(), row.key));
    for (const char16_t* key : kSettingKeys) settings_.push_back(handlerFor(b.settings(), key));
    // Any key the module did not bind ends the run here, before a forwarder could call a null
    // handler.
    for (auto h : commands_)
        if (!h) fail("コマンドの一覧が合いません");
    for (auto h : functions_)
        if (!h) fail("関数の一覧が合いません");
    for (auto h : settings_)
        if (!h) fail("設定の一覧が合いません");
}

// ---- The GUI presenter

LazyGuiDialogs::~LazyGuiDialogs() = default;

Dialogs& LazyGuiDialogs::real() {
    // The first dialog opens the module; the real presenter is made once and kept.
    if (!real_) real_ = module_.api().makeDialogs();
    return *real_;
}

int LazyGuiDialogs::messageBox(const std::u16string& text, int style, const std::u16string& title) {
    return real().messageBox(text, style, title);
}

int LazyGuiDialogs::errorReport(const std::u16string& text, int style,
                                const std::u16string& title) {
    return real().errorReport(text, style, title);
}

bool LazyGuiDialogs::inputBox(const std::u16string& prompt, const std::u16string& title,
                              const std::u16string& defaultText, std::u16string& answer) {
    return real().inputBox(prompt, title, defaultText, answer);
}

int LazyGuiDialogs::openFile(const std::u16string& title, const std::u16string& filter,
                             std::u16string& path) {
    return real().openFile(title, filter, path);
}

int LazyGuiDialogs::saveFile(const std::u16string& title, const std::u16string& filter,
                             std::u16string& path, int& filterIndex) {
    return real().saveFile(title, filter, path, filterIndex);
}

// ---- The window layer's stand-in

LazyWindowLayer::LazyWindowLayer(Interp& in, WindowModule& module)
    : in_(in), module_(module), outerObjects_(in.objects),
      outerWindows_(in.platform.desktopWindows) {
    // The replaced pointers are saved for attach and the destructor. Desktop windows are taken
    // only when no other provider is set.
    in.objects = this;
    if (!outerWindows_) in.platform.desktopWindows = this;
    // A presenter that opened the module (a file dialog at start, a box) brings the layer with
    // it: once Qt runs, waits have to deliver its events.
    module_.onOpen = [this] { attach(); };
    if (module_.isOpen()) attach();
}

LazyWindowLayer::~LazyWindowLayer() {
    module_.onOpen = nullptr;
    // Each pointer is restored only where it still points at this object.
    if (in_.objects == this) in_.objects = outerObjects_;
    if (in_.platform.desktopWindows == this) in_.platform.desktopWindows = outerWindows_;
    real_ = nullptr;
    attached_.reset();
}

LazyWindowLayer* LazyWindowLayer::of(Interp& in) {
    return dynamic_cast<LazyWindowLayer*>(in.objects);
}

void LazyWindowLayer::attach() {
    // Every call after the first returns here.
    if (attached_) return;
    const ui::ModuleApi& api = module_.api();
    if (attached_) return; // opening the module attached already (onOpen)
    // The real layer takes the desktop's windows over. The object hooks stay with this
    // stand-in, which passes them on: the forwarders find the stand-in there.
    in_.objects = outerObjects_;
    if (in_.platform.desktopWindows == this) in_.platform.desktopWindows = outerWindows_;
    attached_ = api.attach(in_);
    real_ = in_.objects;
    in_.objects = this;
}

ObjectHooks& LazyWindowLayer::realObjects() {
    attach();
    return *real_;
}

DesktopWindows& LazyWindowLayer::realWindows() {
    attach();
    // The provider is read from the platform after attach, where the real layer may have installed
    // itself.
    return *in_.platform.desktopWindows;
}

// Before the module is open no window exists, and the layer then starts only for texts that
// could name an object by its kind; every other call is answered as the layer would answer it.

bool LazyWindowLayer::readProperty(Interp& in, const Text& name, const Text& args, Text& value) {
    // Unattached, a property read opens the module only for a name that contains の, is no
    // procedure and might name an object; any other name reads as not found.
    if (!attached() &&
        (name.find(u'の') == Text::npos || in.findProcedure(name) || !ui::mightNameObject(name)))
        return false;
    return realObjects().readProperty(in, name, args, value);
}

bool LazyWindowLayer::isPropertyTarget(Interp& in, const Text& target) {
    // The hooks below follow one rule: unattached, a text that cannot name an object gets a
    // windowless layer's answer and leaves the module closed.
    if (!attached() && !ui::mightNameObject(target)) return false;
    return realObjects().isPropertyTarget(in, target);
}

void LazyWindowLayer::writeProperty(Interp& in, const Text& target, const Text& valueText) {
    if (!attached() && !ui::mightNameObject(target)) return;
    realObjects().writeProperty(in, target, valueText);
}

bool LazyWindowLayer::objectExists(Interp& in, const Text& name) {
    if (!attached() && !ui::mightNameObject(name)) return false;
    return realObjects().objectExists(in, name);
}

bool LazyWindowLayer::createObject(Interp& in, Statement& st) {
    // Creating an object always needs the real layer, so this call opens the module.
    return realObjects().createObject(in, st);
}

bool LazyWindowLayer::isWindow(Interp& in, ObjectId id) {
    // Before the module opens there are no windows, so no id is a window and the module is not
    // opened just to ask.
    return attached() && realObjects().isWindow(in, id);
}

bool LazyWindowLayer::isMainWindow(Interp& in, ObjectId id) {
    return attached() && realObjects().isMainWindow(in, id);
}

bool LazyWindowLayer::deleteSelection(Interp& in, const Text& reference) {
    if (!attached() && !ui::mightNameObject(reference)) return false;
    return realObjects().deleteSelection(in, reference);
}

bool LazyWindowLayer::objectText(Interp& in, const Text& reference, Text& text) {
    if (!attached() && !ui::mightNameObject(reference)) return false;
    return realObjects().objectText(in, reference, text);
}

bool LazyWindowLayer::showWindow(Interp& in, const Text& thing, const Text& mode, const Text& title,
                                 const Text& target) {
    Text kindWord;
    // A balloon before any window was used has no icon to show on.
    if (!attached() && (trimBlanks(target) == u"タスクトレイ" || trimBlanks(target) == u"通知領域"))
        return true;
    // Unattached, only a word that windowTypeOf recognizes as a window kind, or それ when the last
    // result is the single marker, opens the module.
    if (!attached() && !(thing == u"それ" && in.result() == Text(1, kMarker)) &&
        ui::windowTypeOf(thing, kindWord) < 0)
        return false;
    return realObjects().showWindow(in, thing, mode, title, target);
}

std::vector<DesktopWindow> LazyWindowLayer::list() {
    // Listing or acting on desktop windows always opens the module.
    return realWindows().list();
}

std::string LazyWindowLayer::activeTitle() {
    return realWindows().activeTitle();
}

bool LazyWindowLayer::activate(const std::string& title) {
    return realWindows().activate(title);
}

bool LazyWindowLayer::closeByTitle(const std::string& title) {
    return realWindows().closeByTitle(title);
}

void bindWindowForwarders(VocabularyBuilder& b) {
    // The forwarders are bound now; the module's real handlers are looked up only when it opens.
    b.bind(kCommandForwarders);
    b.bind(kFunctionForwarders);
    b.bind(kSettingForwarders);
}

} // namespace tavomi
