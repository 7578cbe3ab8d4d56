// Mossgate, the setup app: one window over the one AppState.
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>

#include "app/AppState.hpp"
#include "app/ui/MossgateApp.hpp"
#include "app/ui/QtDesktopServices.hpp"
#include "core/ConfigStore.hpp"
#include "core/KeychainStore.hpp"

Q_IMPORT_QML_PLUGIN(MossgatePlugin)

int main(int argc, char* argv[]) {
    using namespace mossgate;
    QGuiApplication application(argc, argv);
    MossgateApp::configureApplication();

    auto desktop = std::make_shared<QtDesktopServices>();
    MossgateApp app(
        [desktop] {
            return std::make_unique<AppState>(AppState::Dependencies{
                ConfigStore::shared(), KeychainStore::shared(),
                [](const AppConfig& c, const std::string& p) { return IMAPClient::forConfig(c, p); }, desktop,
                nullptr, AppState::Settings::standard()});
        },
        desktop, MossgateApp::Settings::standard());

    QQmlApplicationEngine engine;
    if (!app.load(engine)) return 1;
    return QGuiApplication::exec();
}
