#pragma once

// What the tool-set tests share: a private configuration folder, an in-memory password store
// behind KeychainStore, and a scripted IMAPClient stand-in for the faults and traffic checks a real
// server will not give on demand. The stand-in records every operation in `calls`, so a test can
// assert what reached "the network" and that every session was disconnected.
//
//   ToolFixture f;                       // fresh config folder, empty keychain, empty mailbox
//   f.configure("me@example.com", "pw"); // saves the address and stores the password
//   f.mailbox->folders = {...};          // what the fake server holds
//   ToolCallResult r = f.tools().handle("list_folders", JSONValue::Object{});
//   EXPECT_EQ(f.mailbox->calls, (std::vector<std::string>{"connect", "select ro", "list", "disconnect"}));

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "core/ConfigStore.hpp"
#include "core/EmailRiskDetector.hpp"
#include "core/KeychainBackend.hpp"
#include "core/KeychainStore.hpp"
#include "core/MossgateConstants.hpp"
#include "imap/IMAPClient.hpp"
#include "imap/IMAPError.hpp"
#include "mcp/MCPTools.hpp"

namespace mossgate::testing {

// Passwords by account; the group variant is refused as on Linux. `failure` makes every call fail
// with that status.
class MemoryKeychain final : public KeychainBackend {
  public:
    std::map<std::string, std::string> items;
    std::optional<std::int32_t> failure;

    KeychainResult add(const KeychainQuery& q, std::string_view data) override {
        if (auto r = refuse(q)) return *r;
        items[q.account] = std::string(data);
        return {};
    }
    KeychainResult copy(const KeychainQuery& q) override {
        if (auto r = refuse(q)) return *r;
        auto it = items.find(q.account);
        if (it == items.end()) return {KeychainStatus::itemNotFound, "", std::nullopt};
        return {KeychainStatus::success, "", it->second};
    }
    KeychainResult remove(const KeychainQuery& q) override {
        if (auto r = refuse(q)) return *r;
        return items.erase(q.account) ? KeychainResult{} : KeychainResult{KeychainStatus::itemNotFound, "", {}};
    }

  private:
    std::optional<KeychainResult> refuse(const KeychainQuery& q) const {
        if (failure) return KeychainResult{*failure, "scripted failure", std::nullopt};
        if (q.accessGroup) return KeychainResult{KeychainStatus::missingEntitlement, "", std::nullopt};
        return std::nullopt;
    }
};

// The state of the fake server, shared by every client a test's factory makes.
struct FakeMailbox {
    std::vector<std::string> calls;  // "connect", "select ro"/"select rw", "list", "search", ...
    std::vector<IMAPFolder> folders;
    std::vector<IMAPMessage> messages;                     // INBOX, any order
    std::map<std::uint32_t, IMAPClient::BodyText> bodies;  // by UID; missing = no text part
    std::vector<std::string> capabilities{"IMAP4REV1", "MOVE"};
    // Operation name → the error it throws ("connect", "select", "list", "search", "fetch",
    // "body", "move", "markRead").
    std::map<std::string, IMAPError> failures;
    // UIDs whose body fetch fails.
    std::vector<std::uint32_t> failingBodies;
    int clientsMade = 0;
    std::optional<AppConfig> lastConfig;
    std::optional<std::string> lastPassword;
};

class FakeIMAPClient : public IMAPClient {
  public:
    FakeIMAPClient(std::shared_ptr<FakeMailbox> mailbox, const AppConfig& config, const std::string& password)
        : IMAPClient(config.imapHost, static_cast<int>(config.imapPort), config.email, password),
          mailbox_(std::move(mailbox)) {}

    std::vector<std::string> serverCapabilities() const override { return mailbox_->capabilities; }
    bool supportsMove() const override {
        for (const auto& c : mailbox_->capabilities)
            if (c == "MOVE") return true;
        return false;
    }
    void connect() override { step("connect", "connect"); }
    void disconnect() noexcept override { mailbox_->calls.push_back("disconnect"); }
    std::vector<IMAPFolder> listFolders() override {
        step("list", "list");
        return mailbox_->folders;
    }
    void selectInbox(bool readOnly) override { step(readOnly ? "select ro" : "select rw", "select"); }
    std::vector<std::uint32_t> searchInbox(const IMAPSearchCriteria&, int limit) override {
        step("search", "search");
        std::vector<std::uint32_t> uids;
        for (const auto& m : mailbox_->messages) uids.push_back(m.uid);
        std::sort(uids.rbegin(), uids.rend());
        if (uids.size() > static_cast<std::size_t>(limit)) uids.resize(static_cast<std::size_t>(limit));
        return uids;
    }
    std::vector<IMAPMessage> fetchMessages(const std::vector<std::uint32_t>& uids) override {
        step("fetch", "fetch");
        std::vector<IMAPMessage> out;
        for (std::uint32_t uid : uids)
            if (auto m = find(uid)) out.push_back(*m);
        return out;
    }
    std::optional<IMAPMessage> fetchMessage(std::uint32_t uid) override {
        step("fetch " + std::to_string(uid), "fetch");
        return find(uid);
    }
    BodyText fetchBodyText(std::uint32_t uid) override {
        step("body " + std::to_string(uid), "body");
        for (std::uint32_t bad : mailbox_->failingBodies)
            if (bad == uid) throw IMAPError::commandFailed("UID", "body unavailable");
        auto it = mailbox_->bodies.find(uid);
        return it == mailbox_->bodies.end() ? BodyText{} : it->second;
    }
    MoveOutcome move(std::uint32_t uid, const std::string& path, bool allowCopyFallback) override {
        step("move " + std::to_string(uid) + " " + path + (allowCopyFallback ? " fallback" : ""), "move");
        return MoveOutcome::moved;
    }
    void markRead(std::uint32_t uid) override { step("markRead " + std::to_string(uid), "markRead"); }

  private:
    std::shared_ptr<FakeMailbox> mailbox_;

    void step(std::string call, const std::string& operation) {
        mailbox_->calls.push_back(std::move(call));
        if (auto it = mailbox_->failures.find(operation); it != mailbox_->failures.end()) throw it->second;
    }
    std::optional<IMAPMessage> find(std::uint32_t uid) const {
        for (const auto& m : mailbox_->messages)
            if (m.uid == uid) return m;
        return std::nullopt;
    }
};

// A fresh configuration folder, keychain and mailbox per test.
struct ToolFixture {
    std::filesystem::path directory;
    std::shared_ptr<MemoryKeychain> keychainBackend = std::make_shared<MemoryKeychain>();
    std::shared_ptr<FakeMailbox> mailbox = std::make_shared<FakeMailbox>();

    ToolFixture() {
        static std::atomic<int> counter{0};
        directory = std::filesystem::temp_directory_path() /
                    ("mossgate-tools-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(directory);
    }
    ~ToolFixture() {
        std::error_code ec;
        std::filesystem::remove_all(directory, ec);
    }
    ToolFixture(const ToolFixture&) = delete;
    ToolFixture& operator=(const ToolFixture&) = delete;

    ConfigStore configStore() const { return ConfigStore(directory); }
    KeychainStore keychain() const {
        return KeychainStore(std::string(MossgateConstants::keychainService),
                             std::string(MossgateConstants::keychainAccessGroup), keychainBackend);
    }

    MCPTools tools() const {
        auto box = mailbox;
        return MCPTools(configStore(), keychain(), EmailRiskDetector::shared(),
                        [box](const AppConfig& config, const std::string& password) {
                            ++box->clientsMade;
                            box->lastConfig = config;
                            box->lastPassword = password;
                            return std::make_unique<FakeIMAPClient>(box, config, password);
                        });
    }

    // Saves a configuration with this address (and `edit` applied) and stores the password.
    void configure(const std::string& email, std::optional<std::string> password,
                   const std::function<void(AppConfig&)>& edit = {}) {
        AppConfig config;
        config.email = email;
        if (edit) edit(config);
        configStore().save(config);
        if (password) keychainBackend->items[email] = *password;
    }
};

}  // namespace mossgate::testing
