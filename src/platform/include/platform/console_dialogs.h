// Console presenter: boxes become lines on the standard streams.
#pragma once

#include "platform/dialogs.h"

#include <cstdio>

namespace tavomi {

class ConsoleDialogs : public Dialogs {
  public:
    explicit ConsoleDialogs(std::FILE* out = stdout, std::FILE* err = stderr,
                            std::FILE* in = stdin);
    int messageBox(const std::u16string& text, int style, const std::u16string& title) override;
    int errorReport(const std::u16string& text, int style, const std::u16string& title) override;
    bool inputBox(const std::u16string& prompt, const std::u16string& title,
                  const std::u16string& defaultText, std::u16string& answer) override;
    int openFile(const std::u16string& title, const std::u16string& filter,
                 std::u16string& path) override;
    int saveFile(const std::u16string& title, const std::u16string& filter, std::u16string& path,
                 int& filterIndex) override;

  private:
    std::FILE* out_;
    std::FILE* err_;
    std::FILE* in_;
};

} // namespace tavomi
