#include "app/ui/MossgateApp.hpp"

#include <QElapsedTimer>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QIcon>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <cstdio>
#include <vector>

#include "app/ui/AppStateSingleton.hpp"
#include "app/ui/AppearanceSingleton.hpp"
#include "app/ui/IconProvider.hpp"
#include "app/ui/TextFieldAccessible.hpp"
#include "core/MossgateConstants.hpp"
#include "core/SessionBus.hpp"

namespace mossgate {
namespace {
QPointer<MossgateApp>& current() {
    static QPointer<MossgateApp> app;
    return app;
}
QString fromView(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Every role of `palette` into a Qt Quick palette (a window's, a popup's), through its QML groups.
void setQuickPalette(QObject* owner, const QPalette& palette) {
    auto* quick = owner->property("palette").value<QObject*>();
    if (!quick) return;
    static const std::pair<QPalette::ColorRole, const char*> roles[] = {
        {QPalette::Window, "window"},
        {QPalette::WindowText, "windowText"},
        {QPalette::Base, "base"},
        {QPalette::AlternateBase, "alternateBase"},
        {QPalette::Text, "text"},
        {QPalette::PlaceholderText, "placeholderText"},
        {QPalette::Button, "button"},
        {QPalette::ButtonText, "buttonText"},
        {QPalette::BrightText, "brightText"},
        {QPalette::Highlight, "highlight"},
        {QPalette::HighlightedText, "highlightedText"},
        {QPalette::Link, "link"},
        {QPalette::LinkVisited, "linkVisited"},
        {QPalette::ToolTipBase, "toolTipBase"},
        {QPalette::ToolTipText, "toolTipText"},
        {QPalette::Light, "light"},
        {QPalette::Midlight, "midlight"},
        {QPalette::Mid, "mid"},
        {QPalette::Dark, "dark"},
        {QPalette::Shadow, "shadow"},
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
        {QPalette::Accent, "accent"},
#endif
    };
    for (const auto& [role, property] : roles) quick->setProperty(property, palette.color(QPalette::Active, role));
    if (auto* disabled = quick->property("disabled").value<QObject*>())
        for (const auto& [role, property] : roles)
            disabled->setProperty(property, palette.color(QPalette::Disabled, role));
}

// The items under `item` that draw with their palette: controls, labels, fields.
void collectPaletteUsers(QQuickItem* item, std::vector<QQuickItem*>& users) {
    if (item->inherits("QQuickControl") || item->inherits("QQuickLabel") || item->inherits("QQuickTextField") ||
        item->inherits("QQuickTextArea"))
        users.push_back(item);
    for (QQuickItem* child : item->childItems()) collectPaletteUsers(child, users);
}

// Qt Quick's controls take their colours from the window's palette, which starts from the style's
// own (Qt 6.4 does not follow the application palette). A change reaches what is in the window,
// but not the controls already made inside a popup (an open sheet, the menus), so each of those
// gets the palette itself.
void setWindowPalette(QQuickWindow* window, const QPalette& palette) {
    if (!window) return;
    setQuickPalette(window, palette);
    for (QObject* o : window->findChildren<QObject*>()) {
        if (!o->inherits("QQuickPopup")) continue;
        setQuickPalette(o, palette);
        auto* content = o->property("contentItem").value<QQuickItem*>();
        auto* popupItem = content ? content->parentItem() : nullptr;
        if (!popupItem) continue;
        std::vector<QQuickItem*> users;
        collectPaletteUsers(popupItem, users);
        for (QQuickItem* user : users) setQuickPalette(user, palette);
    }
}
}  // namespace

MossgateApp::MossgateApp(StateFactory makeState, QObject* parent) : QObject(parent), makeState_(std::move(makeState)) {
    current() = this;
}

MossgateApp::~MossgateApp() {
    // So a process that makes the app again (the UI tests) finds the desktop's palette as it was.
    if (appearance_) QGuiApplication::setPalette(paletteBefore_);
}

void MossgateApp::configureApplication() {
    QGuiApplication::setApplicationName(fromView(MossgateConstants::productName));
    QGuiApplication::setApplicationDisplayName(fromView(MossgateConstants::productName));
    QGuiApplication::setApplicationVersion(fromView(MossgateConstants::version));
    QGuiApplication::setOrganizationDomain(QStringLiteral("brackwell.com"));
    // The window's application id: the desktop shows the icon of com.brackwell.mossgate.desktop.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.brackwell.mossgate"));
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/com.brackwell.mossgate.svg")));
    QQuickStyle::setStyle(QStringLiteral("Fusion"));
    // Noto Sans CJK JP draws Latin and Japanese alike; without it Qt's fallback could pick a
    // Chinese or Korean cut for the kanji.
    QFont font = QGuiApplication::font();
    QStringList families;
    for (const QString& family : {QStringLiteral("Noto Sans CJK JP"), QStringLiteral("DejaVu Sans")})
        if (QFontDatabase::hasFamily(family)) families << family;
    if (!families.isEmpty()) font.setFamilies(families);
    font.setPixelSize(14);
    QGuiApplication::setFont(font);
}

AppState& MossgateApp::state() {
    if (!state_) state_ = makeState_();
    return *state_;
}

bool MossgateApp::load(QQmlApplicationEngine& engine) {
    engine_ = &engine;
    if (!appearance_) {
        paletteBefore_ = QGuiApplication::palette();
        appearance_ = std::make_unique<Appearance>(Appearance::platformPalette());
        connect(appearance_.get(), &Appearance::darkChanged, this, &MossgateApp::applyPalette);
        applyPalette();
    }
    AppearanceSingleton::setInstance(appearance_.get());
    // Qt 6.4 does not look for modules in the resources by itself; the screens in subfolders find
    // their module's types (components/, screens/) through this path.
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    AppStateSingleton::setInstance(&state());
    engine.addImageProvider(QStringLiteral("icon"), new IconProvider);
    connect(&state(), &AppState::languageChanged, &engine, &QQmlEngine::retranslate);
    // A quit held for the keyring goes on once it is done (queued: out of the state's own call).
    connect(&state(), &AppState::readyToQuit, QCoreApplication::instance(), &QCoreApplication::quit,
            Qt::QueuedConnection);
    // The portal is asked while the window loads. With no bus announced there is no portal to ask,
    // and asking would have D-Bus start a bus.
    auto* shown = qobject_cast<QQuickWindow*>(appearance_->startUp(SessionBus::isAnnounced(), [&]() -> QWindow* {
        engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Mossgate/Main.qml")));
        // After loading: Qt Quick installs its own factory when its module is first imported. No
        // screen with a text field is ever the first one, so none was made before.
        TextFieldAccessible::install();
        return window();
    }));
    if (!shown) return false;
    // Before the first frame, which the event loop draws.
    setWindowPalette(shown, appearance_->palette().toQPalette());
    // For the start-up benchmark: the time of the first frame, on standard error.
    if (qEnvironmentVariableIsSet("MOSSGATE_REPORT_FIRST_FRAME")) {
        connect(
            shown, &QQuickWindow::frameSwapped, this,
            [] {
                static bool reported = false;
                if (reported) return;
                reported = true;
                std::fprintf(stderr, "first-frame\n");
                std::fflush(stderr);
                if (qEnvironmentVariableIsSet("MOSSGATE_QUIT_AFTER_FIRST_FRAME")) QGuiApplication::quit();
            },
            Qt::QueuedConnection);
    }
    return true;
}

void MossgateApp::applyPalette() {
    const QPalette palette = appearance_->palette().toQPalette();
    QGuiApplication::setPalette(palette);
    setWindowPalette(window(), palette);
}

QQuickWindow* MossgateApp::window() const {
    if (!engine_ || engine_->rootObjects().isEmpty()) return nullptr;
    return qobject_cast<QQuickWindow*>(engine_->rootObjects().constFirst());
}

QString MossgateApp::productName() const {
    return fromView(MossgateConstants::productName);
}

QString MossgateApp::version() const {
    return fromView(MossgateConstants::version);
}

QString MossgateApp::credits() const {
    return QStringLiteral(
        "Mossgate lets AI assistants search, summarise and sort your iCloud Mail inbox, under safety "
        "settings you choose. Your iCloud app password stays in the desktop keyring and is never sent "
        "anywhere but Apple's IMAP server.");
}

QString MossgateApp::rightsLine() const {
    return QStringLiteral("© 2026 Brackwell");
}

MossgateApp* MossgateApp::create(QQmlEngine*, QJSEngine*) {
    MossgateApp* app = current();
    QQmlEngine::setObjectOwnership(app, QQmlEngine::CppOwnership);
    return app;
}

}  // namespace mossgate
