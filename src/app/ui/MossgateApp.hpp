#pragma once

// MossgateApp: the setup app itself. It owns the one AppState (made on first use, kept for the
// life of the process) and the Appearance, sets the application palette from the Appearance's
// current palette (again whenever it changes, the portal's setting or the desktop's palette), puts up the one window
// (Main.qml) with its menus, and serves the window the About texts. The QML singleton `MossgateApp` of module Mossgate.

#include <QObject>
#include <QPalette>
#include <QQmlEngine>
#include <QString>
#include <functional>
#include <memory>

#include "app/AppState.hpp"
#include "app/Appearance.hpp"

class QQmlApplicationEngine;
class QQuickWindow;

namespace mossgate {

class MossgateApp : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString productName READ productName CONSTANT)
    Q_PROPERTY(QString version READ version CONSTANT)
    // The About dialog's paragraph and rights line.
    Q_PROPERTY(QString credits READ credits CONSTANT)
    Q_PROPERTY(QString rightsLine READ rightsLine CONSTANT)

  public:
    using StateFactory = std::function<std::unique_ptr<AppState>()>;

    explicit MossgateApp(StateFactory makeState, QObject* parent = nullptr);
    ~MossgateApp() override;

    // Application-wide look, once the QGuiApplication exists: names and desktop id, the Fusion
    // style, and a font list whose first family has the Japanese glyphs.
    static void configureApplication();

    // The state, made on first use.
    AppState& state();
    // Decides the appearance (the portal's setting, the desktop's palette from the platform theme)
    // and sets its palette, registers the singletons and the icon provider with `engine`, follows
    // the language, and loads the window, whose first frame is in the decided palette, and from
    // then on follows the desktop; false when the window could not be made.
    bool load(QQmlApplicationEngine& engine);
    QQuickWindow* window() const;

    QString productName() const;
    QString version() const;
    QString credits() const;
    QString rightsLine() const;

    static MossgateApp* create(QQmlEngine* engine, QJSEngine*);

  private:
    void applyPalette();

    StateFactory makeState_;
    std::unique_ptr<AppState> state_;
    // The application palette found before the app set its own, given back when the app goes.
    QPalette paletteBefore_;
    std::unique_ptr<Appearance> appearance_;
    QQmlApplicationEngine* engine_ = nullptr;
};

}  // namespace mossgate
