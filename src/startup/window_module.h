// The window module as the executable sees it. It is opened on the first need of a window, a
// GUI dialog or the desktop's windows; until then stand-ins answer for the window layer, the GUI
// presenter and the window family, exactly as the layer answers while no window exists.
#pragma once

#include "core/interp.h"
#include "core/tables.h"
#include "platform/dialogs.h"
#include "platform/processes.h"
#include "ui/module_api.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tavomi {

// The module file, opened at most once per run.
class WindowModule {
  public:
    // The module's entry points, opening it first if needed. When it cannot be opened (missing,
    // unloadable, from another build), says why on standard error and ends the process with
    // status 1: what asked for it cannot go on without it.
    const ui::ModuleApi& api();
    bool isOpen() const { return api_ != nullptr; }

    // The module's handlers for the forwarders of bindWindowForwarders, by their index.
    CommandHandler command(size_t i) const { return commands_.at(i); }
    FunctionHandler function(size_t i) const { return functions_.at(i); }
    SettingHandler setting(size_t i) const { return settings_.at(i); }

    // Run once, right after the module has been opened.
    std::function<void()> onOpen;

  private:
    [[noreturn]] static void fail(const std::string& why);
    void bindHandlers();

    const ui::ModuleApi* api_ = nullptr;
    std::vector<CommandHandler> commands_;
    std::vector<FunctionHandler> functions_;
    std::vector<SettingHandler> settings_;
};

// Where the executable looks for the module: beside itself, then in ../lib/tavomi/ (installed).
std::vector<std::string> windowModuleCandidates();

// The GUI presenter, opened with the module at the first box.
class LazyGuiDialogs : public Dialogs {
  public:
    explicit LazyGuiDialogs(WindowModule& module) : module_(module) {}
    ~LazyGuiDialogs() override;

    int messageBox(const std::u16string& text, int style, const std::u16string& title) override;
    int errorReport(const std::u16string& text, int style, const std::u16string& title) override;
    bool inputBox(const std::u16string& prompt, const std::u16string& title,
                  const std::u16string& defaultText, std::u16string& answer) override;
    int openFile(const std::u16string& title, const std::u16string& filter,
                 std::u16string& path) override;
    int saveFile(const std::u16string& title, const std::u16string& filter, std::u16string& path,
                 int& filterIndex) override;

  private:
    Dialogs& real();
    WindowModule& module_;
    std::unique_ptr<Dialogs> real_;
};

// Stands in for the window layer of one interpreter (its object hooks and the desktop's
// windows) until something needs the layer; then opens the module, hooks the real layer in and
// passes the object hooks on to it. Lives as long as the interpreter.
class LazyWindowLayer : public ObjectHooks, public DesktopWindows {
  public:
    LazyWindowLayer(Interp& in, WindowModule& module);
    ~LazyWindowLayer() override;
    LazyWindowLayer(const LazyWindowLayer&) = delete;
    LazyWindowLayer& operator=(const LazyWindowLayer&) = delete;

    // Opens the module if needed and hooks the real layer in; at most once.
    void attach();
    bool attached() const { return attached_ != nullptr; }
    WindowModule& module() { return module_; }
    // The stand-in serving this interpreter's object hooks; nullptr when there is none.
    static LazyWindowLayer* of(Interp& in);

    bool readProperty(Interp&, const Text& name, const Text& args, Text& value) override;
    bool isPropertyTarget(Interp&, const Text& target) override;
    void writeProperty(Interp&, const Text& target, const Text& valueText) override;
    bool objectExists(Interp&, const Text& name) override;
    bool createObject(Interp&, Statement&) override;
    bool isWindow(Interp&, ObjectId) override;
    bool isMainWindow(Interp&, ObjectId) override;
    bool deleteSelection(Interp&, const Text& reference) override;
    bool objectText(Interp&, const Text& reference, Text& text) override;
    bool showWindow(Interp&, const Text& thing, const Text& mode, const Text& title,
                    const Text& target) override;

    std::vector<DesktopWindow> list() override;
    std::string activeTitle() override;
    bool activate(const std::string& title) override;
    bool closeByTitle(const std::string& title) override;

  private:
    ObjectHooks& realObjects();
    DesktopWindows& realWindows();

    Interp& in_;
    WindowModule& module_;
    ObjectHooks* outerObjects_;
    DesktopWindows* outerWindows_;
    std::unique_ptr<ui::AttachedLayer> attached_;
    ObjectHooks* real_ = nullptr; // the real layer's hooks once attached
};

// The window family bound to forwarders, which open the module (through the interpreter's
// LazyWindowLayer) and call the module's own handlers: the same spellings, particles and
// counts as ui::bindWindowsFamily binds.
void bindWindowForwarders(VocabularyBuilder& b);

} // namespace tavomi
