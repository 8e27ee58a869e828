// The display side of the Qt backend: whether the platform Qt will pick can start, and the X11
// window properties Qt leaves unset, spoken in xcb, the protocol library Qt itself uses.
#include "platform/qt/display.h"

#include <QtGui/qguiapplication_platform.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibrary>
#include <QLibraryInfo>
#include <QPluginLoader>
#include <QWidget>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include "platform/ui/exception.h"

namespace ui::qt {

namespace {

bool IsSet(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && value[0] != '\0';
}

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (;;) {
        const std::size_t to = text.find(separator, from);
        parts.push_back(text.substr(from, to == std::string::npos ? std::string::npos : to - from));
        if (to == std::string::npos) return parts;
        from = to + 1;
    }
}

// The platforms Qt tries, first to last, each as "name" or "name:options": QT_QPA_PLATFORM when
// set, else X11 when DISPLAY is set, with Wayland ahead of it in a Wayland session, and X11 as
// the build's default at the end.
std::vector<std::string> PlatformsQtTries() {
    if (IsSet("QT_QPA_PLATFORM")) {
        std::vector<std::string> tried;
        for (const std::string& entry : Split(std::getenv("QT_QPA_PLATFORM"), ';'))
            if (!entry.empty()) tried.push_back(entry);
        return tried;
    }
    std::vector<std::string> tried;
    const char* session = std::getenv("XDG_SESSION_TYPE");
    if (IsSet("WAYLAND_DISPLAY") || (session != nullptr && std::strcmp(session, "wayland") == 0))
        tried.push_back("wayland");
    tried.push_back("xcb");
    return tried;
}

// Every platform plugin Qt can load, by the keys it answers to, lower case as Qt compares them.
std::set<std::string> InstalledPlatforms() {
    QStringList folders;
    if (IsSet("QT_QPA_PLATFORM_PLUGIN_PATH"))
        folders += QString::fromLocal8Bit(std::getenv("QT_QPA_PLATFORM_PLUGIN_PATH"))
                       .split(QDir::listSeparator(), Qt::SkipEmptyParts);
    if (IsSet("QT_PLUGIN_PATH"))
        for (const QString& folder : QString::fromLocal8Bit(std::getenv("QT_PLUGIN_PATH"))
                                         .split(QDir::listSeparator(), Qt::SkipEmptyParts))
            folders += folder + QStringLiteral("/platforms");
    folders += QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms");
    folders +=
        QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() + QStringLiteral("/platforms");

    std::set<std::string> keys;
    for (const QString& folder : folders) {
        const QDir dir(folder);
        for (const QString& file : dir.entryList(QDir::Files)) {
            if (!QLibrary::isLibrary(file)) continue;
            const QJsonObject meta = QPluginLoader(dir.filePath(file)).metaData();
            for (const QJsonValue key : meta.value(QStringLiteral("MetaData"))
                                            .toObject()
                                            .value(QStringLiteral("Keys"))
                                            .toArray())
                keys.insert(Lower(key.toString().toStdString()));
        }
    }
    return keys;
}

// The value of `name=value` among a platform's options ("linuxfb:fb=/dev/fb1:size=...").
std::string Option(const std::vector<std::string>& options, const std::string& name) {
    for (const std::string& option : options)
        if (option.rfind(name + "=", 0) == 0) return option.substr(name.size() + 1);
    return {};
}

// Whether a Wayland compositor answers on the socket Qt's Wayland client would use.
bool WaylandCompositorAnswers(std::string* why) {
    if (IsSet("WAYLAND_SOCKET")) return true;  // handed over already connected
    std::string socketName =
        IsSet("WAYLAND_DISPLAY") ? std::getenv("WAYLAND_DISPLAY") : "wayland-0";
    if (socketName[0] != '/') {
        if (!IsSet("XDG_RUNTIME_DIR")) {
            *why = "no Wayland compositor: XDG_RUNTIME_DIR is not set";
            return false;
        }
        socketName = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/" + socketName;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socketName.size() >= sizeof address.sun_path) {
        *why = "no Wayland compositor at " + socketName;
        return false;
    }
    socketName.copy(address.sun_path, sizeof address.sun_path - 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool answered =
        fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0) ::close(fd);
    if (!answered) *why = "no Wayland compositor at " + socketName;
    return answered;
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
    const std::set<std::string> installed = InstalledPlatforms();
    std::vector<std::string> reasons;
    for (const std::string& entry : PlatformsQtTries()) {
        const std::vector<std::string> parts = Split(entry, ':');
        const std::vector<std::string> options(parts.begin() + 1, parts.end());
        const std::string name = Lower(parts.front());
        if (installed.count(name) == 0) {
            reasons.push_back("Qt has no platform plugin \"" + parts.front() + "\"");
            continue;
        }
        if (name == "xcb") {
            xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
            if (xcb_connection_has_error(connection) == 0)
                return std::unique_ptr<DisplayCheck>(new DisplayCheck(connection));
            xcb_disconnect(connection);
            if (!IsSet("DISPLAY"))
                reasons.push_back("DISPLAY is not set");
            else
                reasons.push_back(std::string("cannot open the X display ") +
                                  std::getenv("DISPLAY"));
        } else if (name.rfind("wayland", 0) == 0) {
            std::string why;
            if (WaylandCompositorAnswers(&why)) return nullptr;
            reasons.push_back(why);
        } else if (name == "offscreen" || name == "minimal" || name == "vnc") {
            return nullptr;  // they need no device: they draw into memory or serve it
        } else if (name == "linuxfb") {
            std::string device = Option(options, "fb");
            if (device.empty()) device = "/dev/fb0";
            const int fd = ::open(device.c_str(), O_RDWR | O_CLOEXEC);
            if (fd >= 0) {
                ::close(fd);
                return nullptr;
            }
            reasons.push_back("cannot open the framebuffer " + device);
        } else {
            // eglfs, minimalegl, vkkhrdisplay and the like: their failures end the process
            // inside Qt, and some cannot show widgets at all.
            reasons.push_back("the platform \"" + parts.front() + "\" cannot show this window");
        }
    }
    std::string message = "Cannot open a display";
    for (std::size_t i = 0; i < reasons.size(); ++i) message += (i == 0 ? ": " : "; ") + reasons[i];
    if (reasons.empty()) message += ": QT_QPA_PLATFORM names no platform";
    throw Exception(message);
}

DisplayCheck::~DisplayCheck() {
    if (connection_ != nullptr) xcb_disconnect(static_cast<xcb_connection_t*>(connection_));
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
