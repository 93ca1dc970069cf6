#include "platform/window_state.h"

#include "x11_support.h"

#include <QGuiApplication>
#include <QWindow>
#include <algorithm>
#include <cstring>
#include <vector>

namespace tavomi {

namespace {

using x11::fetch;

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    auto r = fetch(c, xcb_intern_atom_reply,
                   xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name));
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

} // namespace

void setSkipTaskbar(QWindow* window, bool skip) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !window || !x11->connection()) return;
    xcb_connection_t* c = x11->connection();
    const auto id = static_cast<xcb_window_t>(window->winId());
    x11::SigpipeBlock guard;
    const xcb_atom_t state = atom(c, "_NET_WM_STATE");
    const xcb_atom_t skipTaskbar = atom(c, "_NET_WM_STATE_SKIP_TASKBAR");
    if (state == xcb_atom_t(XCB_ATOM_NONE) || skipTaskbar == xcb_atom_t(XCB_ATOM_NONE)) return;
    auto attributes = fetch(c, xcb_get_window_attributes_reply, xcb_get_window_attributes(c, id));
    if (!attributes) return;
    if (attributes->map_state != XCB_MAP_STATE_UNMAPPED) {
        // A mapped window's state belongs to the window manager: it is asked.
        xcb_client_message_event_t m{};
        m.response_type = XCB_CLIENT_MESSAGE;
        m.format = 32;
        m.window = id;
        m.type = state;
        m.data.data32[0] = skip ? 1 : 0; // _NET_WM_STATE_ADD or _REMOVE
        m.data.data32[1] = skipTaskbar;
        m.data.data32[3] = 1; // a normal application asks
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        xcb_send_event(c, 0, root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&m));
        xcb_flush(c);
        return;
    }
    std::vector<xcb_atom_t> atoms;
    if (auto r = fetch(c, xcb_get_property_reply,
                       xcb_get_property(c, 0, id, state, XCB_ATOM_ATOM, 0, 1024));
        r && r->format == 32 && r->type == XCB_ATOM_ATOM) {
        const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(r.get()));
        atoms.assign(data, data + xcb_get_property_value_length(r.get()) / 4);
    }
    std::erase(atoms, skipTaskbar);
    if (skip) atoms.push_back(skipTaskbar);
    if (atoms.empty())
        xcb_delete_property(c, id, state);
    else
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32,
                            static_cast<uint32_t>(atoms.size()), atoms.data());
    xcb_flush(c);
}

} // namespace tavomi
