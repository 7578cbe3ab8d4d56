#pragma once

// Makes the process's one AppState the QML singleton `AppState` of the module Mossgate, so the
// screens bind to it by name and qmllint / the QML compiler know its type.

#include <QQmlEngine>

#include "app/AppState.hpp"

namespace mossgate {

struct AppStateSingleton {
    Q_GADGET
    QML_FOREIGN(mossgate::AppState)
    QML_NAMED_ELEMENT(AppState)
    QML_SINGLETON

  public:
    // Set once before the first QML engine loads the module.
    static void setInstance(AppState* state);
    static AppState* create(QQmlEngine* engine, QJSEngine*);
};

struct AppConfigModelForeign {
    Q_GADGET
    QML_FOREIGN(mossgate::AppConfigModel)
    QML_NAMED_ELEMENT(AppConfigModel)
    QML_UNCREATABLE("owned by AppState")
};

struct SafetySettingsModelForeign {
    Q_GADGET
    QML_FOREIGN(mossgate::SafetySettingsModel)
    QML_NAMED_ELEMENT(SafetySettingsModel)
    QML_UNCREATABLE("owned by AppState")
};

struct LogListModelForeign {
    Q_GADGET
    QML_FOREIGN(mossgate::LogListModel)
    QML_NAMED_ELEMENT(LogListModel)
    QML_UNCREATABLE("owned by AppState")
};

}  // namespace mossgate
