#pragma once

// What the tool-set tests share: a private configuration folder, an in-memory password store
// behind KeychainStore, and a scripted IMAPClient stand-in over a fake INBOX, for the faults and
// traffic checks a real server will not give on demand. What a real server does is covered by the
// end-to-end tests against Dovecot. The stand-in records every operation in `calls`, so a test can
// assert what reached "the network" and that every session was disconnected.
//
//   ToolFixture f;                       // fresh config folder, empty keychain, empty mailbox
//   f.configure("me@example.com", "pw"); // saves the address and stores the password
//   f.mailbox->folders = {...};          // what the fake server holds
//   ToolCallResult r = f.tools().handle("list_folders", JSONValue::Object{});
//   EXPECT_EQ(f.mailbox->calls, (std::vector<std::string>{"connect", "EXAMINE", "LIST", "disconnect"}));
//
//   ToolHarness h;                       // the same, signed in, with the standard folders
//   h.box.add(5, "Hello", "body text");
//   ToolCallResult r = h.call("get_message_body", R"({"uid": 5})");

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/ConfigStore.hpp"
#include "core/EmailRiskDetector.hpp"
#include "core/KeychainBackend.hpp"
#include "core/KeychainStore.hpp"
#include "core/LogBuffer.hpp"
#include "core/MossgateConstants.hpp"
#include "imap/IMAPClient.hpp"
#include "imap/IMAPError.hpp"
#include "mcp/tools/MCPTools.hpp"
#include "support/MemoryKeychain.hpp"

namespace mossgate::testing {

struct FakeMessage {
    IMAPMessage message;
    std::optional<std::string> body;  // none: no text part
    bool bodyFails = false;           // fetchBodyText throws as for a NO answer; the session goes on
    // fetchBodyText throws this; a time-out or a lost connection breaks the session, as it would a
    // real one: every later operation of that client fails with connectionClosed.
    std::optional<IMAPError> bodyError;
};

// The state of the fake server, shared by every client a test's factory makes.
struct FakeMailbox {
    std::map<std::uint32_t, FakeMessage> messages;  // INBOX by UID
    std::vector<IMAPFolder> folders;
    bool refusesMove = false;  // MOVE is rejected; COPY + STORE \Deleted where the fallback is allowed
    // Operation name → the error it throws after being recorded ("connect", "select", "list",
    // "search", "fetch", "body", "move", "markRead").
    std::map<std::string, IMAPError> failures;

    // What the tools asked for, in order: "connect", "EXAMINE", "SELECT", "LIST", "SEARCH",
    // "FETCH <uids>", "BODY <uid>", "MOVE <uid> <path>", "COPY <uid> <path>", "STORE <uid> <flag>",
    // "disconnect".
    std::vector<std::string> calls;
    int clientsMade = 0;
    std::optional<AppConfig> lastConfig;
    std::optional<std::string> lastPassword;
    std::optional<IMAPSearchCriteria> lastCriteria;
    int lastLimit = -1;

    bool called(const std::string& prefix) const {
        for (const auto& c : calls)
            if (c.rfind(prefix, 0) == 0) return true;
        return false;
    }

    FakeMessage& add(std::uint32_t uid, std::optional<std::string> subject, std::optional<std::string> body,
                     std::vector<IMAPAddress> from = {
                         {std::string("Alice"), std::string("alice"), std::string("example.com")}}) {
        FakeMessage m;
        m.message.uid = uid;
        m.message.envelope.subject = std::move(subject);
        m.message.envelope.from = std::move(from);
        m.message.envelope.date = "Mon, 1 Jul 2024 10:00:00 +0000";
        m.message.envelope.messageID = "<" + std::to_string(uid) + "@example.com>";
        m.message.internalDate = "01-Jul-2024 10:00:00 +0000";
        m.message.bodyInfo.preferredText = IMAPTextPart{"1", "7bit", "utf-8", false};
        m.body = std::move(body);
        return messages[uid] = std::move(m);
    }

    static std::vector<IMAPFolder> standardFolders() {
        return {{"INBOX", "INBOX", "/", std::nullopt, true},
                {"Archive", "Archive", "/", "\\Archive", true},
                {"Receipts", "Receipts", "/", std::nullopt, true},
                {"Trash", "Trash", "/", "\\Trash", true},
                {"Work", "Projects/Work", "/", std::nullopt, true}};
    }
};

class FakeIMAPClient : public IMAPClient {
  public:
    FakeIMAPClient(std::shared_ptr<FakeMailbox> mailbox, const AppConfig& config, const std::string& password)
        : IMAPClient(config.imapHost, static_cast<int>(config.imapPort), config.email, password),
          box_(std::move(mailbox)) {}

    void connect() override { step("connect", "connect"); }
    void disconnect() noexcept override { box_->calls.push_back("disconnect"); }
    bool isUsable() const override { return !broken_; }
    std::vector<IMAPFolder> listFolders() override {
        step("LIST", "list");
        return box_->folders;
    }
    void selectInbox(bool readOnly) override { step(readOnly ? "EXAMINE" : "SELECT", "select"); }
    std::vector<std::uint32_t> searchInbox(const IMAPSearchCriteria& criteria, int limit) override {
        box_->lastCriteria = criteria;
        box_->lastLimit = limit;
        step("SEARCH", "search");
        std::vector<std::uint32_t> uids;
        for (auto it = box_->messages.rbegin(); it != box_->messages.rend() && static_cast<int>(uids.size()) < limit;
             ++it)
            uids.push_back(it->first);
        return uids;
    }
    std::vector<IMAPMessage> fetchMessages(const std::vector<std::uint32_t>& uids) override {
        std::string call = "FETCH";
        std::vector<IMAPMessage> out;
        for (auto uid : uids) {
            call += ' ';
            call += std::to_string(uid);
            if (auto it = box_->messages.find(uid); it != box_->messages.end()) out.push_back(it->second.message);
        }
        step(std::move(call), "fetch");
        return out;
    }
    std::optional<IMAPMessage> fetchMessage(std::uint32_t uid) override {
        auto list = fetchMessages({uid});
        if (list.empty()) return std::nullopt;
        return list.front();
    }
    BodyText fetchBodyText(std::uint32_t uid) override {
        step("BODY " + std::to_string(uid), "body");
        auto it = box_->messages.find(uid);
        if (it == box_->messages.end())
            throw IMAPError::unexpectedResponse("Message not found for UID " + std::to_string(uid));
        if (it->second.bodyFails) throw IMAPError::commandFailed("UID", "fetch failed");
        if (const auto& error = it->second.bodyError) {
            using Kind = IMAPError::Kind;
            broken_ = error->kind() == Kind::timeout || error->kind() == Kind::connectionClosed ||
                      error->kind() == Kind::connectionFailed;
            throw *error;
        }
        if (!it->second.body) return {"", false, it->second.message};
        return {*it->second.body, true, it->second.message};
    }
    MoveOutcome move(std::uint32_t uid, const std::string& path, bool allowCopyFallback) override {
        step("MOVE " + std::to_string(uid) + " " + path, "move");
        if (!box_->refusesMove) return MoveOutcome::moved;
        if (!allowCopyFallback) throw IMAPError::moveRejected("MOVE not supported");
        box_->calls.push_back("COPY " + std::to_string(uid) + " " + path);
        box_->calls.push_back("STORE " + std::to_string(uid) + " \\Deleted");
        return MoveOutcome::copiedAndFlaggedDeleted;
    }
    void markRead(std::uint32_t uid) override { step("STORE " + std::to_string(uid) + " \\Seen", "markRead"); }

  private:
    std::shared_ptr<FakeMailbox> box_;
    bool broken_ = false;

    void step(std::string call, const std::string& operation) {
        if (broken_) throw IMAPError::connectionClosed();  // nothing reaches the server any more
        box_->calls.push_back(std::move(call));
        if (auto it = box_->failures.find(operation); it != box_->failures.end()) throw it->second;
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

// For the mail tools' decision tables: a fixture signed in as user@example.com with the default
// safety settings, the standard folders and an empty log.
class ToolHarness : public ToolFixture {
  public:
    static constexpr const char* email = "user@example.com";

    FakeMailbox& box = *mailbox;

    ToolHarness() {
        box.folders = FakeMailbox::standardFolders();
        ToolFixture::configure(email, "app-password");
        LogBuffer::shared().clear();
    }

    using ToolFixture::configure;
    // Saves the configuration again with the settings changed.
    template <typename F>
    void configure(F&& change) {
        ToolFixture::configure(email, std::nullopt, [&](AppConfig& c) { change(c.safety); });
    }
    void writable() {
        configure([](SafetySettings& s) { s.readOnly = false; });
    }

    ToolCallResult call(std::string_view tool, const std::string& argumentsJSON = "{}") {
        return tools().handle(tool, JSONValue::parse(argumentsJSON));
    }

    // The log lines of category tool, in order.
    static std::vector<std::string> toolLog() {
        std::vector<std::string> lines;
        for (const auto& e : LogBuffer::shared().snapshot())
            if (e.category == "tool") lines.push_back(e.message);
        return lines;
    }
};

// Member access for assertions: the member itself, or its text.
inline JSONValue member(const JSONValue& v, std::string_view key) {
    auto m = v[key];
    return m ? *m : JSONValue("<missing>");
}
inline std::string textOf(const JSONValue& v, std::string_view key) {
    return member(v, key).stringValue().value_or("<not text>");
}

}  // namespace mossgate::testing
