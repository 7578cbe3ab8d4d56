// A bare Qt Quick window with the app's style and fonts, reporting its first frame on standard
// error as Mossgate does (MOSSGATE_REPORT_FIRST_FRAME, MOSSGATE_QUIT_AFTER_FIRST_FRAME).
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <cstdio>

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Fusion"));
    QFont font = QGuiApplication::font();
    // The CJK family with its fallback is set only when it is installed; otherwise the default
    // font stays.
    if (QFontDatabase::hasFamily(QStringLiteral("Noto Sans CJK JP")))
        font.setFamilies({QStringLiteral("Noto Sans CJK JP"), QStringLiteral("DejaVu Sans")});
    QGuiApplication::setFont(font);
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/MossgateBare/BareWindow.qml")));
    // Without a root object the program exits before writing any marker, which the launcher
    // reports as no frame drawn.
    if (engine.rootObjects().isEmpty()) return 1;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    // frameSwapped comes for every frame and may come from the render thread. The queued
    // connection runs the lambda on the application thread, and the static flag lets only the
    // first frame write and quit.
    QObject::connect(window, &QQuickWindow::frameSwapped, &app, [] {
        static bool reported = false;
        if (reported) return;
        reported = true;
        std::fprintf(stderr, "first-frame\n");
        std::fflush(stderr);
        if (qEnvironmentVariableIsSet("MOSSGATE_QUIT_AFTER_FIRST_FRAME")) QGuiApplication::quit();
    }, Qt::QueuedConnection);
    return QGuiApplication::exec();
}
