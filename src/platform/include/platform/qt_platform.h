// The Qt side of the platform: the GUI presenter and the event pump. Qt is started lazily, on
// the first window or dialog, so runs that show nothing never initialise it.
#pragma once

#include "platform/dialogs.h"
#include "platform/display.h"
#include "platform/eventpump.h"

namespace tavomi {

// Creates the one QApplication of the process when there is none yet; without a display it
// uses Qt's offscreen platform. Safe to call many times.
void ensureQtApplication();
bool qtApplicationExists();

class QtDialogs : public Dialogs {
  public:
    int messageBox(const std::u16string& text, int style, const std::u16string& title) override;
    int errorReport(const std::u16string& text, int style, const std::u16string& title) override;
    bool inputBox(const std::u16string& prompt, const std::u16string& title,
                  const std::u16string& defaultText, std::u16string& answer) override;
    int openFile(const std::u16string& title, const std::u16string& filter,
                 std::u16string& path) override;
    int saveFile(const std::u16string& title, const std::u16string& filter, std::u16string& path,
                 int& filterIndex) override;
};

// Delivers Qt events when Qt has been started; otherwise it only sleeps.
class QtEventPump : public EventPump {
  public:
    void deliverPending() override;
    void sleepMs(int ms) override;
};

} // namespace tavomi
