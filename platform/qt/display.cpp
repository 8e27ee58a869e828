// Starting Qt's GUI: Qt alone picks the platform, in its own order and from its own plugins; the
// program only listens to what Qt says meanwhile and, when Qt gives up, says why in one line.
#include "platform/qt/display.h"

#include <unistd.h>

#include <QGuiApplication>
#include <QScreen>
#include <QString>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/qt/qt_widgets.h"
#include "platform/ui/application.h"

namespace ui::qt {

namespace {

struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};

// Qt's messages while the QApplication is being made, from whichever thread Qt speaks on. It
// holds nothing once Qt has started, so nothing of it needs tearing down at exit.
struct Holding {
    std::mutex lock;
    bool active = false;
    QtMessageHandler previous = nullptr;
    std::vector<HeldMessage> messages;
};

Holding& Held() {
    static Holding holding;
    return holding;
}

// Platforms that start but draw only Vulkan windows: a widget window on them stays invisible
// (Qt warns, and paints into memory nobody shows).
constexpr const char* kWidgetlessPlatforms[] = {"vkkhrdisplay"};

// The text inside the first pair of double quotes after `prefix`, when `text` starts with it.
bool QuotedAfter(const QString& text, const char* prefix, QString* quoted) {
    if (!text.startsWith(QLatin1String(prefix))) return false;
    const qsizetype open = text.indexOf(QLatin1Char('"'), qsizetype(std::strlen(prefix)));
    const qsizetype close = open < 0 ? -1 : text.indexOf(QLatin1Char('"'), open + 1);
    if (close < 0) return false;
    *quoted = text.mid(open + 1, close - open - 1);
    return true;
}

QString FirstLine(const QString& text) {
    return text.section(QLatin1Char('\n'), 0, 0).trimmed();
}

// Qt's first line without its closing stop, to stand among the program's reasons.
QString Sentence(const QString& text) {
    QString line = FirstLine(text);
    while (line.endsWith(QLatin1Char('.')) || line.endsWith(QLatin1Char('!'))) line.chop(1);
    return line;
}

// What Qt reported about each platform it tried, in its order, in the program's words. Qt names
// each platform it gave up on; the platform's own message before that says why, where the
// program knows how to read it, and Qt's words say it otherwise.
std::vector<QString> Reasons(const std::vector<HeldMessage>& messages) {
    std::vector<QString> reasons;
    std::vector<QString> platformSaid;  // since Qt last named a platform
    QString lastWarning;
    for (const HeldMessage& message : messages) {
        const QString& text = message.text;
        QString name;
        if (QuotedAfter(text, "Could not find the Qt platform plugin", &name)) {
            reasons.push_back(QStringLiteral("Qt has no platform plugin \"%1\"").arg(name));
            platformSaid.clear();
            lastWarning.clear();
        } else if (QuotedAfter(text, "Could not load the Qt platform plugin", &name)) {
            if (platformSaid.empty())
                reasons.push_back(
                    lastWarning.isEmpty()
                        ? QStringLiteral("Qt could not start its platform plugin \"%1\"").arg(name)
                        : QStringLiteral("%1: Qt could not start its platform plugin \"%2\"")
                              .arg(lastWarning, name));
            reasons.insert(reasons.end(), platformSaid.begin(), platformSaid.end());
            platformSaid.clear();
            lastWarning.clear();
        } else if (message.category == "qt.qpa.xcb" &&
                   text.startsWith(QLatin1String("could not connect to display"))) {
            const QString display =
                text.mid(qsizetype(sizeof "could not connect to display") - 1).trimmed();
            platformSaid.push_back(display.isEmpty()
                                       ? QStringLiteral("DISPLAY is not set")
                                       : QStringLiteral("cannot open the X display ") + display);
        } else if (text.startsWith(QLatin1String("Failed to open framebuffer "))) {
            platformSaid.push_back(QStringLiteral("cannot open the framebuffer ") +
                                   text.section(QLatin1Char(' '), 4, 4));
        } else if (message.category.startsWith("qt.qpa.wayland") && platformSaid.empty()) {
            platformSaid.push_back(
                QStringLiteral("no Wayland compositor (%1)").arg(FirstLine(text)));
        } else if (message.type != QtDebugMsg && message.type != QtInfoMsg) {
            lastWarning = Sentence(text);
        }
    }
    // What a platform said that started after all (a framebuffer without its device).
    reasons.insert(reasons.end(), platformSaid.begin(), platformSaid.end());
    return reasons;
}

std::string CannotOpen(const std::vector<QString>& reasons) {
    QString message = QStringLiteral("Cannot open a display");
    for (std::size_t i = 0; i < reasons.size(); ++i)
        message += (i == 0 ? QStringLiteral(": ") : QStringLiteral("; ")) + reasons[i];
    return FromQt(message);
}

// Qt's last word: it gave up on every platform, or the one that started ended the process.
std::string FatalReason(const std::vector<HeldMessage>& messages, const QString& fatal) {
    std::vector<QString> reasons = Reasons(messages);
    const QString platform = QGuiApplication::platformName();
    if (!platform.isEmpty()) {
        reasons.push_back(Sentence(fatal));
        reasons.push_back(
            QStringLiteral("the platform \"%1\" cannot show this window").arg(platform));
    } else if (reasons.empty()) {
        const char* asked = std::getenv("QT_QPA_PLATFORM");
        reasons.push_back(asked != nullptr && asked[0] != '\0'
                              ? QStringLiteral("QT_QPA_PLATFORM names no platform")
                              : FirstLine(fatal));
    }
    return CannotOpen(reasons);
}

void Hold(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    Holding& holding = Held();
    std::unique_lock<std::mutex> lock(holding.lock);
    if (!holding.active) {
        // A thread that spoke just as Qt finished starting.
        const QtMessageHandler previous = holding.previous;
        lock.unlock();
        previous(type, context, text);
        return;
    }
    if (type == QtFatalMsg) {
        // Qt aborts once this returns; nothing of the program exists yet that would need ending.
        WriteStartupFailure(FatalReason(holding.messages, text));
        _exit(1);
    }
    holding.messages.push_back({type, QByteArray(context.category), text});
}

// A copy of what has been held so far.
std::vector<HeldMessage> HeldSoFar() {
    Holding& holding = Held();
    const std::lock_guard<std::mutex> lock(holding.lock);
    return holding.messages;
}

// Stops holding; what was held goes to the handler that was there before, as it came, or nowhere.
void StopHolding(bool passOn) {
    Holding& holding = Held();
    qInstallMessageHandler(holding.previous);
    std::vector<HeldMessage> messages;
    {
        const std::lock_guard<std::mutex> lock(holding.lock);
        holding.active = false;
        messages.swap(holding.messages);
    }
    if (passOn)
        for (const HeldMessage& message : messages)
            holding.previous(message.type,
                             QMessageLogContext(nullptr, 0, nullptr, message.category.constData()),
                             message.text);
}

}  // namespace

std::unique_ptr<QApplication> StartGui(int& argc, char** argv) {
    Holding& holding = Held();
    {
        const std::lock_guard<std::mutex> lock(holding.lock);
        holding.messages.clear();
        holding.previous = qInstallMessageHandler(&Hold);
        holding.active = true;
    }
    auto application = std::make_unique<QApplication>(argc, argv);

    std::vector<QString> reasons;
    const QString platform = QGuiApplication::platformName();
    if (QGuiApplication::primaryScreen() == nullptr) {
        reasons = Reasons(HeldSoFar());
        if (reasons.empty())
            reasons.push_back(QStringLiteral("the platform \"%1\" has no screen").arg(platform));
    } else {
        for (const char* widgetless : kWidgetlessPlatforms)
            if (platform == QLatin1String(widgetless))
                reasons.push_back(
                    QStringLiteral("the platform \"%1\" cannot show this window").arg(platform));
    }
    if (!reasons.empty()) {
        // As when Qt gives up itself: a platform in this state is not one to close down through.
        WriteStartupFailure(CannotOpen(reasons));
        _exit(1);
    }
    StopHolding(true);
    return application;
}

}  // namespace ui::qt
