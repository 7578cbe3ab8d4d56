#pragma once

// AppState: the one observable object of the setup app. It holds the working copy of the
// configuration, the password field, the connection test, the mirrored log, the toast, the current
// onboarding screen, the Advanced sheet, the Claude Desktop registration and the UI language.
// Everything is read and written on the main thread; the keyring work (one call at a time, in the
// order asked), the connection test and the wait for the desktop client run off it and report back
// on the main thread. No operation throws to a screen: each reports through `toast`,
// `connectionState` or its result.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTranslator>
#include <QVariantList>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/AppConfigModel.hpp"
#include "app/AppServices.hpp"
#include "app/LogListModel.hpp"
#include "app/SerialQueue.hpp"
#include "core/AppLanguage.hpp"
#include "core/ConfigStore.hpp"
#include "core/KeychainStore.hpp"
#include "core/LogEntry.hpp"
#include "imap/IMAPConnectionTest.hpp"

namespace mossgate {

class AppState : public QObject {
    Q_OBJECT
    Q_PROPERTY(mossgate::AppConfigModel* config READ config CONSTANT)
    Q_PROPERTY(QString passwordInput READ passwordInput WRITE setPasswordInput NOTIFY passwordInputChanged)
    Q_PROPERTY(bool hasSavedPassword READ hasSavedPassword NOTIFY hasSavedPasswordChanged)
    // A typed password is being stored in the keyring (which may wait for the desktop's prompt).
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)
    // A quit waits for the keyring work asked before it (the toast says so meanwhile).
    Q_PROPERTY(bool quitting READ quitting NOTIFY quittingChanged)
    Q_PROPERTY(ConnectionState connectionState READ connectionState NOTIFY connectionStateChanged)
    // The message of a finished test (success or failure); empty otherwise.
    Q_PROPERTY(QString connectionMessage READ connectionMessage NOTIFY connectionStateChanged)
    Q_PROPERTY(mossgate::LogListModel* logs READ logs CONSTANT)
    // The eight newest lines, newest first (Status tab).
    Q_PROPERTY(mossgate::LogListModel* recentLogs READ recentLogs CONSTANT)
    // Empty when no notice is shown; while a quit waits, the notice that it waits.
    Q_PROPERTY(QString toast READ toast NOTIFY toastChanged)
    Q_PROPERTY(FlowStep flowStep READ flowStep NOTIFY flowStepChanged)
    Q_PROPERTY(bool showAdvanced READ showAdvanced WRITE setShowAdvanced NOTIFY showAdvancedChanged)
    Q_PROPERTY(bool claudeDesktopConfigured READ claudeDesktopConfigured NOTIFY claudeDesktopConfiguredChanged)
    // "en" or "ja".
    Q_PROPERTY(QString language READ languageCode NOTIFY languageChanged)
    Q_PROPERTY(bool isJapanese READ isJapanese NOTIFY languageChanged)
    // [{code: "en", name: "English"}, {code: "ja", name: "日本語"}]
    Q_PROPERTY(QVariantList languages READ languages CONSTANT)
    Q_PROPERTY(bool isFullySetUp READ isFullySetUp NOTIFY isFullySetUpChanged)
    Q_PROPERTY(bool isClaudeDesktopInstalled READ isClaudeDesktopInstalled NOTIFY claudeDesktopInstalledChanged)
    // A restart of Claude Desktop is under way; the restart buttons wait for it.
    Q_PROPERTY(bool restartingClaudeDesktop READ restartingClaudeDesktop NOTIFY restartingClaudeDesktopChanged)
    // The command line shown on the connect screen and copied by copyClaudeCodeCommand(); the notice
    // in its place when the settings folder's name cannot be written into it.
    Q_PROPERTY(QString claudeCodeCommand READ claudeCodeCommand CONSTANT)
    Q_PROPERTY(QString configFilePath READ configFilePath CONSTANT)

  public:
    // Values start with a capital letter, as QML needs.
    enum class FlowStep { ChooseLanguage, Welcome, SignIn, ChooseMode, Connect, Home };
    Q_ENUM(FlowStep)
    enum class ConnectionState { Idle, Testing, Success, Failure };
    Q_ENUM(ConnectionState)

    struct Settings {
        std::filesystem::path claudeDesktopConfigFile;  // claude_desktop_config.json
        // Empty: the helper next to this program, else fallbackCLIHelperPath.
        std::string cliHelperPath;
        std::string appleIDPage;
        std::string appPasswordHelpJapanese;
        std::string claudeDesktopDownloadPage;
        // The locale-neutral form of the app-password help page (Help menu).
        std::string appPasswordHelp;
        // The desktop entry id of the desktop client ("claude-desktop.desktop").
        std::string claudeDesktopEntryId;
        // Where the helper is installed when none sits next to this program.
        std::string fallbackCLIHelperPath;
        std::chrono::milliseconds quitBound{5000};
        std::chrono::milliseconds toastDuration{3000};
        // The standard ones when left empty.
        static Settings standard();
    };

    struct Dependencies {
        ConfigStore store;
        KeychainStore keychain;
        IMAPClientFactory makeClient;
        std::shared_ptr<DesktopServices> desktop;
        std::shared_ptr<DesktopClientControl> desktopClient;
        Settings settings;
        // The real stores, IMAP client, desktop services and Claude Desktop control of this
        // computer, with the standard settings.
        static Dependencies standard();
    };

    explicit AppState(Dependencies deps, QObject* parent = nullptr);
    ~AppState() override;

    AppConfigModel* config() const { return config_; }
    QString passwordInput() const { return passwordInput_; }
    void setPasswordInput(const QString& text);
    bool hasSavedPassword() const { return hasSavedPassword_; }
    bool saving() const { return saving_; }
    bool quitting() const { return quitting_; }
    ConnectionState connectionState() const { return connectionState_; }
    QString connectionMessage() const { return connectionMessage_; }
    LogListModel* logs() const { return logs_; }
    LogListModel* recentLogs() const { return recentLogs_; }
    QString toast() const { return quitting_ ? quitNotice_ : toast_; }
    FlowStep flowStep() const { return flowStep_; }
    bool showAdvanced() const { return showAdvanced_; }
    void setShowAdvanced(bool shown);
    bool claudeDesktopConfigured() const { return claudeDesktopConfigured_; }
    AppLanguage language() const { return language_; }
    QString languageCode() const;
    bool isJapanese() const { return language_ == AppLanguage::japanese; }
    QVariantList languages() const;
    bool isFullySetUp() const;
    bool isClaudeDesktopInstalled() const;
    bool restartingClaudeDesktop() const { return restarting_; }
    QString claudeCodeCommand() const;
    QString configFilePath() const;

    const ConfigStore& store() const { return store_; }

    // The app texts made by the state, in the current language.
    Q_INVOKABLE void showToast(const QString& message);
    // Sets and saves the language; a save that fails is told by the toast, and the language is
    // used all the same.
    Q_INVOKABLE void setLanguage(const QString& code);
    Q_INVOKABLE void chooseLanguage(const QString& code);
    void setLanguage(AppLanguage language);
    void chooseLanguage(AppLanguage language);
    Q_INVOKABLE void goTo(mossgate::AppState::FlowStep step);
    // Refused or failed at once: false. Otherwise true; a typed password is then stored off the main
    // thread (`saving` meanwhile), and a failure there is told by the toast.
    Q_INVOKABLE bool save();
    // The sign-in screen's connect action: save, then test once the save went through. Ignored while
    // a password is still being stored.
    Q_INVOKABLE void connectAndContinue();
    Q_INVOKABLE void loadKeychainState();
    // Writes the configuration while an address is set. A write that fails is told by the toast, and
    // the safety settings go back to the file's, the ones the helper goes on with.
    Q_INVOKABLE void persistConfigQuietly();
    Q_INVOKABLE void setMode(bool allowChanges);
    Q_INVOKABLE void testConnection();
    Q_INVOKABLE void deletePassword();
    // Manage tab, "Sign in again": connection state back to idle, sheet closed, sign-in shown.
    Q_INVOKABLE void signInAgain();
    // Manage tab, "Redo AI connection": sheet closed, connect screen shown.
    Q_INVOKABLE void redoAIConnection();
    Q_INVOKABLE void clearLogs();
    Q_INVOKABLE void openSettingsFolder();
    // Every way of quitting asks here first. True: nothing holds the quit. False: keyring work is
    // pending or running (a password being stored, a prompt open); the quit waits for it, and
    // readyToQuit() follows once it is done, unless it fails: then the quit is dropped and the
    // toast tells the keyring's reason.
    Q_INVOKABLE bool requestQuit();

    // Desktop client registration and clipboard texts.
    Q_INVOKABLE QString cliHelperPath() const;
    Q_INVOKABLE void refreshClaudeStatus();
    // Tells the screens to read isClaudeDesktopInstalled again (it is looked up on every read).
    Q_INVOKABLE void refreshClaudeDesktopInstalled();
    Q_INVOKABLE void setupClaudeDesktop();
    Q_INVOKABLE void restartClaudeDesktop();
    Q_INVOKABLE void copyClaudeCodeCommand();
    Q_INVOKABLE void copyMCPConfig();
    Q_INVOKABLE QString mcpConfigJSON() const;
    Q_INVOKABLE void openAppleIDPage();
    Q_INVOKABLE void openAppPasswordHelp();
    Q_INVOKABLE void openClaudeDesktopDownload();
    // The locale-neutral help page (the Help menu's item).
    Q_INVOKABLE void openAppPasswordHelpNeutral();

  signals:
    void passwordInputChanged();
    void hasSavedPasswordChanged();
    void savingChanged();
    void connectionStateChanged();
    void toastChanged();
    void flowStepChanged();
    void showAdvancedChanged();
    void claudeDesktopConfiguredChanged();
    void claudeDesktopInstalledChanged();
    void restartingClaudeDesktopChanged();
    void languageChanged();
    void isFullySetUpChanged();
    void quittingChanged();
    // The keyring work that held a quit is done: quit now.
    void readyToQuit();

  private:
    // ... implementation details are the state's own.
    void applyLanguage(AppLanguage language);
    // Runs `work` on the keyring queue and `then` with its result on the main thread.
    template <typename Work, typename Then>
    void onKeyringQueue(Work work, Then then);
    void finishKeyringJob();
    // A keyring call failed: a quit waiting for it does not go on.
    void keyringFailed();
    void setQuitting(bool value);
    void applyTranslator();
    void appendLog(const LogEntry& entry);
    // What the keyring said of the stored password.
    struct Presence {
        bool present = false;
        std::string failure;  // why it could not be read (a locked keyring, say); empty when it answered
    };
    bool save(std::function<void()> then);
    void finishSave(const QString& typed, const std::string& account, const std::optional<std::string>& failure,
                    const std::function<void()>& then);
    void reportSaveFailure(const std::string& detail);
    // "Couldn't save: " and why, the notice of every save that fails.
    void showNotSaved(const std::string& detail);
    void setSaving(bool value);
    void applyPresence(const std::string& email, const Presence& presence);
    void finishDeletePassword(const std::string& email, std::string reason, const Presence& presence);
    void setHasSavedPassword(bool value);
    void setConnection(ConnectionState state, const QString& message);
    void runConnectionTest(const AppConfig& config, const std::string& password);
    void finishConnectionTest(bool noPassword, const IMAPConnectionTestResult& result);
    void finishRestart(DesktopClientControl::QuitResult result);
    void setRestarting(bool restarting);
    void openSetting(const std::string& address);
    QString toQString(const std::string& text) const { return QString::fromStdString(text); }

    ConfigStore store_;
    KeychainStore keychain_;
    Dependencies deps_;
    AppConfigModel* config_ = nullptr;
    LogListModel* logs_ = nullptr;
    LogListModel* recentLogs_ = nullptr;
    QString passwordInput_;
    bool hasSavedPassword_ = false;
    bool saving_ = false;
    ConnectionState connectionState_ = ConnectionState::Idle;
    QString connectionMessage_;
    QString toast_;
    FlowStep flowStep_ = FlowStep::ChooseLanguage;
    bool showAdvanced_ = false;
    bool claudeDesktopConfigured_ = false;
    bool restarting_ = false;
    AppLanguage language_ = AppLanguage::english;
    QTranslator* translator_ = nullptr;
    bool translatorInstalled_ = false;
    bool persisting_ = true;
    // Keyring jobs posted whose results have not been applied yet.
    int keyringJobs_ = 0;
    bool quitting_ = false;
    QString quitNotice_;
    // Every keyring call of the state, one at a time, in the order asked.
    SerialQueue keyringQueue_;
};

}  // namespace mossgate
