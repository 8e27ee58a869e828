// Starting Qt's GUI: Qt alone picks the platform, in its own order and from its own plugins; the
// program only listens to what Qt says meanwhile and, when Qt gives up, says why in one line.
#include "platform/qt/display.h"

#include <unistd.h>

#include <QGuiApplication>
#include <QScreen>
#include <QString>
#include <QStringList>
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
// (Qt warns, and paints into memory nobody shows). Asking the platform itself would take a probe
// window, and the first window on X fixes the class every later one carries in WM_CLASS.
constexpr const char* kWidgetlessPlatforms[] = {"vkkhrdisplay"};

// The category Qt gives up on a platform in; each message of it names the platform in quotes.
constexpr const char* kPluginCategory = "qt.qpa.plugin";

// The first double-quoted word of a message: how Qt names the platform it speaks of.
QString QuotedName(const QString& text) {
    const qsizetype open = text.indexOf(QLatin1Char('"'));
    const qsizetype close = open < 0 ? -1 : text.indexOf(QLatin1Char('"'), open + 1);
    return close < 0 ? QString() : text.mid(open + 1, close - open - 1);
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

// The value of `key=` among the arguments QT_QPA_PLATFORM gives the platform ("name:a=1,b=2").
QString PlatformArgument(const QString& platform, const QString& key, const QString& fallback) {
    const QString asked = qEnvironmentVariable("QT_QPA_PLATFORM");
    for (const QString& entry : asked.split(QLatin1Char(';'))) {
        if (entry.section(QLatin1Char(':'), 0, 0).compare(platform, Qt::CaseInsensitive) != 0)
            continue;
        for (const QString& argument : entry.section(QLatin1Char(':'), 1).split(QLatin1Char(',')))
            if (argument.startsWith(key + QLatin1Char('='))) return argument.mid(key.size() + 1);
    }
    return fallback;
}

// What a platform that spoke while it failed could not open, in the program's words, for the
// platforms whose input is a display the user names: the X server from DISPLAY, a framebuffer
// device from the platform's `fb` argument. Empty for the others, whose own words are shown.
QString CouldNotOpen(const QString& platform) {
    if (platform.compare(QLatin1String("xcb"), Qt::CaseInsensitive) == 0) {
        const QString display = qEnvironmentVariable("DISPLAY");
        return display.isEmpty() ? QStringLiteral("DISPLAY is not set")
                                 : QStringLiteral("cannot open the X display ") + display;
    }
    if (platform.compare(QLatin1String("linuxfb"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("cannot open the framebuffer ") +
               PlatformArgument(platform, QStringLiteral("fb"), QStringLiteral("/dev/fb0"));
    return {};
}

// Why `platform` failed, given the last thing it said before Qt gave up on it (empty if silent).
QString PlatformReason(const QString& platform, const QString& said) {
    if (!said.isEmpty()) {
        const QString opened = CouldNotOpen(platform);
        if (!opened.isEmpty()) return opened;
        return QStringLiteral("%1: Qt could not start its platform plugin \"%2\"")
            .arg(Sentence(said), platform);
    }
    return QStringLiteral("Qt could not start its platform plugin \"%1\"").arg(platform);
}

// What Qt reported about each platform it gave up on, in its order, in the program's words. Qt
// names each such platform in a message of its plugin category, a warning when it found no plugin
// of that name and only a note when it found one that did not start; what was said since the
// message before came from that platform as it tried.
std::vector<QString> Reasons(const std::vector<HeldMessage>& messages,
                             QString* saidSince = nullptr) {
    std::vector<QString> reasons;
    QString said;
    for (const HeldMessage& message : messages) {
        if (message.category == kPluginCategory) {
            const QString name = QuotedName(message.text);
            if (name.isEmpty()) continue;
            reasons.push_back(message.type == QtWarningMsg
                                  ? QStringLiteral("Qt has no platform plugin \"%1\"").arg(name)
                                  : PlatformReason(name, said));
            said.clear();
        } else if (message.type != QtDebugMsg && message.type != QtInfoMsg) {
            said = message.text;
        }
    }
    if (saidSince != nullptr) *saidSince = said;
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
        // Qt named no platform it gave up on: the list it was given is empty, or the user's
        // logging rules silence Qt's plugin category.
        const QString asked = qEnvironmentVariable("QT_QPA_PLATFORM");
        if (asked.isEmpty())
            reasons.push_back(FirstLine(fatal));
        else if (asked.split(QLatin1Char(';'), Qt::SkipEmptyParts).isEmpty())
            reasons.push_back(QStringLiteral("QT_QPA_PLATFORM names no platform"));
        else
            reasons.push_back(
                QStringLiteral("Qt could not start a platform of QT_QPA_PLATFORM \"%1\"")
                    .arg(asked));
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

// Why the platform that started has no screen, from the last thing it said as it started.
QString NoScreen(const QString& platform, const QString& said) {
    const QString opened = said.isEmpty() ? QString() : CouldNotOpen(platform);
    return opened.isEmpty() ? QStringLiteral("the platform \"%1\" has no screen").arg(platform)
                            : opened;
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
        QString said;
        reasons = Reasons(HeldSoFar(), &said);
        reasons.push_back(NoScreen(platform, said));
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
