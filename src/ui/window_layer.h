// The window layer as the interpreter sees it: object hooks, the event pump that releases
// deleted widgets, and the family of window commands and functions.
#pragma once

#include "core/interp.h"
#include "core/tables.h"
#include "platform/processes.h"

#include <memory>

namespace tavomi::ui {

class WindowLayer : public ObjectHooks, public EventPump {
  public:
    // Hooks itself into `in`: its object hooks and its event pump (which wraps the one the
    // interpreter had). Lives as long as the interpreter.
    explicit WindowLayer(Interp& in);
    ~WindowLayer() override;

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

    void deliverPending() override;
    void sleepMs(int ms) override;

  private:
    // Without a desktop that lists other programs' windows, the runtime's own windows are
    // what the program can list; activating another program's window finds nothing.
    class OwnWindows : public DesktopWindows {
      public:
        explicit OwnWindows(Interp& in) : in_(in) {}
        std::vector<DesktopWindow> list() override;
        std::string activeTitle() override;
        bool activate(const std::string& title) override;
        bool closeByTitle(const std::string& title) override;

      private:
        Interp& in_;
    };

    // Other programs' windows where an X server shows them, else the runtime's own; chosen on
    // first use, so runs that never ask never connect.
    class ChosenWindows : public DesktopWindows {
      public:
        explicit ChosenWindows(Interp& in) : own_(in) {}
        std::vector<DesktopWindow> list() override { return chosen().list(); }
        std::string activeTitle() override { return chosen().activeTitle(); }
        bool activate(const std::string& t) override { return chosen().activate(t); }
        bool activateHandle(unsigned long long h) override { return chosen().activateHandle(h); }
        bool closeByTitle(const std::string& t) override { return chosen().closeByTitle(t); }

      private:
        DesktopWindows& chosen();
        OwnWindows own_;
        std::unique_ptr<DesktopWindows> x11_;
        bool tried_ = false;
    };

    Interp& in_;
    EventPump* inner_;
    ChosenWindows windows_;
    DesktopWindows* innerWindows_;
};

// Binds the window commands, and with them the commands that send keys.
void bindWindowsFamily(VocabularyBuilder& b);
void bindSendKeysFamily(VocabularyBuilder& b);
void bindClipboardFamily(VocabularyBuilder& b);      // clipboard, screen, pointer and fonts
void bindObjectCommandsFamily(VocabularyBuilder& b); // inserting, undoing, redrawing, moving

} // namespace tavomi::ui
