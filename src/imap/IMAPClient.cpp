/*
 * Implements the client by sending commands through the Session's command engine, checking each
 * completion with ensureOK and reading the untagged lines with IMAPParser's tokenizer and parsers.
 * Session holds what one login shares: the engine and its connection, the capability set and the
 * selected mailbox. connect must run first: it reads the greeting, logs in and loads capabilities.
 * selectInbox must then succeed before search, fetch, move or markRead, which otherwise throw
 * mailboxNotSelected. disconnect clears the selection, so a new connect needs a new selectInbox.
 */
#include "imap/IMAPClient.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <set>

#include "core/AppLogger.hpp"
#include "imap/HTMLText.hpp"
#include "imap/IMAPCommandEngine.hpp"
#include "imap/IMAPConnection.hpp"
#include "imap/IMAPParser.hpp"

namespace mossgate {

namespace {

using Status = IMAPParser::Completion::Status;

// Any byte of 0x80 or above marks a multi-byte UTF-8 sequence. One such byte in a search text is
// enough to add CHARSET UTF-8.
bool hasNonASCII(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// An empty string counts as absent, so it adds no search key and does not force UTF-8.
bool present(const std::optional<std::string>& text) {
    return text && !text->empty();
}

// "d-MMM-yyyy" of the instant's UTC calendar day, with English month names whatever the locale.
std::string imapDate(std::chrono::sys_seconds instant) {
    static constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // floor rounds down to the day that holds the instant in UTC. The day is printed without
    // padding and the year with four digits.
    std::chrono::year_month_day day{std::chrono::floor<std::chrono::days>(instant)};
    char buffer[32];
    // month() runs from 1 to 12, so it is shifted down by one to index the table.
    std::snprintf(buffer, sizeof buffer, "%u-%s-%04d", static_cast<unsigned>(day.day()),
                  months[static_cast<unsigned>(day.month()) - 1], static_cast<int>(day.year()));
    return buffer;
}

// Raw pieces go out as they stand. executeArgs sends each literal as {n} and waits for the
// server's "+" before sending its bytes.
std::vector<IMAPArg> buildSearchArgs(const IMAPSearchCriteria& criteria) {
    std::vector<IMAPArg> args{IMAPArg::raw("UID SEARCH")};
    // Only the three free-text criteria can hold non-ASCII. UNSEEN and the dates are always ASCII.
    bool needsUTF8 = (present(criteria.from) && hasNonASCII(*criteria.from)) ||
                     (present(criteria.subject) && hasNonASCII(*criteria.subject)) ||
                     (present(criteria.freeText) && hasNonASCII(*criteria.freeText));
    if (needsUTF8) args.push_back(IMAPArg::raw(" CHARSET UTF-8"));
    // Marks how many args came before any search key, so the ALL fallback can tell whether a key
    // was added. With no criteria set, the command is "UID SEARCH ALL"; with only unreadOnly set,
    // it is "UID SEARCH UNSEEN".
    std::size_t before = args.size();
    if (criteria.unreadOnly) args.push_back(IMAPArg::raw(" UNSEEN"));
    if (criteria.since) args.push_back(IMAPArg::raw(" SINCE " + imapDate(*criteria.since)));
    if (criteria.before) args.push_back(IMAPArg::raw(" BEFORE " + imapDate(*criteria.before)));
    // Texts from outside always travel as literals, so nothing in them can change the command.
    if (present(criteria.from)) {
        args.push_back(IMAPArg::raw(" FROM "));
        args.push_back(IMAPArg::literal(*criteria.from));
    }
    if (present(criteria.subject)) {
        args.push_back(IMAPArg::raw(" SUBJECT "));
        args.push_back(IMAPArg::literal(*criteria.subject));
    }
    if (present(criteria.freeText)) {
        args.push_back(IMAPArg::raw(" TEXT "));
        args.push_back(IMAPArg::literal(*criteria.freeText));
    }
    if (args.size() == before) args.push_back(IMAPArg::raw(" ALL"));
    return args;
}

}  // namespace

struct IMAPClient::Session {
    IMAPCommandEngine engine;
    std::set<std::string> capabilities;
    std::optional<std::string> selectedMailbox;

    // An unset optional never equals "INBOX", so this throws until selectInbox has succeeded.
    void requireInbox() const {
        if (selectedMailbox != "INBOX") throw IMAPError::mailboxNotSelected();
    }

    // The set keeps names unique and in ascending order, which is the order serverCapabilities
    // returns.
    void loadCapabilities() {
        auto result = engine.execute("CAPABILITY");
        IMAPCommandEngine::ensureOK(result.completion, "CAPABILITY");
        for (const std::string& line : result.lines) {
            auto tokens = IMAPParser::tokenizeFlat(line);
            for (std::string& name : IMAPParser::parseCapabilities(tokens)) capabilities.insert(std::move(name));
        }
    }

    std::optional<std::string> fetchBodyRaw(std::uint32_t uid, const std::string& section) {
        requireInbox();
        // BODY.PEEK leaves the \Seen flag unset, unlike BODY.
        auto result = engine.execute("UID FETCH " + std::to_string(uid) + " (BODY.PEEK[" + section + "])");
        IMAPCommandEngine::ensureOK(result.completion, "UID FETCH");
        // Only the message asked for, and only the part asked for: other FETCH data may come
        // first (another message's, or a flag change).
        for (const std::string& line : result.lines)
            if (auto body = IMAPParser::fetchBodySection(line, uid, section)) return body;
        return std::nullopt;
    }

    void copyThenFlagDeleted(std::uint32_t uid, const std::string& toFolderPath) {
        std::string path = IMAPCommandEngine::quoted(toFolderPath);
        auto copy = engine.execute("UID COPY " + std::to_string(uid) + " " + path);
        // If COPY is refused, ensureOK throws before STORE, so the original is never flagged
        // without a copy. If COPY succeeds but STORE fails, the copy already exists when the error
        // is thrown.
        IMAPCommandEngine::ensureOK(copy.completion, "UID COPY");
        auto store = engine.execute("UID STORE " + std::to_string(uid) + " +FLAGS (\\Deleted)");
        IMAPCommandEngine::ensureOK(store.completion, "UID STORE");
    }
};

IMAPClient::IMAPClient(std::string host, int port, std::string email, std::string password,
                       std::chrono::milliseconds timeout)
    : host_(std::move(host)),
      port_(port),
      email_(std::move(email)),
      password_(std::move(password)),
      timeout_(timeout),
      session_(std::make_unique<Session>()) {}

std::unique_ptr<IMAPClient> IMAPClient::forConfig(const AppConfig& config, std::string password) {
    // The configured port is narrowed to int here.
    return std::make_unique<IMAPClient>(config.imapHost, static_cast<int>(config.imapPort), config.email,
                                        std::move(password), defaultTimeout);
}

// Closing without LOGOUT: a destructor must not wait on the network.
IMAPClient::~IMAPClient() {
    session_->engine.close();
}

std::vector<std::string> IMAPClient::serverCapabilities() const {
    return {session_->capabilities.begin(), session_->capabilities.end()};
}

bool IMAPClient::supportsMove() const {
    return session_->capabilities.count("MOVE") > 0;
}

void IMAPClient::connect() {
    Session& s = *session_;
    // Reconnecting first logs out of the old session, if it is still usable, and closes it.
    if (s.engine.hasConnection()) disconnect();

    auto connection = std::make_unique<IMAPConnection>(host_, port_, timeout_);
    connection->connect();
    s.engine.attach(std::move(connection));

    // Only the leading "*" of the greeting is checked, so any untagged greeting is accepted.
    std::string greeting = IMAPCommandEngine::lineString(s.engine.readLine());
    if (greeting.empty() || greeting[0] != '*') {
        throw IMAPError::unexpectedResponse(IMAPCommandEngine::safeSummary(greeting));
    }

    // quoted throws invalidArgument on a control character before anything is sent.
    std::string login = "LOGIN " + IMAPCommandEngine::quoted(email_);
    login += " " + IMAPCommandEngine::quoted(password_);
    auto result = s.engine.execute(login);
    // Any non-OK completion becomes authenticationFailed, and the server's text is not passed on.
    if (result.completion.status != Status::ok) throw IMAPError::authenticationFailed();

    s.loadCapabilities();
    AppLogger::info(AppLogger::Category::imap, "Authenticated to IMAP for " + AppLogger::redact(email_));
}

void IMAPClient::disconnect() noexcept {
    Session& s = *session_;
    // A broken session is out of step with its commands: LOGOUT could not be read back reliably.
    if (s.engine.isUsable()) {
        try {
            // Errors are swallowed because disconnect is noexcept. close still runs after them.
            s.engine.execute("LOGOUT");
        } catch (...) {
        }
    }
    s.engine.close();
    s.selectedMailbox.reset();
}

bool IMAPClient::isUsable() const {
    return session_->engine.isUsable();
}

std::vector<IMAPFolder> IMAPClient::listFolders() {
    // Lists every folder. Lines that parseList does not accept are skipped.
    auto result = session_->engine.execute("LIST \"\" \"*\"");
    IMAPCommandEngine::ensureOK(result.completion, "LIST");
    std::vector<IMAPFolder> folders;
    for (const std::string& line : result.lines) {
        auto tokens = IMAPParser::tokenizeFlat(line);
        if (auto folder = IMAPParser::parseList(tokens)) folders.push_back(std::move(*folder));
    }
    return folders;
}

void IMAPClient::selectInbox(bool readOnly) {
    std::string command = readOnly ? "EXAMINE INBOX" : "SELECT INBOX";
    auto result = session_->engine.execute(command);
    IMAPCommandEngine::ensureOK(result.completion, command);
    // The mailbox is recorded only after an OK, because ensureOK throws first on NO or BAD.
    session_->selectedMailbox = "INBOX";
}

std::vector<std::uint32_t> IMAPClient::searchInbox(const IMAPSearchCriteria& criteria, int limit) {
    session_->requireInbox();
    // limit is checked before anything is sent. A limit of 0 still sends the search but returns
    // nothing.
    if (limit < 0) throw IMAPError::invalidArgument("negative search limit");
    auto result = session_->engine.executeArgs(buildSearchArgs(criteria));
    IMAPCommandEngine::ensureOK(result.completion, "UID SEARCH");
    std::vector<std::uint32_t> uids;
    for (const std::string& line : result.lines) {
        auto found = IMAPParser::parseSearchUIDs(IMAPParser::tokenizeFlat(line));
        uids.insert(uids.end(), found.begin(), found.end());
    }
    // UIDs from all untagged lines are put in descending order and then cut. For example, found
    // {3, 10, 7} with limit 2 gives {10, 7}.
    std::stable_sort(uids.begin(), uids.end(), std::greater<>());
    if (uids.size() > static_cast<std::size_t>(limit)) uids.resize(static_cast<std::size_t>(limit));
    return uids;
}

std::vector<IMAPMessage> IMAPClient::fetchMessages(const std::vector<std::uint32_t>& uids) {
    session_->requireInbox();
    if (uids.empty()) return {};
    std::string command = "UID FETCH ";
    // UIDs are joined with commas, so {5, 9} gives "UID FETCH 5,9 (...)".
    for (std::size_t i = 0; i < uids.size(); ++i) {
        if (i > 0) command += ',';
        command += std::to_string(uids[i]);
    }
    command += " (UID FLAGS INTERNALDATE ENVELOPE BODYSTRUCTURE)";
    auto result = session_->engine.execute(command);
    IMAPCommandEngine::ensureOK(result.completion, "UID FETCH");

    // A message's data may come in several FETCH lines (a flag change after the full one, say):
    // each adds what it carries and keeps the rest, so no line can wipe an envelope.
    std::map<std::uint32_t, IMAPMessage> byUID;
    for (const std::string& line : result.lines) {
        if (auto items = IMAPParser::parseFetchItems(IMAPParser::tokenizeFlat(line))) {
            // operator[] creates an empty message the first time a UID is seen. Later lines for
            // that UID merge into it.
            IMAPParser::mergeFetchItems(byUID[items->uid], std::move(*items));
        }
    }
    std::vector<IMAPMessage> messages;
    messages.reserve(uids.size());
    // The result follows the request's order, not the server's. A UID requested twice appears
    // twice.
    for (std::uint32_t uid : uids) {
        auto found = byUID.find(uid);
        if (found != byUID.end()) messages.push_back(found->second);
    }
    return messages;
}

std::optional<IMAPMessage> IMAPClient::fetchMessage(std::uint32_t uid) {
    auto messages = fetchMessages({uid});
    if (messages.empty()) return std::nullopt;
    return std::move(messages.front());
}

IMAPClient::BodyText IMAPClient::fetchBodyText(std::uint32_t uid) {
    auto message = fetchMessage(uid);
    if (!message) throw IMAPError::unexpectedResponse("Message not found for UID " + std::to_string(uid));
    const auto part = message->bodyInfo.preferredText;
    // Without a text part, hadText is false but the summary is still returned.
    if (!part) return {"", false, std::move(message)};
    auto raw = session_->fetchBodyRaw(uid, part->section);
    // An absent or empty section also counts as no text.
    if (!raw || raw->empty()) return {"", false, std::move(message)};
    // The transfer encoding and charset are decoded first, because htmlToText works on decoded
    // text.
    std::string text = IMAPParser::decodeText(*raw, part->encoding, part->charset);
    if (part->isHTML) text = IMAPParser::htmlToText(text);
    return {std::move(text), true, std::move(message)};
}

MoveOutcome IMAPClient::move(std::uint32_t uid, const std::string& toFolderPath, bool allowCopyFallback) {
    Session& s = *session_;
    s.requireInbox();
    std::string path = IMAPCommandEngine::quoted(toFolderPath);
    auto result = s.engine.execute("UID MOVE " + std::to_string(uid) + " " + path);
    // Any non-OK status, NO or BAD, leads to the fallback or to moveRejected. supportsMove is not
    // consulted.
    if (result.completion.status == Status::ok) return MoveOutcome::moved;
    if (!allowCopyFallback) throw IMAPError::moveRejected(IMAPCommandEngine::safeSummary(result.completion.text));
    s.copyThenFlagDeleted(uid, toFolderPath);
    return MoveOutcome::copiedAndFlaggedDeleted;
}

void IMAPClient::markRead(std::uint32_t uid) {
    session_->requireInbox();
    // +FLAGS adds \Seen and leaves the message's other flags as they are.
    auto result = session_->engine.execute("UID STORE " + std::to_string(uid) + " +FLAGS (\\Seen)");
    IMAPCommandEngine::ensureOK(result.completion, "UID STORE");
}

}  // namespace mossgate
