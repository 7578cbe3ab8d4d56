/*
 * Drives the setup app's screens: it holds the editable configuration model, the flow step, the
 * toast, the connection-test and restart states, and turns user actions into saves, keyring work
 * and desktop calls. Keyring calls run one after another through onKeyringQueue and count as
 * pending jobs, so a quit can wait for them. IMAP tests and client restarts run on the global
 * thread pool. Both kinds of result come back to the main thread only while the state still
 * exists. Edits of the configuration model are written by persistConfigQuietly while persisting_
 * is true; methods that save explicitly clear the flag around setValue, so one change is not
 * written twice. Log entries reach two list models through the shared log buffer's one append
 * observer.
 */
#include "app/AppState.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>
#include <atomic>
#include <exception>
#include <string_view>

#include "app/ClaudeDesktopConfigFile.hpp"
#include "app/ClaudeDesktopControl.hpp"
#include "app/LinuxDesktopServices.hpp"
#include "core/AppLogger.hpp"
#include "core/ClientConfigBlock.hpp"
#include "core/JSONValue.hpp"
#include "core/KeychainError.hpp"
#include "core/LogBuffer.hpp"

#ifndef MOSSGATE_INSTALL_BINDIR
// Used by Settings::standard to build the fallback helper path when the build does not define the
// install directory.
#define MOSSGATE_INSTALL_BINDIR "/usr/local/bin"
#endif

namespace mossgate {

namespace {

using Category = AppLogger::Category;

// Which state holds the log buffer's one observer slot, so a state that goes away frees it only
// when it is still its own.
std::atomic<const AppState*> logObserverOwner{nullptr};

// Hands `result` to `then` on the main thread, unless the state is gone by then.
template <typename Then, typename Result>
void backOnMainThread(const QPointer<AppState>& guard, Then then, Result result) {
    // The application object is the context, so the queued lambda runs on the main thread. It is
    // not tied to the state, so the call is still delivered after the state is destroyed, and the
    // guard decides there. Without an application instance the result is dropped.
    QObject* context = QCoreApplication::instance();
    if (!context) return;
    QMetaObject::invokeMethod(
        context,
        [guard, then = std::move(then), result = std::move(result)]() mutable {
            // The QPointer turns null once the AppState is deleted, so a result that arrives late
            // is discarded instead of reaching a dead object.
            if (guard) then(*guard, std::move(result));
        },
        Qt::QueuedConnection);
}

// Runs `work` on a worker thread and `then` with its result on the main thread.
template <typename Work, typename Then>
void offMainThread(AppState* state, Work work, Then then) {
    // The guard is made on the calling thread, before the work starts, so a deletion during the
    // work is seen when the result comes back.
    QPointer<AppState> guard(state);
    QThreadPool::globalInstance()->start([guard, work = std::move(work), then = std::move(then)]() mutable {
        // work() runs on the pool thread; only its result, moved into the queued call, crosses
        // back to the main thread.
        backOnMainThread(guard, std::move(then), work());
    });
}

// Only space and tab count; newlines and other whitespace are kept.
bool isHorizontalSpace(char c) {
    return c == ' ' || c == '\t';
}

std::string trimmedHorizontal(const std::string& text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isHorizontalSpace(text[begin])) ++begin;
    while (end > begin && isHorizontalSpace(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

// Turns a captured exception into a message. KeychainError is tried first so its own description()
// is used; other standard exceptions give what(), and anything else gives a fixed text.
std::string describe(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const KeychainError& e) {
        return e.description();
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

// A password is there only when the store gives a non-empty text.
template <typename Presence>
Presence passwordPresence(const KeychainStore& keychain, const std::string& account) {
    // Starts as not present with an empty failure. A throwing read fills failure and leaves
    // present false, so callers must check failure before trusting present.
    Presence presence;
    try {
        const auto password = keychain.read(account);
        // Both a missing entry (nullopt) and an empty stored text count as no password.
        presence.present = password && !password->empty();
    } catch (...) {
        presence.failure = describe(std::current_exception());
    }
    return presence;
}

// Inside double quotes a POSIX shell still treats four characters specially, which a backslash
// makes literal; an interactive bash or zsh also expands history at "!", which nothing inside
// double quotes stops, so such a path goes in single quotes, where every character is literal.
QString shellQuoted(const QString& text) {
    // The reserve is only a size hint; escaping can make the result longer.
    QString out;
    out.reserve(text.size() + 2);
    // Single-quote branch: each ' becomes '\'' (close the quote, an escaped quote, reopen). For
    // example a!b'c becomes 'a!b'\''c'.
    if (text.contains(QLatin1Char('!'))) {
        out += QLatin1Char('\'');
        for (QChar c : text) {
            if (c == QLatin1Char('\''))
                out += QStringLiteral("'\\''");
            else
                out += c;
        }
        out += QLatin1Char('\'');
        return out;
    }
    // Double-quote branch: a backslash goes before each ", $, ` and \. For example /opt/my "app"
    // becomes "/opt/my \"app\"".
    out += QLatin1Char('"');
    for (QChar c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char('$') || c == QLatin1Char('`') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c;
    }
    out += QLatin1Char('"');
    return out;
}

// The notice for a configuration folder whose name cannot be written where clients read it (JSON,
// the clipboard and a command line carry text); none when it can.
std::optional<QString> unnamableFolderNotice(const std::optional<std::filesystem::path>& configHome) {
    // When ClientConfigBlock::canName accepts the folder, callers go on to build the command or
    // JSON. Otherwise they show this translated text, with %1 filled from shownName.
    if (ClientConfigBlock::canName(configHome)) return std::nullopt;
    return AppState::tr(
               "The settings folder's name isn't valid UTF-8, so AI clients can't be told where it is: %1. "
               "Start Mossgate with XDG_CONFIG_HOME naming a folder whose name is valid UTF-8.")
        .arg(QString::fromStdString(ClientConfigBlock::shownName(*configHome)));
}

}  // namespace

// After every keyring call asked before it, and before any after. The job counts as pending until
// `then` has run, so a quit waits for what it applies too.
template <typename Work, typename Then>
void AppState::onKeyringQueue(Work work, Then then) {
    // Counted when the job is asked for, not when it runs, so requestQuit sees it at once.
    ++keyringJobs_;
    QPointer<AppState> guard(this);
    // The job is posted to keyringQueue_, which keeps the order promised above. work() runs there,
    // and its result goes back through backOnMainThread.
    keyringQueue_.post([guard, work = std::move(work), then = std::move(then)]() mutable {
        backOnMainThread(
            guard,
            [then = std::move(then)](AppState& state, auto result) mutable {
                then(state, std::move(result));
                // Runs after then, so readyToQuit cannot fire before the result is applied. If the
                // state is gone, neither then nor this decrement runs.
                state.finishKeyringJob();
            },
            work());
    });
}

// Only the addresses, the desktop entry id and the helper fallback are set here; other fields,
// such as toastDuration and quitBound, keep their declared defaults.
AppState::Settings AppState::Settings::standard() {
    Settings s;
    s.claudeDesktopConfigFile = ClaudeDesktopConfigFile::defaultLocation();
    s.appleIDPage = "https://appleid.apple.com/";
    s.appPasswordHelp = "https://support.apple.com/en-us/102654";
    s.appPasswordHelpJapanese = "https://support.apple.com/ja-jp/102654";
    s.claudeDesktopDownloadPage = "https://claude.ai/download";
    s.claudeDesktopEntryId = "claude-desktop.desktop";
    s.fallbackCLIHelperPath = std::string(MOSSGATE_INSTALL_BINDIR) + "/mossgate-cli";
    return s;
}

AppState::Dependencies AppState::Dependencies::standard() {
    Settings settings = Settings::standard();
    // The client control is built with the entry id from the same settings it is returned with.
    auto client = std::make_shared<ClaudeDesktopControl>(settings.claudeDesktopEntryId);
    return {
        ConfigStore::shared(),
        KeychainStore::shared(),
        [](const AppConfig& config, const std::string& password) { return IMAPClient::forConfig(config, password); },
        std::make_shared<LinuxDesktopServices>(),
        std::move(client),
        std::move(settings)};
}

AppState::AppState(Dependencies deps, QObject* parent)
    : QObject(parent), store_(deps.store), keychain_(deps.keychain), deps_(std::move(deps)) {
    // Empty settings take the standard values, so a stand-in needs to name only what it changes.
    const Settings standard = Settings::standard();
    Settings& s = deps_.settings;
    if (s.claudeDesktopConfigFile.empty()) s.claudeDesktopConfigFile = standard.claudeDesktopConfigFile;
    if (s.appleIDPage.empty()) s.appleIDPage = standard.appleIDPage;
    if (s.appPasswordHelp.empty()) s.appPasswordHelp = standard.appPasswordHelp;
    if (s.appPasswordHelpJapanese.empty()) s.appPasswordHelpJapanese = standard.appPasswordHelpJapanese;
    if (s.claudeDesktopDownloadPage.empty()) s.claudeDesktopDownloadPage = standard.claudeDesktopDownloadPage;
    if (s.claudeDesktopEntryId.empty()) s.claudeDesktopEntryId = standard.claudeDesktopEntryId;
    if (s.fallbackCLIHelperPath.empty()) s.fallbackCLIHelperPath = standard.fallbackCLIHelperPath;

    // The configuration is loaded once, at construction; later saves write from this model.
    config_ = new AppConfigModel(store_.load(), this);
    // The full log list, oldest first, is bounded by the buffer's default limit. The recent list
    // is newest first and keeps 8 entries.
    logs_ = new LogListModel(LogListModel::Order::oldestFirst, LogBuffer::defaultLimit, this);
    recentLogs_ = new LogListModel(LogListModel::Order::newestFirst, 8, this);
    translator_ = new QTranslator(this);

    // A stored language wins. Otherwise the system default is used, but it is not saved, so
    // language stays unset in the configuration and the flow still starts at ChooseLanguage.
    language_ = config_->value().language.value_or(systemDefaultLanguage());
    // Runs before any tr() call below, so later texts come out in the chosen language.
    applyTranslator();

    // Seeds both lists with entries logged before this state existed. Later ones arrive through
    // the observer set below.
    const auto snapshot = LogBuffer::shared().snapshot();
    logs_->reset(snapshot);
    recentLogs_->reset(snapshot);

    // Must run before the flow step is chosen, which reads claudeDesktopConfigured_.
    refreshClaudeStatus();

    QPointer<AppState> guard(this);
    // Claims the buffer's one observer slot; a state made later takes it over.
    logObserverOwner = this;
    // The buffer may call this from whatever thread logs, so each entry is queued to the main
    // thread and appended only while the state is alive.
    LogBuffer::shared().setOnAppend([guard](const LogEntry& entry) {
        QObject* context = QCoreApplication::instance();
        if (!context) return;
        QMetaObject::invokeMethod(
            context,
            [guard, entry] {
                if (guard) guard->appendLog(entry);
            },
            Qt::QueuedConnection);
    });

    // Start step: with no language saved, ChooseLanguage; with no email, Welcome; otherwise Home
    // when the client's file already lists the server, else Connect.
    const AppConfig& config = config_->value();
    if (!config.language)
        flowStep_ = FlowStep::ChooseLanguage;
    else if (config.email.empty())
        flowStep_ = FlowStep::Welcome;
    else
        flowStep_ = claudeDesktopConfigured_ ? FlowStep::Home : FlowStep::Connect;

    // Every edit of the configuration is written at once while an address is set.
    connect(config_, &AppConfigModel::edited, this, [this] {
        // persisting_ is false while a method saves explicitly, so its own setValue does not
        // trigger a second write here.
        if (persisting_) persistConfigQuietly();
    });
    // changed covers an email edit, which can flip isFullySetUp.
    connect(config_, &AppConfigModel::changed, this, &AppState::isFullySetUpChanged);

    AppLogger::info(Category::app, "GUI launched");
}

// Clears the observer only if this state still owns the slot. A newer state's callback, installed
// after this one, is left in place.
AppState::~AppState() {
    const AppState* self = this;
    if (logObserverOwner.compare_exchange_strong(self, nullptr)) LogBuffer::shared().setOnAppend({});
    // Removes the translator only if it was installed; the QTranslator itself is deleted with this
    // object as its parent.
    if (translatorInstalled_) QCoreApplication::removeTranslator(translator_);
}

void AppState::appendLog(const LogEntry& entry) {
    logs_->append(entry);
    recentLogs_->append(entry);
}

void AppState::setPasswordInput(const QString& text) {
    // Like the other setters, it emits only on a real change, so bindings that write back do not
    // loop.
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

bool AppState::isFullySetUp() const {
    // Both parts are needed: an email in the configuration and a password known to be in the
    // keyring.
    return !config_->value().email.empty() && hasSavedPassword_;
}

bool AppState::isClaudeDesktopInstalled() const {
    // A missing client control counts as not installed.
    return deps_.desktopClient && deps_.desktopClient->isInstalled();
}

QString AppState::claudeCodeCommand() const {
    // Example: with a client config folder of /home/a/.cfg and a helper at /usr/bin/mossgate-cli,
    // the result is claude mcp add mossgate-mcp -e XDG_CONFIG_HOME="/home/a/.cfg" --
    // "/usr/bin/mossgate-cli" serve. With no folder to pass, the -e part is left out.
    const auto configHome = store_.configHomeForClients();
    if (const auto notice = unnamableFolderNotice(configHome)) return *notice;
    // After the name: Claude Code's -e takes every word up to the next option or "--".
    const QString env = configHome
                            ? QStringLiteral("-e XDG_CONFIG_HOME=") + shellQuoted(toQString(configHome->string())) + ' '
                            : QString();
    return QStringLiteral("claude mcp add mossgate-mcp ") + env + QStringLiteral("-- ") + shellQuoted(cliHelperPath()) +
           QStringLiteral(" serve");
}

QString AppState::configFilePath() const {
    return toQString(store_.configURL().string());
}

// Toast

void AppState::showToast(const QString& message) {
    // Each toast replaces the one shown, and each arms its own timer.
    toast_ = message;
    emit toastChanged();
    // A timer clears the toast only if it still shows that timer's message. For example, A is
    // shown, then B a second later; A's timer finds B and leaves it. The same text shown twice is
    // cleared by the first timer.
    QTimer::singleShot(deps_.settings.toastDuration, this, [this, message] {
        if (toast_ != message) return;
        toast_.clear();
        emit toastChanged();
    });
}

// Language

void AppState::applyTranslator() {
    // Only Japanese needs a translator; any other language uses the untranslated source texts.
    const bool wanted = language_ == AppLanguage::japanese;
    if (wanted == translatorInstalled_) return;
    if (wanted) {
        // The catalog is loaded once and kept. If it fails to load, nothing is installed and texts
        // stay untranslated; installTranslator's result records whether it took.
        if (translator_->isEmpty() && !translator_->load(QStringLiteral(":/i18n/mossgate_ja.qm"))) return;
        translatorInstalled_ = QCoreApplication::installTranslator(translator_);
    } else {
        QCoreApplication::removeTranslator(translator_);
        translatorInstalled_ = false;
    }
}

void AppState::applyLanguage(AppLanguage language) {
    // Compared before language_ is overwritten, so languageChanged fires only on a real switch.
    const bool changed = language != language_;
    language_ = language;
    AppConfig next = config_->value();
    next.language = language;
    // The explicit save below writes even without an address; the edit hook must not add a second.
    persisting_ = false;
    config_->setValue(next);
    persisting_ = true;
    // The failure is held until after the translator switch below.
    std::optional<std::string> failure;
    try {
        store_.save(config_->value());
    } catch (...) {
        failure = describe(std::current_exception());
    }
    // The language applies all the same: the user chose it, and only this app reads it.
    applyTranslator();
    if (changed) emit languageChanged();
    // After the switch, so the notice is in the language just chosen.
    if (failure) showNotSaved(*failure);
}

void AppState::setLanguage(const QString& code) {
    // A code that names no known language is ignored.
    if (auto language = appLanguageFromRawValue(code.toStdString())) setLanguage(*language);
}

void AppState::chooseLanguage(const QString& code) {
    if (auto language = appLanguageFromRawValue(code.toStdString())) chooseLanguage(*language);
}

void AppState::setLanguage(AppLanguage language) {
    applyLanguage(language);
}

void AppState::chooseLanguage(AppLanguage language) {
    applyLanguage(language);
    // Same destination rule as at start, with the language now set.
    if (config_->value().email.empty())
        goTo(FlowStep::Welcome);
    else
        goTo(claudeDesktopConfigured_ ? FlowStep::Home : FlowStep::Connect);
}

void AppState::goTo(FlowStep step) {
    // Going to the current step is a no-op, with no signal.
    if (step == flowStep_) return;
    flowStep_ = step;
    emit flowStepChanged();
}

// Saving and the stored password

bool AppState::save() {
    // Kept as a separate overload so it can be called with no arguments, passing no follow-up.
    return save({});
}

void AppState::connectAndContinue() {
    // A keyring save is still running; a second press would queue another save and another test.
    if (saving_) return;
    // The test runs only through save's follow-up, so it never starts when the email is empty or a
    // save fails.
    save([this] { testConnection(); });
}

bool AppState::save(std::function<void()> then) {
    // The trimmed email is what is stored and used as the keyring account.
    const std::string trimmed = trimmedHorizontal(config_->value().email);
    if (trimmed.empty()) {
        showToast(tr("Please enter your email."));
        return false;
    }
    AppConfig next = config_->value();
    next.email = trimmed;
    // Cleared so the edit hook does not write; the explicit save below writes even before any
    // address was stored.
    persisting_ = false;
    config_->setValue(next);
    persisting_ = true;
    try {
        store_.save(config_->value());
    } catch (...) {
        reportSaveFailure(describe(std::current_exception()));
        return false;
    }
    // With nothing typed, the save is complete here. The keyring check runs later, so then() runs
    // before the saved-password flag is refreshed.
    if (passwordInput_.isEmpty()) {
        loadKeychainState();
        AppLogger::info(Category::app, "Settings saved for " + AppLogger::redact(trimmed));
        if (then) then();
        return true;
    }
    // The keyring may wait behind the desktop's unlock prompt: the window must not.
    const QString typed = passwordInput_;
    // saving_ stays true until finishSave runs, which is what blocks repeat presses in
    // connectAndContinue.
    setSaving(true);
    onKeyringQueue(
        [keychain = keychain_, password = typed.toStdString(), account = trimmed]() -> std::optional<std::string> {
            try {
                keychain.save(password, account);
                return std::nullopt;
            } catch (...) {
                return describe(std::current_exception());
            }
        },
        [typed, account = trimmed, then = std::move(then)](AppState& state, std::optional<std::string> failure) {
            state.finishSave(typed, account, failure, then);
        });
    // True means the configuration was written and the password save was queued; the password is
    // not in the keyring yet.
    return true;
}

void AppState::finishSave(const QString& typed, const std::string& account, const std::optional<std::string>& failure,
                          const std::function<void()>& then) {
    setSaving(false);
    // On failure then() is skipped, so a connection test queued behind the save does not start,
    // and a waiting quit is released.
    if (failure) {
        reportSaveFailure(*failure);
        keyringFailed();
        return;
    }
    // Emptied unless something else was typed meanwhile.
    if (passwordInput_ == typed) setPasswordInput(QString());
    // The flag is set only if the address was not changed while the save ran; the password was
    // stored under the old one.
    if (config_->value().email == account) setHasSavedPassword(true);
    AppLogger::info(Category::app, "Settings saved for " + AppLogger::redact(account));
    if (then) then();
}

void AppState::reportSaveFailure(const std::string& detail) {
    AppLogger::error(Category::app, "Save failed");
    showNotSaved(detail);
}

void AppState::showNotSaved(const std::string& detail) {
    showToast(tr("Couldn't save: ") + toQString(detail));
}

void AppState::setSaving(bool value) {
    if (value == saving_) return;
    saving_ = value;
    emit savingChanged();
}

void AppState::setHasSavedPassword(bool value) {
    if (value == hasSavedPassword_) return;
    // Read before the change, so isFullySetUpChanged fires only when the combined value flips.
    const bool wasFullySetUp = isFullySetUp();
    hasSavedPassword_ = value;
    emit hasSavedPasswordChanged();
    if (wasFullySetUp != isFullySetUp()) emit isFullySetUpChanged();
}

void AppState::loadKeychainState() {
    // Copied, so the answer can be matched to the address that was set when it was asked for.
    const std::string email = config_->value().email;
    if (email.empty()) {
        setHasSavedPassword(false);
        return;
    }
    // Presence is read in the queue's order, after any earlier save or delete for the same
    // account.
    onKeyringQueue([keychain = keychain_, email] { return passwordPresence<Presence>(keychain, email); },
                   [email](AppState& state, Presence presence) { state.applyPresence(email, presence); });
}

void AppState::applyPresence(const std::string& email, const Presence& presence) {
    if (config_->value().email != email) return;  // an answer for an address no longer set
    if (!presence.failure.empty()) {
        // An unreadable keyring (a locked one, say) is no missing password: what was known stays.
        showToast(tr("Couldn't read the app password from the keyring: ") + toQString(presence.failure));
        keyringFailed();
        return;
    }
    setHasSavedPassword(presence.present);
}

void AppState::persistConfigQuietly() {
    // With no email, nothing is written, and the file keeps whatever it had.
    if (config_->value().email.empty()) return;
    try {
        store_.save(config_->value());
    } catch (...) {
        // Not written, so the helper goes on with the file's settings: say so, and show those.
        const std::string detail = describe(std::current_exception());
        // Only the safety part is reset to the file's values; other edits stay in the model.
        AppConfig inForce = config_->value();
        inForce.safety = store_.load().safety;
        persisting_ = false;
        config_->setValue(inForce);
        persisting_ = true;
        showNotSaved(detail);
    }
}

void AppState::setMode(bool allowChanges) {
    AppConfig next = config_->value();
    // Read-only is the inverse of allowChanges. Allowing changes also turns on move, mark-read and
    // trash; switching to read-only leaves those three as they were.
    next.safety.readOnly = !allowChanges;
    if (allowChanges) {
        next.safety.allowMove = true;
        next.safety.allowMarkRead = true;
        next.safety.allowTrash = true;
    }
    persisting_ = false;
    config_->setValue(next);
    persisting_ = true;
    // Written once here, with the edit hook held off above.
    persistConfigQuietly();
    AppLogger::info(Category::app, std::string("Mode set: ") + (allowChanges ? "allow-changes" : "read-only"));
}

void AppState::deletePassword() {
    const std::string email = config_->value().email;
    if (email.empty()) return;
    // Carries both the removal's error and a fresh presence check back to the main thread.
    struct Outcome {
        std::string reason;  // why the deletion failed; empty when it did not
        Presence presence;   // what is stored after it
    };
    onKeyringQueue(
        [keychain = keychain_, email] {
            Outcome outcome;
            try {
                // Removal and the re-read run in the same job, so the check reflects the keyring
                // right after this removal, whether or not remove threw.
                keychain.remove(email);
            } catch (...) {
                outcome.reason = describe(std::current_exception());
            }
            outcome.presence = passwordPresence<Presence>(keychain, email);
            return outcome;
        },
        [email](AppState& state, Outcome outcome) {
            state.finishDeletePassword(email, std::move(outcome.reason), outcome.presence);
        });
}

void AppState::finishDeletePassword(const std::string& email, std::string reason, const Presence& presence) {
    // The flag follows the check, for the address that is set now; a keyring it could not read
    // leaves the flag as it was.
    if (presence.failure.empty() && config_->value().email == email) setHasSavedPassword(presence.present);
    // Success is reported only when remove did not throw, the re-read worked and found nothing.
    if (reason.empty() && presence.failure.empty() && !presence.present) {
        showToast(tr("Removed the app password from the keyring."));
        return;
    }
    // A failed deletion, or a password still there (or not known to be gone): say so, with what the
    // keyring answered.
    if (reason.empty()) reason = presence.failure.empty() ? "the password is still stored" : presence.failure;
    showToast(tr("Couldn't remove the app password from the keyring: ") + QString::fromStdString(reason));
    keyringFailed();
}

// Quitting

bool AppState::requestQuit() {
    // With no pending keyring job the caller may quit now. Otherwise it must not; readyToQuit
    // follows when the last job is done.
    if (keyringJobs_ == 0) return true;
    // The notice is set only once, however often quit is asked for.
    if (!quitting_) {
        quitNotice_ = tr("Waiting for the keyring before quitting…");
        setQuitting(true);
    }
    return false;
}

void AppState::finishKeyringJob() {
    // Each finished job decrements. Only the last one, and only while a quit is waiting, ends the
    // wait and signals.
    if (--keyringJobs_ > 0 || !quitting_) return;
    setQuitting(false);
    emit readyToQuit();
}

void AppState::keyringFailed() {
    // What failed says why in its own notice; the user decides whether to quit anyway.
    setQuitting(false);
}

void AppState::setQuitting(bool value) {
    if (value == quitting_) return;
    quitting_ = value;
    emit quittingChanged();
    emit toastChanged();
}

// Connection test

void AppState::setConnection(ConnectionState state, const QString& message) {
    // Emits even when state and message are unchanged, so a repeated failure message is still
    // announced.
    connectionState_ = state;
    connectionMessage_ = message;
    emit connectionStateChanged();
}

void AppState::testConnection() {
    // Shows Testing right away, also while a stored password is still waiting in the keyring
    // queue.
    setConnection(ConnectionState::Testing, QString());
    const AppConfig config = config_->value();
    // A typed password is tested as typed, even if a different one is stored.
    const std::string typed = passwordInput_.toStdString();
    if (!typed.empty()) {
        runConnectionTest(config, typed);
        return;
    }
    // The stored password, read in its turn among the other keyring work. A keyring that cannot be
    // read (locked) is its own failure: the password may well be there.
    struct StoredPassword {
        std::string password;
        std::string failure;
    };
    onKeyringQueue(
        [keychain = keychain_, email = config.email] {
            StoredPassword stored;
            try {
                // A missing entry becomes "", which runConnectionTest reports as no app password.
                stored.password = keychain.read(email).value_or(std::string());
            } catch (...) {
                stored.failure = describe(std::current_exception());
            }
            return stored;
        },
        [config](AppState& state, StoredPassword stored) {
            if (!stored.failure.empty()) {
                state.setConnection(ConnectionState::Failure, tr("Couldn't read the app password from the keyring: ") +
                                                                  state.toQString(stored.failure));
                state.keyringFailed();
                return;
            }
            state.runConnectionTest(config, stored.password);
        });
}

void AppState::runConnectionTest(const AppConfig& config, const std::string& password) {
    // With no password, nothing reaches the network, and no test date or result is recorded.
    if (password.empty()) {
        finishConnectionTest(true, {});
        return;
    }
    offMainThread(
        this,
        [config, password, makeClient = deps_.makeClient] {
            IMAPConnectionTestResult result;
            try {
                // A factory left empty falls back to IMAPClient::forConfig.
                auto client = makeClient ? makeClient(config, password) : IMAPClient::forConfig(config, password);
                // A factory that returns null counts as a failure without an IMAP error.
                if (!client) {
                    result.failedOtherwise = true;
                    return result;
                }
                result = runIMAPConnectionTest(*client);
            } catch (const IMAPError& e) {
                // The IMAP error is kept so its description can be shown.
                result.error = e;
            } catch (...) {
                result.failedOtherwise = true;
            }
            return result;
        },
        [](AppState& state, IMAPConnectionTestResult result) { state.finishConnectionTest(false, result); });
}

void AppState::finishConnectionTest(bool noPassword, const IMAPConnectionTestResult& result) {
    if (noPassword) {
        setConnection(ConnectionState::Failure, tr("No app password. Type it in, then press Connect."));
        return;
    }
    // Into the configuration as it is now: the user may have edited it while the test ran.
    AppConfig next = config_->value();
    // Date and outcome are recorded for failures too, so the screens show the last attempt.
    next.lastConnectionTestDate = std::chrono::system_clock::now();
    next.lastConnectionTestSuccess = result.succeeded();
    // Held off so the write happens once, through persistConfigQuietly below.
    persisting_ = false;
    config_->setValue(next);
    persisting_ = true;
    if (result.succeeded()) {
        setConnection(ConnectionState::Success, tr("Connected! You're signed in to iCloud Mail."));
        persistConfigQuietly();
        // Only the sign-in flow moves on; tests started from other steps leave the step as it is.
        if (flowStep_ == FlowStep::SignIn) goTo(FlowStep::ChooseMode);
        return;
    }
    // The client's own messages stay English in both languages.
    const QString message = result.error ? toQString(result.error->description()) : tr("Connection failed.");
    setConnection(ConnectionState::Failure, message);
    persistConfigQuietly();
}

void AppState::signInAgain() {
    // Resets the connection status before showing the sign-in step again.
    setConnection(ConnectionState::Idle, QString());
    setShowAdvanced(false);
    goTo(FlowStep::SignIn);
}

void AppState::redoAIConnection() {
    setShowAdvanced(false);
    goTo(FlowStep::Connect);
}

void AppState::clearLogs() {
    LogBuffer::shared().clear();
    logs_->clear();
    recentLogs_->clear();
}

void AppState::openSettingsFolder() {
    // The file is revealed by path; a missing desktop service makes this a no-op.
    if (deps_.desktop) deps_.desktop->revealFile(store_.directory() / "config.json");
}

// Desktop client registration and clipboard texts

QString AppState::cliHelperPath() const {
    // Helper path order: an explicit setting, then mossgate-cli next to the running executable if
    // it exists, then the install-directory fallback.
    if (!deps_.settings.cliHelperPath.empty()) return toQString(deps_.settings.cliHelperPath);
    if (QCoreApplication::instance()) {
        const QString candidate = QCoreApplication::applicationDirPath() + QStringLiteral("/mossgate-cli");
        if (QFileInfo::exists(candidate)) return candidate;
    }
    return toQString(deps_.settings.fallbackCLIHelperPath);
}

void AppState::refreshClaudeStatus() {
    // Re-reads the client's file on each call; it signals only when the answer changes.
    const bool listed = ClaudeDesktopConfigFile::fileListsServer(deps_.settings.claudeDesktopConfigFile);
    if (listed == claudeDesktopConfigured_) return;
    claudeDesktopConfigured_ = listed;
    emit claudeDesktopConfiguredChanged();
}

void AppState::refreshClaudeDesktopInstalled() {
    // Installation is queried live in isClaudeDesktopInstalled, so a signal alone is enough to
    // make bindings re-read it.
    emit claudeDesktopInstalledChanged();
}

void AppState::setupClaudeDesktop() {
    const auto configHome = store_.configHomeForClients();
    // The same name check as the copy actions, so no file entry is written that clients could not
    // use.
    if (const auto notice = unnamableFolderNotice(configHome)) {
        AppLogger::error(Category::app, "Claude Desktop install failed");
        showToast(*notice);
        return;
    }
    try {
        // Any exception from install gets the same generic notice; the detail is not shown.
        ClaudeDesktopConfigFile::install(deps_.settings.claudeDesktopConfigFile, cliHelperPath().toStdString(),
                                         configHome);
    } catch (...) {
        AppLogger::error(Category::app, "Claude Desktop install failed");
        showToast(tr("Couldn't connect. Make sure Claude Desktop is installed."));
        return;
    }
    // Set directly after a successful install, without re-reading the file.
    if (!claudeDesktopConfigured_) {
        claudeDesktopConfigured_ = true;
        emit claudeDesktopConfiguredChanged();
    }
    AppLogger::notice(Category::app, "Installed into Claude Desktop config");
    showToast(tr("Connected to Claude Desktop. Please restart Claude Desktop."));
}

void AppState::restartClaudeDesktop() {
    // One at a time: a second one would find the first's new client half started, or open another.
    if (restarting_) return;
    // The shared_ptr copy keeps the control alive on the worker even if the state goes away.
    const std::shared_ptr<DesktopClientControl> control = deps_.desktopClient;
    if (!control || !control->isInstalled()) {
        showToast(tr("Claude Desktop wasn't found. Please install it first."));
        return;
    }
    // restarting_ is cleared only in finishRestart, on the main thread.
    setRestarting(true);
    const auto bound = deps_.settings.quitBound;
    offMainThread(
        this,
        [control, bound] {
            try {
                return control->quitAndWait(bound);
            } catch (...) {
                // Unknown: better no second instance than one beside the old.
                return DesktopClientControl::QuitResult::stillRunning;
            }
        },
        [](AppState& state, DesktopClientControl::QuitResult result) { state.finishRestart(result); });
}

void AppState::setRestarting(bool restarting) {
    if (restarting == restarting_) return;
    restarting_ = restarting;
    emit restartingClaudeDesktopChanged();
}

void AppState::finishRestart(DesktopClientControl::QuitResult result) {
    setRestarting(false);
    if (result == DesktopClientControl::QuitResult::stillRunning) {
        // Opening a second one beside the old would not read the file again.
        showToast(tr("Claude Desktop didn't quit in time. Quit it yourself, then open it again."));
        return;
    }
    // Launches only after a confirmed quit or when none was running. A missing control or a failed
    // launch asks the user to open it.
    if (!deps_.desktopClient || !deps_.desktopClient->launch())
        showToast(tr("Couldn't open Claude Desktop. Please open it yourself."));
    else if (result == DesktopClientControl::QuitResult::quit)
        showToast(tr("Restarted Claude Desktop."));
    else
        // None was running: nothing was restarted, the one opened reads the file from the start.
        showToast(tr("Opened Claude Desktop."));
}

void AppState::copyClaudeCodeCommand() {
    // Nothing is copied when the folder cannot be named; the notice explains why.
    if (const auto notice = unnamableFolderNotice(store_.configHomeForClients())) {
        showToast(*notice);
        return;
    }
    if (deps_.desktop) deps_.desktop->copyText(claudeCodeCommand().toStdString());
    showToast(tr("Command copied. Paste it into your terminal and run it."));
}

void AppState::copyMCPConfig() {
    if (const auto notice = unnamableFolderNotice(store_.configHomeForClients())) {
        showToast(*notice);
        return;
    }
    // The JSON is built by mcpConfigJSON, which makes the same folder check again.
    if (deps_.desktop) deps_.desktop->copyText(mcpConfigJSON().toStdString());
    showToast(tr("Copied the connection config."));
}

QString AppState::mcpConfigJSON() const {
    const auto configHome = store_.configHomeForClients();
    if (const auto notice = unnamableFolderNotice(configHome)) return *notice;
    // The block names the helper path and the configuration folder, and pretty-printed JSON is
    // returned.
    return toQString(ClientConfigBlock::block(cliHelperPath().toStdString(), configHome).prettyString());
}

void AppState::openSetting(const std::string& address) {
    // The address must parse strictly, be absolute and have a host. For example, a bare word such
    // as "settings" is relative and opens nothing.
    const QUrl url(toQString(address), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty()) return;
    if (deps_.desktop) deps_.desktop->openURL(address);
}

void AppState::openAppleIDPage() {
    openSetting(deps_.settings.appleIDPage);
}
void AppState::openAppPasswordHelp() {
    openSetting(deps_.settings.appPasswordHelpJapanese);
}
void AppState::openAppPasswordHelpNeutral() {
    openSetting(deps_.settings.appPasswordHelp);
}
void AppState::openClaudeDesktopDownload() {
    openSetting(deps_.settings.claudeDesktopDownloadPage);
}

}  // namespace mossgate
