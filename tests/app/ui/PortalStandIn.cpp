// A stand-in for the desktop portal's Settings interface on the session bus, for the appearance
// tests: it owns org.freedesktop.portal.Desktop and answers org.freedesktop.appearance color-scheme.
//   mossgate_portal_standin [--old] [--late MS] VALUE
// VALUE is the color-scheme number. --old: a portal from before ReadOne, whose Read wraps the value
// in one more variant. --late MS: every answer comes MS milliseconds late. It prints "ready" once it
// owns the name; each number it reads on standard input becomes the new value, announced with
// SettingChanged; it ends with its input.
#include <unistd.h>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QSocketNotifier>
#include <QStringList>
#include <QTimer>
#include <cstdio>
#include <string>

namespace {

// Only this one group and key pair is answered; a Read or ReadOne for any other pair, or with a
// different number of arguments, gets the portal's NotFound error.
const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
const QString interface = QStringLiteral("org.freedesktop.portal.Settings");
const QString group = QStringLiteral("org.freedesktop.appearance");
const QString key = QStringLiteral("color-scheme");

// A virtual object answers every message sent to the path itself, so ReadOne can be left out of
// both introspection and dispatch when old_ is set.
class Settings : public QDBusVirtualObject {
  public:
    Settings(uint value, bool old, int lateMs) : value_(value), old_(old), lateMs_(lateMs) {}

    // The value is stored before the signal goes out, so a Read that follows the signal already
    // returns the new number; the signal carries it in one variant whether or not old_ is set.
    void set(uint value) {
        value_ = value;
        QDBusMessage signal = QDBusMessage::createSignal(path, interface, QStringLiteral("SettingChanged"));
        signal << group << key << QVariant::fromValue(QDBusVariant(value));
        QDBusConnection::sessionBus().send(signal);
    }

    // Read and SettingChanged are always listed; ReadOne only without --old, so what a client
    // finds by introspection matches what it can call.
    QString introspect(const QString&) const override {
        QString methods = QStringLiteral(
            "<method name=\"Read\"><arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
            "<arg type=\"v\" direction=\"out\"/></method>"
            "<signal name=\"SettingChanged\"><arg type=\"s\"/><arg type=\"s\"/><arg type=\"v\"/></signal>");
        if (!old_)
            methods += QStringLiteral(
                "<method name=\"ReadOne\"><arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
                "<arg type=\"v\" direction=\"out\"/></method>");
        return QStringLiteral("<interface name=\"%1\">%2</interface>").arg(interface, methods);
    }

    // Returning false for another interface leaves the message unhandled by this object.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != interface) return false;
        // Under --old a ReadOne is treated like any unknown member and gets UnknownMethod.
        const bool readOne = message.member() == QLatin1String("ReadOne") && !old_;
        const bool read = message.member() == QLatin1String("Read");
        QDBusMessage reply;
        if (!readOne && !read) {
            reply = message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                                             QStringLiteral("No such method"));
        } else if (message.arguments().size() != 2 || message.arguments()[0].toString() != group ||
                   message.arguments()[1].toString() != key) {
            reply = message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                             QStringLiteral("Requested setting not found"));
        } else {
            const QVariant value = QVariant::fromValue(QDBusVariant(value_));
            // Read gets one more variant layer than ReadOne, whatever old_ is: with VALUE 1,
            // ReadOne replies with a variant holding the uint 1, while Read replies with a variant
            // holding that variant.
            reply = message.createReply(read ? QVariant::fromValue(QDBusVariant(value)) : value);
        }
        // With a delay of zero or less the reply goes out at once, and the result of send is the
        // result of the call.
        if (lateMs_ <= 0) return connection.send(reply);
        // The reply and connection are captured by value because they outlive this call; the
        // queued call sets up the timer from the event loop, not from inside handleMessage.
        // Returning true marks the message as handled even though the reply has not been sent yet.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [reply, connection, late = lateMs_] {
                QTimer::singleShot(late, QCoreApplication::instance(), [reply, connection] { connection.send(reply); });
            },
            Qt::QueuedConnection);
        return true;
    }

  private:
    uint value_;
    bool old_;
    int lateMs_;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    bool old = false;
    int lateMs = 0;
    // Options must come before the value; parsing stops at the first argument without "--". A
    // --late with nothing after it counts as an unknown option, and usage errors exit with 2.
    while (!args.isEmpty() && args.first().startsWith(QLatin1String("--"))) {
        const QString option = args.takeFirst();
        if (option == QLatin1String("--old")) {
            old = true;
        } else if (option == QLatin1String("--late") && !args.isEmpty()) {
            // A delay that is not a number becomes 0, meaning no delay.
            lateMs = args.takeFirst().toInt();
        } else {
            std::fprintf(stderr, "unknown option %s\n", qPrintable(option));
            return 2;
        }
    }
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: mossgate_portal_standin [--old] [--late MS] VALUE\n");
        return 2;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    // A VALUE that is not a number becomes 0.
    Settings settings(args.first().toUInt(), old, lateMs);
    // The object is registered before the name, so a client that sees the name can already reach
    // the path. DontQueueService makes the call fail instead of waiting in line behind another
    // owner.
    if (!bus.registerVirtualObject(path, &settings) ||
        bus.interface()->registerService(service, QDBusConnectionInterface::DontQueueService,
                                         QDBusConnectionInterface::DontAllowReplacement) !=
            QDBusConnectionInterface::ServiceRegistered) {
        std::fprintf(stderr, "cannot own %s on the session bus\n", qPrintable(service));
        return 1;
    }
    // The flush matters because stdout to a pipe is buffered, and the parent waits for this line.
    std::printf("ready\n");
    std::fflush(stdout);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    // line holds input across reads until a newline arrives, since one read may stop partway
    // through a line.
    std::string line;
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        // Zero means end of input and a negative value means an error; both end the program. The
        // notifier is turned off first so it does not fire again.
        if (n <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        line.append(buffer, static_cast<std::size_t>(n));
        // Each complete line is consumed, and anything after the last newline waits for more
        // input: from "1\n2" the value becomes 1 and "2" is kept.
        for (std::size_t end; (end = line.find('\n')) != std::string::npos; line.erase(0, end + 1)) {
            bool ok = false;
            // Blank or non-numeric lines are skipped; trimming accepts " 2\r" as 2.
            const uint value = QString::fromStdString(line.substr(0, end)).trimmed().toUInt(&ok);
            if (ok) settings.set(value);
        }
    });
    const int status = QCoreApplication::exec();
    // The name is released once the event loop ends.
    bus.unregisterService(service);
    return status;
}
