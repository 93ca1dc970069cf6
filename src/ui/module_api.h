// The window module (libtavomi_qt.so): the window layer and the Qt side of the platform, which
// the executable opens on first need, so a program that shows nothing never maps the toolkit.
// This header is all the two sides share; it includes nothing of Qt.
#pragma once

#include "core/tables.h"
#include "platform/dialogs.h"

#include <cstddef>
#include <memory>

namespace tavomi {
class Interp;
}

namespace tavomi::ui {

// Changes whenever ModuleApi does; a module built for another interface is refused.
inline constexpr int kModuleAbi = 1;

// The window layer hooked into one interpreter (its object hooks, the Qt event pump and the
// desktop's windows); deleting it unhooks it.
class AttachedLayer {
  public:
    virtual ~AttachedLayer() = default;
};

struct ModuleApi {
    int abi = 0;
    // The module's idea of the interpreter's layout: a module from another build is refused
    // rather than trusted with a differently laid out Interp.
    size_t interpSize = 0;
    std::unique_ptr<AttachedLayer> (*attach)(Interp& in) = nullptr;
    // The GUI presenter: Qt message boxes, input boxes and file dialogs.
    std::unique_ptr<Dialogs> (*makeDialogs)() = nullptr;
    // Binds the handlers of the window family's commands, functions and settings.
    void (*bindFamily)(VocabularyBuilder& b) = nullptr;
};

// The name of the module's one entry point, and the module's file name.
inline constexpr const char* kModuleEntryName = "tavomi_window_module";
inline constexpr const char* kModuleFileName = "libtavomi_qt.so";

} // namespace tavomi::ui

extern "C" const tavomi::ui::ModuleApi* tavomi_window_module();
