// The UI tests run the app's window under a real Qt GUI application on the offscreen platform.
#include <QQmlExtensionPlugin>

#include "app/ui/UiTestSupport.hpp"

Q_IMPORT_QML_PLUGIN(MossgatePlugin)

int main(int argc, char** argv) {
    return mossgate::testing::runUiTests(argc, argv);
}
