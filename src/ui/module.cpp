// The entry point of the window module: what the executable gets when it opens the module.
#include "ui/module_api.h"

#include "core/interp.h"
#include "platform/qt_platform.h"
#include "ui/window_layer.h"

namespace tavomi::ui {

namespace {

// The layer wraps the Qt event pump, which replaces the sleeping pump of the executable while
// the layer is hooked in: once Qt runs, waiting has to deliver its events.
class AttachedWindowLayer final : public AttachedLayer {
  public:
    explicit AttachedWindowLayer(Interp& in) : in_(in), outerPump_(in.platform.pump) {
        in.platform.pump = &pump_;
        layer_ = std::make_unique<WindowLayer>(in);
    }
    ~AttachedWindowLayer() override {
        layer_.reset();
        if (in_.platform.pump == &pump_) in_.platform.pump = outerPump_;
    }

  private:
    Interp& in_;
    EventPump* outerPump_;
    QtEventPump pump_;
    std::unique_ptr<WindowLayer> layer_;
};

std::unique_ptr<AttachedLayer> attach(Interp& in) {
    return std::make_unique<AttachedWindowLayer>(in);
}

std::unique_ptr<Dialogs> makeDialogs() {
    return std::make_unique<QtDialogs>();
}

} // namespace

} // namespace tavomi::ui

extern "C" const tavomi::ui::ModuleApi* tavomi_window_module() {
    using namespace tavomi;
    static const ui::ModuleApi api{ui::kModuleAbi, sizeof(Interp), ui::attach, ui::makeDialogs,
                                   ui::bindWindowsFamily};
    return &api;
}
