// Mossgate, the setup app: one window over the one AppState.
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QQuickStyle>

#include "app/AppState.hpp"
#include "app/ui/AppStateSingleton.hpp"
#include "core/ConfigStore.hpp"
#include "core/KeychainStore.hpp"
#include "core/MossgateConstants.hpp"

Q_IMPORT_QML_PLUGIN(MossgatePlugin)

int main(int argc, char* argv[]) {
    using namespace mossgate;
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QString::fromUtf8(MossgateConstants::productName.data()));
    QGuiApplication::setApplicationVersion(QString::fromUtf8(MossgateConstants::version.data()));
    QGuiApplication::setOrganizationDomain(QStringLiteral("brackwell.com"));
    QGuiApplication::setDesktopFileName(QStringLiteral("com.brackwell.mossgate"));
    QQuickStyle::setStyle(QStringLiteral("Fusion"));

    AppState state(AppState::Dependencies::standard());
    AppStateSingleton::setInstance(&state);

    QQmlApplicationEngine engine;
    QObject::connect(&state, &AppState::languageChanged, &engine, &QQmlEngine::retranslate);
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Mossgate/Main.qml")));
    if (engine.rootObjects().isEmpty()) return 1;
    return QGuiApplication::exec();
}
