#pragma once

// What the state tests share: a private folder for the configuration and Claude Desktop's file,
// the in-memory password store, stand-ins for the desktop (clipboard, browser, file manager), for
// Claude Desktop's process control and for the IMAP client, and a wait that keeps the event loop
// running.
//
//   StateFixture f;                          // fresh folders, empty keychain
//   f.writeConfig(config);                   // what the app finds at start
//   auto state = f.makeState();              // an AppState over all of it
//   ASSERT_TRUE(waitUntil([&] { return state->connectionState() != AppState::ConnectionState::Testing; }));

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/AppState.hpp"
#include "core/ConfigStore.hpp"
#include "core/KeychainStore.hpp"
#include "imap/IMAPClient.hpp"
#include "imap/IMAPError.hpp"
#include "support/MemoryKeychain.hpp"

namespace mossgate::testing {

namespace fs = std::filesystem;

// Runs the event loop until `done` holds or `timeout` passes; the final value of `done`.
inline bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeout.count()) return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Runs the event loop for `span`.
inline void spin(std::chrono::milliseconds span) {
    waitUntil([] { return false; }, span);
}

inline std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

inline void writeFile(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

class TempDir {
  public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "mossgate-app-test.XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

class FakeDesktop : public DesktopServices {
  public:
    std::vector<std::string> copied;
    std::vector<std::string> opened;
    std::vector<fs::path> revealed;
    void copyText(const std::string& text) override { copied.push_back(text); }
    void openURL(const std::string& address) override { opened.push_back(address); }
    void revealFile(const fs::path& file) override { revealed.push_back(file); }
};

class FakeClientControl : public DesktopClientControl {
  public:
    std::atomic<bool> installed{true};
    std::atomic<QuitResult> quitResult{QuitResult::quit};
    std::atomic<bool> launchSucceeds{true};
    std::atomic<int> quitRequests{0};
    std::atomic<int> launches{0};
    std::atomic<long> quitDelayMilliseconds{0};
    std::atomic<bool> quitOnMainThread{false};

    bool isInstalled() const override { return installed; }
    QuitResult quitAndWait(std::chrono::milliseconds) override {
        quitOnMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        std::this_thread::sleep_for(std::chrono::milliseconds(quitDelayMilliseconds.load()));
        ++quitRequests;
        return quitResult;
    }
    bool launch() override {
        ++launches;
        return launchSucceeds;
    }
};

// A gate a stand-in waits at until the test opens it (or a bound passes).
class Gate {
  public:
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    void wait(std::chrono::milliseconds bound = std::chrono::seconds(20)) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, bound, [&] { return open_; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
};

// A keyring that answers reads and writes after `delay`, as one waiting behind the desktop's
// unlock prompt; deletions go through at once.
class SlowKeychain : public KeychainBackend {
  public:
    explicit SlowKeychain(std::shared_ptr<MemoryKeychain> inner,
                          std::chrono::milliseconds delay = std::chrono::seconds(2))
        : inner_(std::move(inner)), delay_(delay) {}
    std::atomic<int> adds{0};
    KeychainResult add(const KeychainQuery& q, std::string_view data) override {
        std::this_thread::sleep_for(delay_);
        ++adds;
        return inner_->add(q, data);
    }
    KeychainResult copy(const KeychainQuery& q) override {
        std::this_thread::sleep_for(delay_);
        return inner_->copy(q);
    }
    KeychainResult remove(const KeychainQuery& q) override { return inner_->remove(q); }

  private:
    std::shared_ptr<MemoryKeychain> inner_;
    std::chrono::milliseconds delay_;
};

// A keyring whose writes wait at a gate until the test opens it, as one behind an unlock prompt
// nobody has answered yet; reads and deletions go through at once.
class GatedKeychain : public KeychainBackend {
  public:
    GatedKeychain(std::shared_ptr<MemoryKeychain> inner, std::shared_ptr<Gate> gate)
        : inner_(std::move(inner)), gate_(std::move(gate)) {}
    std::atomic<bool> adding{false};
    KeychainResult add(const KeychainQuery& q, std::string_view data) override {
        adding = true;
        gate_->wait();
        return inner_->add(q, data);
    }
    KeychainResult copy(const KeychainQuery& q) override { return inner_->copy(q); }
    KeychainResult remove(const KeychainQuery& q) override { return inner_->remove(q); }

  private:
    std::shared_ptr<MemoryKeychain> inner_;
    std::shared_ptr<Gate> gate_;
};

// The connection test's view of a server: what connect and selectInbox do.
struct FakeServer {
    std::optional<IMAPError> connectError;
    bool connectThrowsOther = false;
    std::shared_ptr<Gate> gate;  // connect waits here when set
    std::atomic<int> clientsMade{0};
    std::atomic<int> disconnects{0};
    std::atomic<bool> ranOnMainThread{false};
    std::string lastPassword;
};

class FakeIMAPClient : public IMAPClient {
  public:
    FakeIMAPClient(std::shared_ptr<FakeServer> server, const AppConfig& config, const std::string& password)
        : IMAPClient(config.imapHost, static_cast<int>(config.imapPort), config.email, password),
          server_(std::move(server)) {}
    void connect() override {
        server_->ranOnMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        if (server_->gate) server_->gate->wait();
        if (server_->connectError) throw *server_->connectError;
        if (server_->connectThrowsOther) throw std::runtime_error("not an IMAP error");
    }
    void selectInbox(bool) override {}
    void disconnect() noexcept override { ++server_->disconnects; }
    std::vector<std::string> serverCapabilities() const override { return {"IMAP4REV1", "MOVE"}; }
    bool supportsMove() const override { return true; }

  private:
    std::shared_ptr<FakeServer> server_;
};

struct StateFixture {
    TempDir dir;
    std::shared_ptr<MemoryKeychain> keychainBackend = std::make_shared<MemoryKeychain>();
    std::shared_ptr<FakeDesktop> desktop = std::make_shared<FakeDesktop>();
    std::shared_ptr<FakeClientControl> client = std::make_shared<FakeClientControl>();
    std::shared_ptr<FakeServer> server = std::make_shared<FakeServer>();
    std::shared_ptr<KeychainBackend> keychainOverride;  // used in place of keychainBackend when set
    std::optional<IMAPClientFactory> factoryOverride;
    AppState::Settings settings;
    std::optional<fs::path> configFolder;  // the configuration folder, when not configDir()

    StateFixture() {
        settings.claudeDesktopConfigFile = claudeFile();
        settings.toastDuration = std::chrono::milliseconds(1000);
    }

    fs::path configDir() const { return dir.path() / "config"; }
    fs::path claudeFile() const { return dir.path() / "claude-home" / "Claude" / "claude_desktop_config.json"; }
    ConfigStore store() const { return ConfigStore(configFolder.value_or(configDir())); }
    KeychainStore keychain() const {
        return KeychainStore("com.brackwell.mossgate.apptest", std::nullopt,
                             keychainOverride ? keychainOverride : keychainBackend);
    }
    bool configFileExists() const { return fs::exists(store().configURL()); }
    AppConfig savedConfig() const { return store().load(); }
    void writeConfig(const AppConfig& config) const { store().save(config); }
    void registerWithClaude() const {
        writeFile(claudeFile(),
                  R"({"mcpServers": {"mossgate-mcp": {"command": "/somewhere/else", "args": ["serve"]}}})");
    }

    IMAPClientFactory factory() const {
        if (factoryOverride) return *factoryOverride;
        auto fake = server;
        return [fake](const AppConfig& config, const std::string& password) -> std::unique_ptr<IMAPClient> {
            ++fake->clientsMade;
            fake->lastPassword = password;
            return std::make_unique<FakeIMAPClient>(fake, config, password);
        };
    }

    std::unique_ptr<AppState> makeState() const {
        return std::make_unique<AppState>(
            AppState::Dependencies{store(), keychain(), factory(), desktop, client, settings});
    }
};

// A configuration as a returning user has it.
inline AppConfig signedInConfig(const std::string& email = "user@example.com") {
    AppConfig config;
    config.email = email;
    config.language = AppLanguage::english;
    return config;
}

}  // namespace mossgate::testing
