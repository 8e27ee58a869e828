// The X11 side of the Qt backend, spoken in xcb, the protocol library Qt itself uses.
#include "qt/display.h"

#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWidget>
#include <cstdlib>
#include <cstring>

#include "ui/exception.h"

namespace ui::qt {

namespace {

bool IsSet(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && value[0] != '\0';
}

// Qt picks X11 unless its own variable names another platform. A Wayland session is left to Qt
// too: its Wayland plugin may serve where no X server runs.
bool QtWillUseX11() {
    if (IsSet("QT_QPA_PLATFORM"))
        return std::strncmp(std::getenv("QT_QPA_PLATFORM"), "xcb", 3) == 0;
    return !IsSet("WAYLAND_DISPLAY");
}

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (reply == nullptr) return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

bool IsAscii(const std::string& text) {
    for (unsigned char c : text)
        if (c >= 0x80) return false;
    return true;
}

}  // namespace

std::unique_ptr<DisplayCheck> DisplayCheck::Open() {
    if (!QtWillUseX11()) return nullptr;
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection) != 0) {
        xcb_disconnect(connection);
        if (!IsSet("DISPLAY")) throw Exception("Cannot open a display: DISPLAY is not set");
        throw Exception(std::string("Cannot open the X display ") + std::getenv("DISPLAY"));
    }
    return std::unique_ptr<DisplayCheck>(new DisplayCheck(connection));
}

DisplayCheck::~DisplayCheck() {
    xcb_disconnect(static_cast<xcb_connection_t*>(connection_));
}

void SetIconName(QWidget* window, const std::string& name) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr) return;
    xcb_connection_t* connection = x11->connection();
    const auto id = static_cast<xcb_window_t>(window->winId());
    const auto length = static_cast<uint32_t>(name.size());

    const xcb_atom_t utf8 = Atom(connection, "UTF8_STRING");
    // WM_ICON_NAME is Latin-1 by its type STRING; a name beyond ASCII goes out as UTF-8, which is
    // what readers of the property accept in practice.
    const xcb_atom_t legacyType =
        IsAscii(name) || utf8 == XCB_ATOM_NONE ? xcb_atom_t{XCB_ATOM_STRING} : utf8;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_ICON_NAME, legacyType, 8,
                        length, name.data());
    const xcb_atom_t netIconName = Atom(connection, "_NET_WM_ICON_NAME");
    if (netIconName != XCB_ATOM_NONE && utf8 != XCB_ATOM_NONE)
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, netIconName, utf8, 8, length,
                            name.data());
    xcb_flush(connection);
}

}  // namespace ui::qt
