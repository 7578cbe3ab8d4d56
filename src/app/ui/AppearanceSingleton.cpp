/*
 * Keeps the Appearance given to setInstance and hands it to each QML engine that creates the
 * singleton, marked as C++-owned.
 */
#include "app/ui/AppearanceSingleton.hpp"

#include <QPointer>

namespace mossgate {
namespace {
QPointer<Appearance>& instance() {
    // A QPointer reads null once its Appearance is destroyed.
    static QPointer<Appearance> appearance;
    return appearance;
}
}  // namespace

void AppearanceSingleton::setInstance(Appearance* appearance) {
    instance() = appearance;
}

Appearance* AppearanceSingleton::create(QQmlEngine*, QJSEngine*) {
    Appearance* appearance = instance();
    // Owned by MossgateApp, which outlives the engine.
    QQmlEngine::setObjectOwnership(appearance, QQmlEngine::CppOwnership);
    return appearance;
}

}  // namespace mossgate
