/*
 * Stands in for the IMAP server in the tool tests. FakeIMAPClient writes every request into a
 * FakeMailbox's call record and answers from its message map and folder list. ToolHarness owns one
 * FakeMailbox, writes the settings into a temporary folder and keeps a password in a
 * MemoryKeychain. It then builds a fresh MCPTools for each call, whose client factory hands out
 * FakeIMAPClients over that same mailbox. Tests arrange the mailbox, configure, call, and then
 * inspect the outcome, the call record and the tool log.
 */
#pragma once

// A scripted stand-in for the IMAP server behind MCPTools, for the decision tables of the mail
// tools: an INBOX of messages with body texts, a folder list, and a record of every operation the
// tools asked for. What a real server does is covered by the end-to-end tests against Dovecot.

#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/ConfigStore.hpp"
#include "core/EmailRiskDetector.hpp"
#include "core/KeychainStore.hpp"
#include "core/LogBuffer.hpp"
#include "imap/IMAPClient.hpp"
#include "imap/IMAPError.hpp"
#include "mcp/MCPTools.hpp"

namespace mossgate::fake {

// One message: the data fetches return, plus what a body fetch does with it.
struct FakeMessage {
    IMAPMessage message;
    std::optional<std::string> body;  // none: no text part
    bool bodyFails = false;           // fetchBodyText throws
};

// Shared by the harness and every client it makes; clients only append to the record and never
// change messages or folders.
struct FakeMailbox {
    std::map<std::uint32_t, FakeMessage> messages;
    std::vector<IMAPFolder> folders;
    bool refusesMove = false;

    // What the tools asked for, in order: "connect", "EXAMINE", "SELECT", "LIST", "SEARCH",
    // "FETCH <uids>", "BODY <uid>", "MOVE <uid> <path>", "COPY <uid> <path>", "STORE <uid> <flag>",
    // "disconnect".
    std::vector<std::string> calls;
    // Incremented by the harness's client factory; 0 after a call means the tool stopped before
    // opening a session.
    int clientsMade = 0;
    // The last search's criteria and limit, kept for assertions; -1 means no search ran.
    std::optional<IMAPSearchCriteria> lastCriteria;
    int lastLimit = -1;

    // Prefix match, so "STORE" finds a store of any flag and "MOVE" any move.
    bool called(const std::string& prefix) const {
        for (const auto& c : calls)
            if (c.rfind(prefix, 0) == 0) return true;
        return false;
    }

    // Replaces any message with the same uid. All fields but subject, body and sender are fixed,
    // with a text part "1", and a single Alice sender by default. The returned reference stays
    // valid because std::map does not move its elements when others are inserted.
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

    // INBOX plus four folders. Work differs in name and path, and Archive and Trash carry
    // special-use flags.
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
    // The base gets fixed connection values; no override here opens a network connection.
    explicit FakeIMAPClient(FakeMailbox& box) : IMAPClient("fake.invalid", 993, "user", "secret"), box_(box) {}

    void connect() override { box_.calls.push_back("connect"); }
    void disconnect() noexcept override { box_.calls.push_back("disconnect"); }
    std::vector<IMAPFolder> listFolders() override {
        box_.calls.push_back("LIST");
        return box_.folders;
    }
    void selectInbox(bool readOnly) override { box_.calls.push_back(readOnly ? "EXAMINE" : "SELECT"); }
    // Ignores the criteria and returns the highest UIDs first, up to limit: with uids 4, 5 and 6
    // and limit 2 it returns 6, 5. A limit of 0 or less returns nothing.
    std::vector<std::uint32_t> searchInbox(const IMAPSearchCriteria& criteria, int limit) override {
        box_.calls.push_back("SEARCH");
        box_.lastCriteria = criteria;
        box_.lastLimit = limit;
        std::vector<std::uint32_t> uids;
        for (auto it = box_.messages.rbegin(); it != box_.messages.rend() && static_cast<int>(uids.size()) < limit;
             ++it)
            uids.push_back(it->first);
        return uids;
    }
    // One record entry lists every requested uid, unknown ones included. The result keeps the
    // request order and leaves out uids the mailbox does not hold.
    std::vector<IMAPMessage> fetchMessages(const std::vector<std::uint32_t>& uids) override {
        std::string call = "FETCH";
        std::vector<IMAPMessage> out;
        for (auto uid : uids) {
            call += " " + std::to_string(uid);
            if (auto it = box_.messages.find(uid); it != box_.messages.end()) out.push_back(it->second.message);
        }
        box_.calls.push_back(call);
        return out;
    }
    // nullopt is how a tool learns that the uid is unknown.
    std::optional<IMAPMessage> fetchMessage(std::uint32_t uid) override {
        auto list = fetchMessages({uid});
        if (list.empty()) return std::nullopt;
        return list.front();
    }
    // Unknown uid and bodyFails throw different IMAPErrors. A message without a body returns empty
    // text with false.
    BodyText fetchBodyText(std::uint32_t uid) override {
        box_.calls.push_back("BODY " + std::to_string(uid));
        auto it = box_.messages.find(uid);
        if (it == box_.messages.end())
            throw IMAPError::unexpectedResponse("Message not found for UID " + std::to_string(uid));
        if (it->second.bodyFails) throw IMAPError::commandFailed("UID", "fetch failed");
        if (!it->second.body) return {"", false};
        return {*it->second.body, true};
    }
    // The MOVE is recorded before the refusal, so a refused move still appears in the record. The
    // fallback only records COPY and STORE and leaves the message itself unchanged.
    MoveOutcome move(std::uint32_t uid, const std::string& path, bool allowCopyFallback) override {
        box_.calls.push_back("MOVE " + std::to_string(uid) + " " + path);
        if (!box_.refusesMove) return MoveOutcome::moved;
        if (!allowCopyFallback) throw IMAPError::moveRejected("MOVE not supported");
        box_.calls.push_back("COPY " + std::to_string(uid) + " " + path);
        box_.calls.push_back("STORE " + std::to_string(uid) + " \\Deleted");
        return MoveOutcome::copiedAndFlaggedDeleted;
    }
    void markRead(std::uint32_t uid) override { box_.calls.push_back("STORE " + std::to_string(uid) + " \\Seen"); }

  private:
    FakeMailbox& box_;
};

// Passwords in memory, plain variant only.
class MemoryKeychain : public KeychainBackend {
  public:
    // Items are keyed by account alone; other query fields are ignored.
    KeychainResult add(const KeychainQuery& q, std::string_view data) override {
        items_[q.account] = std::string(data);
        return {};
    }
    KeychainResult copy(const KeychainQuery& q) override {
        auto it = items_.find(q.account);
        if (it == items_.end()) return {KeychainStatus::itemNotFound, "not found", std::nullopt};
        return {KeychainStatus::success, "", it->second};
    }
    KeychainResult remove(const KeychainQuery& q) override {
        // erase returns the number removed, so 0 maps to itemNotFound.
        return items_.erase(q.account) ? KeychainResult{} : KeychainResult{KeychainStatus::itemNotFound, "", {}};
    }

  private:
    std::map<std::string, std::string> items_;
};

// A tool set over a FakeMailbox with a configuration in a private folder.
class ToolHarness {
  public:
    // The folder name joins the process id with a per-process counter, so harnesses in one process
    // and parallel test processes never share settings. The folder is created before configure
    // writes into it. The default settings are read-only, and the shared log is cleared so toolLog
    // sees only this harness's lines.
    ToolHarness()
        : dir_(std::filesystem::temp_directory_path() /
               ("mossgate-tools-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++))),
          keychain_(std::make_shared<MemoryKeychain>()) {
        std::filesystem::create_directories(dir_);
        box.folders = FakeMailbox::standardFolders();
        configure([](SafetySettings&) {});
        KeychainStore("com.brackwell.mossgate", std::nullopt, keychain_).save("app-password", "user@example.com");
        LogBuffer::shared().clear();
    }
    // The error_code overload keeps cleanup from throwing out of the destructor.
    ~ToolHarness() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    // Each call saves a new AppConfig, so earlier changes are lost: configure with allowTrash
    // followed by writable() leaves trash disabled again.
    template <typename F>
    void configure(F&& change) {
        AppConfig config;
        config.email = "user@example.com";
        change(config.safety);
        ConfigStore(dir_).save(config);
    }
    void writable() {
        configure([](SafetySettings& s) { s.readOnly = false; });
    }

    // A new MCPTools per call reads the settings as saved now, so configure between calls takes
    // effect.
    ToolCallResult call(std::string_view tool, const std::string& argumentsJSON = "{}") {
        return tools().handle(tool, JSONValue::parse(argumentsJSON));
    }

    // The factory ignores the config and text it is given and hands every client the same box, so
    // all sessions share one record.
    MCPTools tools() {
        return MCPTools(ConfigStore(dir_), KeychainStore("com.brackwell.mossgate", std::nullopt, keychain_),
                        EmailRiskDetector::shared(), [this](const AppConfig&, const std::string&) {
                            ++box.clientsMade;
                            return std::make_unique<FakeIMAPClient>(box);
                        });
    }

    // The log lines of category tool, in order.
    static std::vector<std::string> toolLog() {
        // Only entries whose category is "tool" are kept, in snapshot order.
        std::vector<std::string> lines;
        for (const auto& e : LogBuffer::shared().snapshot())
            if (e.category == "tool") lines.push_back(e.message);
        return lines;
    }

    FakeMailbox box;

  private:
    // A function-local static, shared by all harnesses in the process.
    static int& counter() {
        static int n = 0;
        return n;
    }
    std::filesystem::path dir_;
    std::shared_ptr<MemoryKeychain> keychain_;
};

// Member access for assertions: the text, integer or boolean of a member, or the member itself.
inline JSONValue member(const JSONValue& v, std::string_view key) {
    // A missing key yields the text "<missing>", so textOf of a missing key returns "<missing>",
    // not "<not text>".
    auto m = v[key];
    return m ? *m : JSONValue("<missing>");
}
// "<not text>" appears only when the member exists but is not a string.
inline std::string textOf(const JSONValue& v, std::string_view key) {
    return member(v, key).stringValue().value_or("<not text>");
}

}  // namespace mossgate::fake
