// Mossgate, the setup app: one window over the one AppState.
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>

#include "app/AppState.hpp"
#include "app/ui/MossgateApp.hpp"

Q_IMPORT_QML_PLUGIN(MossgatePlugin)

int main(int argc, char* argv[]) {
    using namespace mossgate;
    QGuiApplication application(argc, argv);
    MossgateApp::configureApplication();
    MossgateApp app([] { return std::make_unique<AppState>(AppState::Dependencies::standard()); });
    QQmlApplicationEngine engine;
    if (!app.load(engine)) return 1;
    return QGuiApplication::exec();
}
