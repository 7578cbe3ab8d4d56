#include "app/ui/AppStateSingleton.hpp"

namespace mossgate {
namespace {
QPointer<AppState>& instance() {
    static QPointer<AppState> state;
    return state;
}
}  // namespace

void AppStateSingleton::setInstance(AppState* state) {
    instance() = state;
}

AppState* AppStateSingleton::create(QQmlEngine* engine, QJSEngine*) {
    AppState* state = instance();
    // The state outlives every engine; QML must not take it over.
    QQmlEngine::setObjectOwnership(state, QQmlEngine::CppOwnership);
    Q_UNUSED(engine);
    return state;
}

}  // namespace mossgate
