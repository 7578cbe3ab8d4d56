// The UI tests and the screenshot tour run the app's window under a real Qt GUI application on the
// offscreen platform (no display needed), with the app's own style and fonts.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QQmlExtensionPlugin>

#include "app/ui/MossgateApp.hpp"

Q_IMPORT_QML_PLUGIN(MossgatePlugin)

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
    ::testing::InitGoogleTest(&argc, argv);
    QGuiApplication app(argc, argv);
    mossgate::MossgateApp::configureApplication();
    return RUN_ALL_TESTS();
}
