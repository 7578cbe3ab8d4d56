// Mossgate, the setup app: one window over the one AppState.
#include <QDBusConnection>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QThreadPool>

#include <cstdio>
#include <cstdlib>

#include "app/AppState.hpp"
#include "app/ui/MossgateApp.hpp"
#include "core/SessionBus.hpp"

Q_IMPORT_QML_PLUGIN(MossgatePlugin)

namespace {

// Where no bus of the user's was found, Qt's default session bus is a connection that failed at
// once, as if there were no bus at all: left to look for one itself, libdbus would take a bus the
// rule rejects or, with DISPLAY set, start one over X11 (dbus-launch) for the accessibility bridge,
// the platform theme or the portal. Qt hands its default bus out by connection name, so a
// connection made first under that name is what every sessionBus() gets.
void holdQtOffAnyOtherBus() {
    // An address of no known kind: refused without a socket opened or a process started.
    QDBusConnection::connectToBus(QStringLiteral("mossgate-no-session-bus:"), QStringLiteral("qt_default_session_bus"));
}

// GTK's accessibility bridge, which Qt's GTK platform theme (Qt's choice on GNOME-like desktops)
// starts while the application object is made, asks libdbus for the bus by itself. It reads
// NO_AT_BRIDGE then, once; the variable is set before any thread runs and removed once the
// application object exists, so the programs the app starts get the environment as it was. True
// when it was set here.
bool holdGtkOffAnyOtherBus() {
    if (qEnvironmentVariableIsSet("NO_AT_BRIDGE")) return false;
    qputenv("NO_AT_BRIDGE", "1");
    return true;
}

}  // namespace

int main(int argc, char* argv[]) {
    using namespace mossgate;
    // The keyring is reached through the session bus; a launcher may leave its address out. Before
    // Qt starts its threads, and so that Qt's own D-Bus use finds the same bus.
    SessionBus::announce();
    const bool busFound = SessionBus::isAnnounced();
    const bool heldGtk = !busFound && holdGtkOffAnyOtherBus();
    if (!busFound) holdQtOffAnyOtherBus();
    QGuiApplication application(argc, argv);
    if (heldGtk) qunsetenv("NO_AT_BRIDGE");
    MossgateApp::configureApplication();
    MossgateApp app([] { return std::make_unique<AppState>(AppState::Dependencies::standard()); });
    QQmlApplicationEngine engine;
    if (!app.load(engine)) return 1;
    const int status = QGuiApplication::exec();
    // The keyring work is done: the window held the quit until it was. A connection test can
    // block for its whole time-out, and the portal's reader on a bus that never answers for good;
    // their results have nowhere to go any more, so quitting does not wait for them. Everything
    // the state writes to disk was written on the main thread already.
    if (!QThreadPool::globalInstance()->waitForDone(2000)) {
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}
