// Mossgate, the setup app: one window over the one AppState.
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

int main(int argc, char* argv[]) {
    using namespace mossgate;
    // The keyring is reached through the session bus; a launcher may leave its address out. Before
    // Qt starts its threads, and so that Qt's own D-Bus use finds the same bus.
    SessionBus::announce();
    QGuiApplication application(argc, argv);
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
