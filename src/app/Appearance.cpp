#include "app/Appearance.hpp"

#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformtheme.h>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QMetaType>
#include <QStyleHints>
#include <QThreadPool>
#include <cmath>
#include <condition_variable>
#include <mutex>

namespace mossgate {
namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");

// WCAG's relative luminance of an sRGB colour.
double luminance(const QColor& colour) {
    auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

QDBusMessage readCall(const QString& method) {
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, method);
    call << appearanceGroup << colorSchemeKey;
    return call;
}

// The answer of a portal without the method: an older one has no ReadOne.
bool unknownMethod(const QDBusMessage& reply) {
    return reply.type() == QDBusMessage::ErrorMessage &&
           reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod");
}

std::optional<uint> colorSchemeIn(const QDBusMessage& reply) {
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
    return Appearance::colorSchemeOf(reply.arguments().constFirst());
}

}  // namespace

struct Appearance::PortalReading {
    std::mutex mutex;
    std::condition_variable answered;
    Appearance* owner = nullptr;  // null once the Appearance is gone
    bool done = false;            // the first read is over
    bool taken = false;
    std::optional<uint> colorScheme;
};

Appearance::Appearance(const QPalette& desktopPalette, QObject* parent)
    : QObject(parent), bus_(QString()), desktopPalette_(desktopPalette) {
    decide();
}

Appearance::~Appearance() {
    if (portalReading_) {
        const std::lock_guard lock(portalReading_->mutex);
        portalReading_->owner = nullptr;
    }
    if (subscribed_)
        bus_.disconnect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                        SLOT(onSettingChanged(QDBusMessage)));
}

QWindow* Appearance::startUp(bool askPortal, const std::function<QWindow*()>& makeWindow) {
    const auto firstFrameDeadline = std::chrono::steady_clock::now() + portalTimeout;
    const bool asking = askPortal && !portalReading_;
    if (asking) {
        portalReading_ = std::make_shared<PortalReading>();
        portalReading_->owner = this;
        // The pool: a quit does not wait long for it (main).
        QThreadPool::globalInstance()->start([reading = portalReading_] { readPortal(reading); });
    }
    QWindow* window = makeWindow();
    if (asking) takeFirstAnswer(firstFrameDeadline);
    followDesktop(window);
    return window;
}

void Appearance::readPortal(const std::shared_ptr<PortalReading>& reading) {
    // Blocks until the bus answers: for D-Bus's own time-out, or for good when it never does.
    QDBusConnection bus = QDBusConnection::sessionBus();
    // As briefly as the first frame waits: the answer after that comes from askAgain. A window
    // that takes longer to load than that still gets an answer that came while it loaded.
    const std::optional<uint> colorScheme = bus.isConnected() ? readColorScheme(bus) : std::nullopt;

    const std::lock_guard lock(reading->mutex);
    reading->done = true;
    reading->colorScheme = colorScheme;
    reading->answered.notify_all();
    Appearance* owner = reading->owner;
    if (!owner) return;
    // For when the first frame did not wait for it.
    QMetaObject::invokeMethod(
        owner, [owner] { owner->takeFirstAnswer(std::chrono::steady_clock::now()); }, Qt::QueuedConnection);
    if (!bus.isConnected()) return;
    // By the portal's name, so a portal that starts later is heard too. The slot takes the whole
    // message: Qt 6.4 matches a slot taking a QDBusVariant only once its D-Bus types are set up.
    const bool subscribed = bus.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"),
                                        owner, SLOT(onSettingChanged(QDBusMessage)));
    QMetaObject::invokeMethod(
        owner,
        [owner, bus, subscribed] {
            owner->bus_ = bus;
            owner->subscribed_ = subscribed;
            owner->askAgain(QStringLiteral("ReadOne"));
        },
        Qt::QueuedConnection);
}

void Appearance::takeFirstAnswer(std::chrono::steady_clock::time_point until) {
    std::unique_lock lock(portalReading_->mutex);
    if (!portalReading_->answered.wait_until(lock, until, [this] { return portalReading_->done; }) ||
        portalReading_->taken)
        return;
    portalReading_->taken = true;
    const std::optional<uint> colorScheme = portalReading_->colorScheme;
    lock.unlock();
    setColorScheme(colorScheme);
}

std::optional<uint> Appearance::readColorScheme(const QDBusConnection& bus, std::chrono::milliseconds timeout) {
    if (!bus.isConnected()) return std::nullopt;
    QElapsedTimer clock;
    clock.start();
    QDBusMessage reply = bus.call(readCall(QStringLiteral("ReadOne")), QDBus::Block, static_cast<int>(timeout.count()));
    if (unknownMethod(reply)) {
        const qint64 left = timeout.count() - clock.elapsed();
        if (left <= 0) return std::nullopt;
        reply = bus.call(readCall(QStringLiteral("Read")), QDBus::Block, static_cast<int>(left));
    }
    return colorSchemeIn(reply);
}

// In case the setting changed between the first answer and the subscription, or the first answer
// came too late for the first frame: as long as D-Bus lets a call wait (its default time-out), as a
// portal it starts on demand can take seconds. A failure or no answer leaves the answer in force.
void Appearance::askAgain(const QString& method) {
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(readCall(method)), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, method] {
        watcher->deleteLater();
        const QDBusMessage reply = watcher->reply();
        if (unknownMethod(reply) && method == QLatin1String("ReadOne"))
            askAgain(QStringLiteral("Read"));
        else if (reply.type() == QDBusMessage::ReplyMessage)
            setColorScheme(colorSchemeIn(reply));
    });
}

bool Appearance::prefersDark(std::optional<uint> colorScheme, const QPalette& desktopPalette) {
    if (colorScheme == 1u) return true;
    if (colorScheme == 2u) return false;
    return luminance(desktopPalette.color(QPalette::Active, QPalette::Window)) <
           luminance(desktopPalette.color(QPalette::Active, QPalette::WindowText));
}

std::optional<uint> Appearance::colorSchemeOf(const QVariant& value) {
    QVariant inner = value;
    for (int depth = 0; depth < 3 && inner.metaType() == QMetaType::fromType<QDBusVariant>(); ++depth)
        inner = qvariant_cast<QDBusVariant>(inner).variant();
    switch (inner.metaType().id()) {
        case QMetaType::UInt:
        case QMetaType::Int:
        case QMetaType::UShort:
        case QMetaType::Short:
        case QMetaType::UChar:
        case QMetaType::ULongLong:
        case QMetaType::LongLong: {
            bool ok = false;
            const qlonglong number = inner.toLongLong(&ok);
            if (ok && number >= 0 && number <= 0xffffffffLL) return static_cast<uint>(number);
            return std::nullopt;
        }
        default:
            return std::nullopt;
    }
}

void Appearance::onSettingChanged(const QDBusMessage& message) {
    const QVariantList arguments = message.arguments();
    if (arguments.size() != 3 || arguments[0].toString() != appearanceGroup ||
        arguments[1].toString() != colorSchemeKey)
        return;
    setColorScheme(colorSchemeOf(arguments[2]));
}

QPalette Appearance::platformPalette() {
    // Qt offers no public way to it: the application palette is the app's own once it is set.
    const QPlatformTheme* theme = QGuiApplicationPrivate::platformTheme();
    const QPalette* palette = theme ? theme->palette(QPlatformTheme::SystemPalette) : nullptr;
    return palette ? *palette : QPalette(Qt::gray);
}

void Appearance::setDesktopPalette(const QPalette& desktopPalette) {
    desktopPalette_ = desktopPalette;
    decide();
}

void Appearance::followDesktop(QWindow* window) {
    if (!window) return;
    // Every platform theme announces a change as ThemeChange to each window; from Qt 6.5 a change
    // of the light or dark scheme is also a signal of its own.
    window->installEventFilter(this);
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    connect(QGuiApplication::styleHints(), &QStyleHints::colorSchemeChanged, this,
            [this] { setDesktopPalette(platformPalette()); });
#endif
}

bool Appearance::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ThemeChange) setDesktopPalette(platformPalette());
    return QObject::eventFilter(watched, event);
}

void Appearance::setColorScheme(std::optional<uint> colorScheme) {
    colorScheme_ = colorScheme;
    decide();
}

void Appearance::decide() {
    const bool dark = prefersDark(colorScheme_, desktopPalette_);
    if (dark == dark_) return;
    dark_ = dark;
    palette_ = dark ? ThemePalette::dark() : ThemePalette::light();
    emit darkChanged();
}

}  // namespace mossgate
