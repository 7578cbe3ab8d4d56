#pragma once

// MCPTools: the tool set behind tools/call and the helper's `status` command. It holds no mutable
// state: every call reads the configuration and the password afresh, and every tool that needs the
// mailbox opens an IMAP session of its own (withIMAP), used by that call alone and closed on every
// path. handle() never throws: an unknown tool, an IMAPError, a KeychainError or anything else
// becomes a result with the error flag set.
//
// The handlers are split by tool family over several source files; each is a private member so
// that all of them share the session, the argument readers and the sensitive-body gate below.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/AppConfig.hpp"
#include "core/ConfigStore.hpp"
#include "core/EmailRiskDetector.hpp"
#include "core/JSONValue.hpp"
#include "core/KeychainStore.hpp"
#include "imap/IMAPClient.hpp"
#include "imap/IMAPModels.hpp"
#include "mcp/protocol/ToolCallResult.hpp"
#include "mcp/tools/MCPToolSchemas.hpp"

namespace mossgate {

class MCPTools {
  public:
    // Makes the one client of a session from the configuration and the password. Must not
    // connect (the session does). Called from whichever thread runs the tool.
    using ClientFactory =
        std::function<std::unique_ptr<IMAPClient>(const AppConfig& config, const std::string& password)>;

    // A real IMAPClient for the configuration's imapHost, imapPort and email, the password and the
    // 30-second network time-out.
    static ClientFactory standardClientFactory();

    // The outcome of the sensitive-body gate.
    struct SnippetResult {
        std::optional<std::string> text;  // none when withheld, without text, or unreadable
        bool withheld = false;            // withheld as sensitive
        RiskAssessment risk;              // the header assessment, or the body one once the body was read

        // No text, not withheld, no signals.
        static SnippetResult empty() { return {}; }
    };

    MCPTools(ConfigStore configStore, KeychainStore keychain, EmailRiskDetector detector,
             ClientFactory makeClient = standardClientFactory());

    // Runs one tool by its wire name. Logs "tool call: <name>" (info, tool) for every call, known or
    // not; maps every failure to {"error": ...} with isError set. `arguments` reaches the tool as
    // given (any JSON alternative).
    ToolCallResult handle(std::string_view name, const JSONValue& arguments) const;

    const ConfigStore& configStore() const { return configStore_; }
    const KeychainStore& keychain() const { return keychain_; }
    const EmailRiskDetector& detector() const { return detector_; }

  protected:
    // One IMAP session: the configuration it was opened with and its connected client, INBOX
    // examined (read-only) or selected. Disconnects when destroyed, whatever happened.
    class IMAPSession {
      public:
        IMAPSession(AppConfig config, std::unique_ptr<IMAPClient> client);
        IMAPSession(IMAPSession&&) noexcept = default;
        IMAPSession& operator=(IMAPSession&&) = delete;
        ~IMAPSession();

        IMAPClient& client() const { return *client_; }
        const AppConfig& config() const { return config_; }

      private:
        AppConfig config_;
        std::unique_ptr<IMAPClient> client_;
    };

    // Loads the configuration; no email → IMAPError::notConfigured (the Keychain is not read);
    // reads the password (a KeychainError passes through; none or empty → notConfigured); makes the
    // client, connects and examines (readOnly) or selects the INBOX. A failed step disconnects
    // before the failure is passed on.
    IMAPSession openSession(bool readOnly) const;

    // Runs body(IMAPClient&, const AppConfig&) inside one session and returns its result; the
    // session is closed on every path, a throwing body included.
    template <typename Body>
    auto withIMAP(bool readOnly, Body&& body) const {
        IMAPSession session = openSession(readOnly);
        return std::forward<Body>(body)(session.client(), session.config());
    }

    // The sensitive-body gate for one message fetched in the session: assesses subject and first
    // sender; withholds without fetching when blockAuthCodeBodies is on and they condemn it;
    // otherwise fetches the text (a fetch the server refuses is dropped: no text, not withheld; a
    // failure that breaks the session is thrown), assesses again on the collapsed text the snippet
    // is cut from (scanning past `maxChars` by the longest keyword), with the subject and sender of
    // the summary fetched with the text, then withholds or cuts a snippet of `maxChars`
    // user-perceived characters.
    SnippetResult gatedSnippet(IMAPClient& client, const IMAPMessage& message, std::int64_t maxChars,
                               const SafetySettings& safety) const;

    // The `uid` member read with JSONValue::intValue: none unless 1...4294967295.
    static std::optional<std::uint32_t> uidArg(const JSONValue& arguments);
    // A flag member read with JSONValue::boolValue (bool, or an int as not 0); the default when
    // arguments is no object or the member is missing, null or of another kind.
    static bool flagArg(const JSONValue& arguments, std::string_view name, bool defaultValue);
    // [{"category", "term", "location"}, ...] in the assessment's order.
    static JSONValue riskSignalsJSON(const std::vector<RiskSignal>& signals);
    // The first From address in display form; none when the list is empty.
    static std::optional<std::string> firstSender(const IMAPEnvelope& envelope);

    // {"error": "Missing or invalid 'uid'."}, isError set.
    static ToolCallResult invalidUIDResult();
    // {"error": "Unknown tool: <name>"}, isError set.
    static ToolCallResult unknownToolResult(std::string_view name);

  private:
    // The tool table binds each tool to its handler.
    friend const std::vector<MCPToolEntry>& MCPToolSchemas::table();

    // One handler per tool; each may throw (IMAPError, KeychainError, ...), handle() maps it.
    ToolCallResult getStatus(const JSONValue& arguments) const;            // MCPToolsStatus.cpp
    ToolCallResult listFolders(const JSONValue& arguments) const;          // MCPToolsStatus.cpp
    ToolCallResult searchInbox(const JSONValue& arguments) const;          // search and summary tools
    ToolCallResult getMessageSummary(const JSONValue& arguments) const;    // search and summary tools
    ToolCallResult getMessageBody(const JSONValue& arguments) const;       // message body tool
    ToolCallResult proposeInboxCleanup(const JSONValue& arguments) const;  // cleanup proposal tool
    ToolCallResult moveMessage(const JSONValue& arguments) const;          // changing tools
    ToolCallResult markAsRead(const JSONValue& arguments) const;           // changing tools
    ToolCallResult trashMessage(const JSONValue& arguments) const;         // changing tools

    ToolCallResult dispatch(ToolName tool, const JSONValue& arguments) const;

    ConfigStore configStore_;
    KeychainStore keychain_;
    EmailRiskDetector detector_;
    ClientFactory makeClient_;
};

}  // namespace mossgate
