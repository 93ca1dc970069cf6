// Other programs' top-level windows through the X protocol (libxcb): the list and the active
// window come from the properties the window manager keeps on the root window (EWMH) and on each
// client window (ICCCM); activating and closing are requests to the window manager, sent as
// client messages to the root.
#include "platform/x11_windows.h"

#include "platform/utf8.h"
#include "x11_support.h"

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavomi {
namespace {

using x11::fetch;
using x11::Reply;
using x11::SigpipeBlock;

enum AtomId : size_t {
    NetClientList,
    NetClientListStacking,
    NetActiveWindow,
    NetCloseWindow,
    NetWmName,
    NetWmState,
    NetWmStateHidden,
    NetWmPid,
    NetSupportingWmCheck,
    Utf8String,
    CompoundText,
    AtomCount
};

constexpr const char* kAtomNames[AtomCount] = {"_NET_CLIENT_LIST",
                                               "_NET_CLIENT_LIST_STACKING",
                                               "_NET_ACTIVE_WINDOW",
                                               "_NET_CLOSE_WINDOW",
                                               "_NET_WM_NAME",
                                               "_NET_WM_STATE",
                                               "_NET_WM_STATE_HIDDEN",
                                               "_NET_WM_PID",
                                               "_NET_SUPPORTING_WM_CHECK",
                                               "UTF8_STRING",
                                               "COMPOUND_TEXT"};

// What is read of a property, in 32-bit units: a misbehaving client cannot make a listing
// allocate without limit.
constexpr uint32_t kMaxWindows = 4096;
constexpr uint32_t kMaxTextUnits = 2048; // 8 KiB of title
constexpr uint32_t kMaxClassUnits = 256;
constexpr uint32_t kMaxStates = 64;

// EWMH source indication "pager": the request stands for the user's own choice, so window
// managers do not apply focus-stealing prevention to it.
constexpr uint32_t kSourcePager = 2;

// The value bytes of a property reply, never more than the reply really carries.
std::string_view valueBytes(const xcb_get_property_reply_t* r) {
    if (!r || (r->format != 8 && r->format != 16 && r->format != 32)) return {};
    const uint64_t claimed = uint64_t{r->value_len} * (r->format / 8);
    const uint64_t carried = uint64_t{r->length} * 4;
    const size_t n = static_cast<size_t>(claimed < carried ? claimed : carried);
    return {static_cast<const char*>(xcb_get_property_value(r)), n};
}

std::vector<uint32_t> valueWords(const xcb_get_property_reply_t* r, xcb_atom_t type, size_t limit) {
    std::vector<uint32_t> out;
    if (!r || r->type != type || r->format != 32) return out;
    const std::string_view bytes = valueBytes(r);
    size_t n = bytes.size() / 4;
    if (n > limit) n = limit;
    out.resize(n);
    if (n) std::memcpy(out.data(), bytes.data(), n * 4);
    return out;
}

std::string latin1ToUtf8(std::string_view s) {
    std::u16string units;
    units.reserve(s.size());
    for (char c : s) units.push_back(static_cast<unsigned char>(c));
    return utf16ToUtf8(units);
}

// Well-formed UTF-8: each ill-formed sequence becomes U+FFFD. A text cut by a read bound loses
// its unfinished last character instead.
std::string cleanUtf8(std::string_view s, bool cut) {
    if (cut) {
        // Back over the continuation bytes to the last lead byte; drop it when its sequence
        // needs more bytes than the cut left.
        size_t lead = s.size();
        while (lead > 0 && s.size() - lead < 4 &&
               (static_cast<unsigned char>(s[lead - 1]) & 0xC0) == 0x80)
            --lead;
        if (lead > 0) {
            const auto b = static_cast<unsigned char>(s[lead - 1]);
            const size_t need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
            if (s.size() - (lead - 1) < need) s = s.substr(0, lead - 1);
        }
    }
    return utf16ToUtf8(utf8ToUtf16(s));
}

// Exactly this title first, else the first that begins with it, else the first that ends with
// it, each in list order.
const DesktopWindow* pickForActivation(const std::vector<DesktopWindow>& windows,
                                       const std::string& title) {
    for (const DesktopWindow& w : windows)
        if (w.title == title) return &w;
    for (const DesktopWindow& w : windows)
        if (w.title.starts_with(title)) return &w;
    for (const DesktopWindow& w : windows)
        if (w.title.ends_with(title)) return &w;
    return nullptr;
}

class X11DesktopWindows final : public DesktopWindows {
  public:
    explicit X11DesktopWindows(std::string display) : display_(std::move(display)) {}
    ~X11DesktopWindows() override { disconnect(); }
    X11DesktopWindows(const X11DesktopWindows&) = delete;
    X11DesktopWindows& operator=(const X11DesktopWindows&) = delete;

    bool open() {
        std::lock_guard lock(mutex_);
        SigpipeBlock guard;
        return connect();
    }

    std::vector<DesktopWindow> list() override {
        return withServer(std::vector<DesktopWindow>(), [&] { return describe(topLevel()); });
    }

    std::string activeTitle() override {
        return withServer(std::string(), [&] {
            auto cookie =
                xcb_get_property(conn_, 0, root_, atoms_[NetActiveWindow], XCB_ATOM_WINDOW, 0, 1);
            auto reply = fetch(conn_, xcb_get_property_reply, cookie);
            const std::vector<uint32_t> active = valueWords(reply.get(), XCB_ATOM_WINDOW, 1);
            if (active.empty() || active[0] == XCB_NONE) return std::string();
            std::vector<DesktopWindow> found = describe(active);
            return found.empty() ? std::string() : std::move(found[0].title);
        });
    }

    bool activate(const std::string& title) override {
        // An empty title would pick some untitled helper window.
        if (title.empty()) return false;
        return withServer(false, [&] {
            const std::vector<DesktopWindow> windows = describe(topLevel());
            const DesktopWindow* w = pickForActivation(windows, title);
            return w && bringForward(w->handle);
        });
    }

    bool activateHandle(unsigned long long handle) override {
        return withServer(false, [&] {
            for (const DesktopWindow& w : describe(topLevel()))
                if (w.handle == handle) return bringForward(handle);
            return false;
        });
    }

    bool closeByTitle(const std::string& title) override {
        if (title.empty()) return false;
        return withServer(false, [&] {
            for (const DesktopWindow& w : describe(topLevel()))
                if (w.title == title)
                    return postToRoot(w.handle, atoms_[NetCloseWindow],
                                      {XCB_CURRENT_TIME, kSourcePager, 0});
            return false;
        });
    }

  private:
    // Asks the window manager; where none runs (a bare X server), the window is raised and
    // given the input focus directly, which is what a window manager would do.
    bool bringForward(unsigned long long handle) {
        if (!postToRoot(handle, atoms_[NetActiveWindow],
                        {kSourcePager, XCB_CURRENT_TIME, XCB_NONE}))
            return false;
        auto check = fetch(
            conn_, xcb_get_property_reply,
            xcb_get_property(conn_, 0, root_, atoms_[NetSupportingWmCheck], XCB_ATOM_WINDOW, 0, 1));
        if (!valueWords(check.get(), XCB_ATOM_WINDOW, 1).empty()) return true;
        const auto window = static_cast<xcb_window_t>(handle);
        const uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(conn_, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        xcb_set_input_focus(conn_, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
        // A round trip: the focus has moved before the caller sends anything to it.
        std::free(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr));
        return true;
    }

    void disconnect() {
        if (conn_) xcb_disconnect(conn_);
        conn_ = nullptr;
        root_ = XCB_NONE;
    }

    // Atoms are interned anew with every connection: a server started again under the same
    // name numbers them differently.
    bool connect() {
        disconnect();
        int screen = 0;
        xcb_connection_t* c = xcb_connect(display_.c_str(), &screen);
        if (!c) return false;
        if (xcb_connection_has_error(c)) {
            xcb_disconnect(c);
            return false;
        }
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
        for (int i = 0; i < screen && it.rem > 0; ++i) xcb_screen_next(&it);
        if (it.rem <= 0 || !it.data) {
            xcb_disconnect(c);
            return false;
        }
        const xcb_window_t root = it.data->root;
        xcb_intern_atom_cookie_t cookies[AtomCount];
        for (size_t i = 0; i < AtomCount; ++i)
            cookies[i] = xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(kAtomNames[i])),
                                         kAtomNames[i]);
        bool ok = true;
        for (size_t i = 0; i < AtomCount; ++i) {
            auto reply = fetch(c, xcb_intern_atom_reply, cookies[i]);
            if (reply) {
                atoms_[i] = reply->atom;
            } else {
                ok = false;
            }
        }
        if (!ok || xcb_connection_has_error(c)) {
            xcb_disconnect(c);
            return false;
        }
        conn_ = c;
        root_ = root;
        return true;
    }

    // Runs `body` on a working connection, reconnecting when the old one broke; a body that
    // broke the connection is run once more on a new one, so a restarted server is reached
    // without a failed call in between.
    template <typename R, typename Body> R withServer(R none, Body&& body) {
        std::lock_guard lock(mutex_);
        SigpipeBlock guard;
        for (int attempt = 0; attempt < 2; ++attempt) {
            if ((!conn_ || xcb_connection_has_error(conn_)) && !connect()) return none;
            // Nothing is selected, but errors of posted requests and mapping changes arrive
            // as events; unread they would pile up.
            while (xcb_generic_event_t* e = xcb_poll_for_event(conn_)) std::free(e);
            R result = body();
            if (!xcb_connection_has_error(conn_)) return result;
        }
        return none;
    }

    std::vector<uint32_t> topLevel() {
        const xcb_atom_t lists[] = {atoms_[NetClientList], atoms_[NetClientListStacking]};
        xcb_get_property_cookie_t cookies[2];
        for (size_t i = 0; i < 2; ++i)
            cookies[i] =
                xcb_get_property(conn_, 0, root_, lists[i], XCB_ATOM_WINDOW, 0, kMaxWindows);
        std::vector<uint32_t> out;
        bool found = false;
        for (auto cookie : cookies) {
            auto reply = fetch(conn_, xcb_get_property_reply, cookie);
            if (found || !reply || reply->type != XCB_ATOM_WINDOW || reply->format != 32) continue;
            out = valueWords(reply.get(), XCB_ATOM_WINDOW, kMaxWindows);
            found = true;
        }
        if (found) return out;
        auto tree = fetch(conn_, xcb_query_tree_reply, xcb_query_tree(conn_, root_));
        if (!tree) return out;
        size_t n = static_cast<size_t>(xcb_query_tree_children_length(tree.get()));
        if (n > tree->length) n = tree->length; // one window id per 32-bit unit
        if (n > kMaxWindows) n = kMaxWindows;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        out.assign(children, children + n);
        return out;
    }

    // Text of a property: UTF8_STRING as it is (cleaned), STRING as Latin-1, COMPOUND_TEXT
    // only when it has no escape sequences (then it is Latin-1 too); empty otherwise.
    std::string decodeText(std::string_view bytes, xcb_atom_t type, bool cut) const {
        if (type == atoms_[Utf8String]) return cleanUtf8(bytes, cut);
        if (type == XCB_ATOM_STRING) return latin1ToUtf8(bytes);
        if (type == atoms_[CompoundText] && bytes.find('\x1B') == std::string_view::npos)
            return latin1ToUtf8(bytes);
        return std::string();
    }

    std::string titleOf(const xcb_get_property_reply_t* netName,
                        const xcb_get_property_reply_t* name) const {
        for (const xcb_get_property_reply_t* r : {netName, name}) {
            if (!r || r->format != 8 || r->type == XCB_NONE) continue;
            if (r == netName && r->type != atoms_[Utf8String]) continue;
            std::string_view bytes = valueBytes(r);
            bool cut = r->bytes_after > 0;
            if (size_t nul = bytes.find('\0'); nul != std::string_view::npos) {
                bytes = bytes.substr(0, nul);
                cut = false;
            }
            return decodeText(bytes, r->type, cut);
        }
        return std::string();
    }

    // WM_CLASS holds the instance name and then the class name, each ended by a NUL.
    std::string classOf(const xcb_get_property_reply_t* r) const {
        if (!r || r->format != 8) return std::string();
        const std::string_view bytes = valueBytes(r);
        const size_t first = bytes.find('\0');
        if (first == std::string_view::npos) return std::string();
        std::string_view cls = bytes.substr(first + 1);
        bool cut = r->bytes_after > 0;
        if (size_t end = cls.find('\0'); end != std::string_view::npos) {
            cls = cls.substr(0, end);
            cut = false;
        }
        return decodeText(cls, r->type, cut);
    }

    // All requests go out before the first reply is awaited: one round trip for the lot.
    std::vector<DesktopWindow> describe(const std::vector<uint32_t>& ids) {
        struct Pending {
            xcb_get_window_attributes_cookie_t attributes;
            xcb_get_property_cookie_t netName, name, wmClass, state, transientFor, pid;
        };
        auto property = [&](xcb_window_t w, xcb_atom_t atom, xcb_atom_t type, uint32_t units) {
            return xcb_get_property(conn_, 0, w, atom, type, 0, units);
        };
        std::vector<Pending> pending;
        pending.reserve(ids.size());
        for (xcb_window_t w : ids) {
            pending.push_back(
                {xcb_get_window_attributes(conn_, w),
                 property(w, atoms_[NetWmName], atoms_[Utf8String], kMaxTextUnits),
                 property(w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, kMaxTextUnits),
                 property(w, XCB_ATOM_WM_CLASS, XCB_GET_PROPERTY_TYPE_ANY, kMaxClassUnits),
                 property(w, atoms_[NetWmState], XCB_ATOM_ATOM, kMaxStates),
                 property(w, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 1),
                 property(w, atoms_[NetWmPid], XCB_ATOM_CARDINAL, 1)});
        }
        std::vector<DesktopWindow> out;
        out.reserve(ids.size());
        for (size_t i = 0; i < ids.size(); ++i) {
            const Pending& p = pending[i];
            bool gone = false;
            auto attributes = fetch(conn_, xcb_get_window_attributes_reply, p.attributes, &gone);
            auto netName = fetch(conn_, xcb_get_property_reply, p.netName, &gone);
            auto name = fetch(conn_, xcb_get_property_reply, p.name, &gone);
            auto wmClass = fetch(conn_, xcb_get_property_reply, p.wmClass, &gone);
            auto state = fetch(conn_, xcb_get_property_reply, p.state, &gone);
            auto transientFor = fetch(conn_, xcb_get_property_reply, p.transientFor, &gone);
            auto pid = fetch(conn_, xcb_get_property_reply, p.pid, &gone);
            if (gone || !attributes) continue;
            DesktopWindow d;
            d.handle = ids[i];
            d.title = titleOf(netName.get(), name.get());
            d.className = classOf(wmClass.get());
            bool hidden = false;
            for (uint32_t a : valueWords(state.get(), XCB_ATOM_ATOM, kMaxStates))
                hidden = hidden || a == atoms_[NetWmStateHidden];
            d.visible = attributes->map_state == XCB_MAP_STATE_VIEWABLE && !hidden;
            const std::vector<uint32_t> owner = valueWords(transientFor.get(), XCB_ATOM_WINDOW, 1);
            d.owned = !owner.empty() && owner[0] != XCB_NONE;
            const std::vector<uint32_t> process = valueWords(pid.get(), XCB_ATOM_CARDINAL, 1);
            d.pid = process.empty() ? 0 : static_cast<long>(process[0]);
            out.push_back(std::move(d));
        }
        return out;
    }

    bool postToRoot(unsigned long long window, xcb_atom_t type,
                    std::initializer_list<uint32_t> data) {
        xcb_client_message_event_t event;
        static_assert(sizeof event == 32, "X events are 32 bytes");
        std::memset(&event, 0, sizeof event);
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = static_cast<xcb_window_t>(window);
        event.type = type;
        size_t i = 0;
        for (uint32_t d : data)
            if (i < 5) event.data.data32[i++] = d;
        xcb_send_event(conn_, 0, root_,
                       XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&event));
        return xcb_flush(conn_) > 0;
    }

    std::mutex mutex_;
    const std::string display_;
    xcb_connection_t* conn_ = nullptr;
    xcb_window_t root_ = XCB_NONE;
    xcb_atom_t atoms_[AtomCount] = {};
};

} // namespace

std::unique_ptr<DesktopWindows> makeX11DesktopWindows() {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return nullptr;
    auto windows = std::make_unique<X11DesktopWindows>(display);
    if (!windows->open()) return nullptr;
    return windows;
}

} // namespace tavomi
