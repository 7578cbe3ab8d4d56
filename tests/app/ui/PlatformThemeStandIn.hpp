#pragma once

// The desktop's own palette as a test chooses it: a platform theme that takes the platform's own
// place while it lives and answers everything as that one does but its palette, and tells the app
// of a change as a platform theme does (a theme change to every window). No platform that runs
// headless here changes its palette at run time.
//
//   PlatformThemeStandIn desktop;         // the platform's palette until told otherwise
//   desktop.setPalette(darkPalette);      // before the app starts
//   desktop.change(darkPalette);          // while it runs: the theme change, delivered

#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformtheme.h>
#include <qpa/qwindowsysteminterface.h>
#include <QFileInfo>

namespace mossgate::testing {

class PlatformThemeStandIn : public QPlatformTheme {
  public:
    PlatformThemeStandIn() : own_(QGuiApplicationPrivate::platform_theme), palette_(platformPalette()) {
        QGuiApplicationPrivate::platform_theme = this;
    }
    ~PlatformThemeStandIn() override { QGuiApplicationPrivate::platform_theme = own_; }
    PlatformThemeStandIn(const PlatformThemeStandIn&) = delete;
    PlatformThemeStandIn& operator=(const PlatformThemeStandIn&) = delete;

    // The platform's own palette, which this one starts from.
    QPalette platformPalette() const {
        const QPalette* own = own_ ? own_->palette() : nullptr;
        return own ? *own : QPalette(Qt::gray);
    }
    void setPalette(const QPalette& palette) { palette_ = palette; }
    // The desktop changes its palette and the platform says so; handled before this returns.
    void change(const QPalette& palette) {
        palette_ = palette;
        QWindowSystemInterface::handleThemeChange();
        QWindowSystemInterface::flushWindowSystemEvents();
    }

    const QPalette* palette(Palette type) const override {
        return type == SystemPalette ? &palette_ : own_->palette(type);
    }

    // The rest as the platform's own theme answers.
    QPlatformMenuItem* createPlatformMenuItem() const override { return own_->createPlatformMenuItem(); }
    QPlatformMenu* createPlatformMenu() const override { return own_->createPlatformMenu(); }
    QPlatformMenuBar* createPlatformMenuBar() const override { return own_->createPlatformMenuBar(); }
    void showPlatformMenuBar() override { own_->showPlatformMenuBar(); }
    bool usePlatformNativeDialog(DialogType type) const override { return own_->usePlatformNativeDialog(type); }
    QPlatformDialogHelper* createPlatformDialogHelper(DialogType type) const override {
        return own_->createPlatformDialogHelper(type);
    }
#ifndef QT_NO_SYSTEMTRAYICON
    QPlatformSystemTrayIcon* createPlatformSystemTrayIcon() const override {
        return own_->createPlatformSystemTrayIcon();
    }
#endif
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    void requestColorScheme(Qt::ColorScheme scheme) override {
        own_->requestColorScheme(scheme);
    }
#endif
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    Qt::ColorScheme colorScheme() const override {
        return own_->colorScheme();
    }
#else
    Appearance appearance() const override {
        return own_->appearance();
    }
#endif
    const QFont* font(Font type) const override {
        return own_->font(type);
    }
    QVariant themeHint(ThemeHint hint) const override {
        return own_->themeHint(hint);
    }
    QPixmap standardPixmap(StandardPixmap sp, const QSizeF& size) const override {
        return own_->standardPixmap(sp, size);
    }
    QIcon fileIcon(const QFileInfo& fileInfo, IconOptions options) const override {
        return own_->fileIcon(fileInfo, options);
    }
    QIconEngine* createIconEngine(const QString& iconName) const override {
        return own_->createIconEngine(iconName);
    }
#if QT_CONFIG(shortcut)
    QList<QKeySequence> keyBindings(QKeySequence::StandardKey key) const override {
        return own_->keyBindings(key);
    }
    QKeySequence standardButtonShortcut(int button) const override {
        return own_->standardButtonShortcut(button);
    }
#endif
    QString standardButtonText(int button) const override {
        return own_->standardButtonText(button);
    }

  private:
    QPlatformTheme* own_;
    QPalette palette_;
};

}  // namespace mossgate::testing
