#pragma once

// Makes the app's one Appearance the QML singleton `Appearance` of the module Mossgate, which
// Theme reads its colours from.

#include <QQmlEngine>

#include "app/Appearance.hpp"

namespace mossgate {

struct AppearanceSingleton {
    Q_GADGET
    QML_FOREIGN(mossgate::Appearance)
    QML_NAMED_ELEMENT(Appearance)
    QML_SINGLETON

  public:
    // Set before the QML engine loads the module.
    static void setInstance(Appearance* appearance);
    static Appearance* create(QQmlEngine* engine, QJSEngine*);
};

}  // namespace mossgate
