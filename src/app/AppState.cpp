// Placeholder so the app builds while the state is written; every operation is filled in by the
// state's own change.
#include "app/AppState.hpp"

#include "core/ClientConfigBlock.hpp"

namespace mossgate {

AppState::Settings AppState::Settings::standard() {
    return {};
}

AppState::AppState(Dependencies deps, QObject* parent)
    : QObject(parent), store_(deps.store), keychain_(deps.keychain), deps_(std::move(deps)) {
    config_ = new AppConfigModel(store_.load(), this);
    logs_ = new LogListModel(LogListModel::Order::oldestFirst, 500, this);
    recentLogs_ = new LogListModel(LogListModel::Order::newestFirst, 8, this);
    if (config_->value().language) language_ = *config_->value().language;
}

AppState::~AppState() = default;

void AppState::setPasswordInput(const QString& text) {
    if (text == passwordInput_) return;
    passwordInput_ = text;
    emit passwordInputChanged();
}
void AppState::setShowAdvanced(bool shown) {
    if (shown == showAdvanced_) return;
    showAdvanced_ = shown;
    emit showAdvancedChanged();
}
QString AppState::languageCode() const {
    return QString::fromUtf8(rawValue(language_).data());
}
QVariantList AppState::languages() const {
    QVariantList out;
    for (AppLanguage l : allAppLanguages)
        out.push_back(QVariantMap{{"code", QString::fromUtf8(rawValue(l).data())},
                                  {"name", QString::fromUtf8(displayName(l).data())}});
    return out;
}
bool AppState::isFullySetUp() const { return !config_->value().email.empty() && hasSavedPassword_; }
bool AppState::isClaudeDesktopInstalled() const { return false; }
QString AppState::claudeCodeCommand() const { return {}; }
QString AppState::configFilePath() const { return QString::fromStdString(store_.configURL().string()); }
void AppState::showToast(const QString& message) {
    toast_ = message;
    emit toastChanged();
}
void AppState::setLanguage(const QString&) {}
void AppState::chooseLanguage(const QString&) {}
void AppState::setLanguage(AppLanguage) {}
void AppState::chooseLanguage(AppLanguage) {}
void AppState::goTo(FlowStep step) {
    flowStep_ = step;
    emit flowStepChanged();
}
bool AppState::save() { return false; }
void AppState::loadKeychainState() {}
void AppState::persistConfigQuietly() {}
void AppState::setMode(bool) {}
void AppState::testConnection() {}
void AppState::deletePassword() {}
void AppState::signInAgain() {}
void AppState::redoAIConnection() {}
void AppState::clearLogs() {}
void AppState::openSettingsFolder() {}
QString AppState::cliHelperPath() const { return {}; }
void AppState::refreshClaudeStatus() {}
void AppState::setupClaudeDesktop() {}
void AppState::restartClaudeDesktop() {}
void AppState::copyClaudeCodeCommand() {}
void AppState::copyMCPConfig() {}
QString AppState::mcpConfigJSON() const { return {}; }
void AppState::openAppleIDPage() {}
void AppState::openAppPasswordHelp() {}
void AppState::openClaudeDesktopDownload() {}

}  // namespace mossgate
