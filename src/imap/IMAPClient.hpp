#pragma once

// IMAPClient: one login to the mail server over implicit TLS. Blocking calls that throw IMAPError;
// the network runs on a private event loop inside, so no Asio or OpenSSL type leaks into this header.
// One owner, one call at a time. Destroying the client closes its connection on every path.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/AppConfig.hpp"
#include "core/MossgateConstants.hpp"
#include "imap/IMAPError.hpp"
#include "imap/IMAPModels.hpp"

namespace mossgate {

class IMAPClient {
  public:
    // Bound of each network step (opening, each send, each receive).
    static constexpr std::chrono::milliseconds defaultTimeout{
        static_cast<std::chrono::milliseconds::rep>(MossgateConstants::networkTimeoutSeconds * 1000)};

    // The decoded text of a message's preferred text part; hadText is false when there was none.
    // `message` is the summary fetched with it, whose part was read: what the text belongs to.
    struct BodyText {
        std::string text;
        bool hadText = false;
        std::optional<IMAPMessage> message = std::nullopt;
    };

    // No network activity and no checks: a subclass used as a stand-in may pass anything.
    IMAPClient(std::string host, int port, std::string email, std::string password,
               std::chrono::milliseconds timeout = defaultTimeout);
    virtual ~IMAPClient();

    // The client for the configured server and address with the standard time-out.
    static std::unique_ptr<IMAPClient> forConfig(const AppConfig& config, std::string password);

    IMAPClient(const IMAPClient&) = delete;
    IMAPClient& operator=(const IMAPClient&) = delete;

    const std::string& host() const { return host_; }
    int port() const { return port_; }
    const std::string& email() const { return email_; }
    std::chrono::milliseconds timeout() const { return timeout_; }

    // Upper-cased capability names from CAPABILITY, sorted ascending; empty before connect.
    virtual std::vector<std::string> serverCapabilities() const;
    virtual bool supportsMove() const;

    // Opens TLS, reads the greeting, logs in (LOGIN) and reads CAPABILITY.
    virtual void connect();
    // Logs out (when the session is still sound) and closes. Never throws.
    virtual void disconnect() noexcept;
    // Connected and in step with its commands, so a further command can go out: false before
    // connect, after disconnect, and once a time-out, a closed stream or a garbled response has
    // broken the session. A command that the server refuses (NO, BAD) leaves it usable.
    virtual bool isUsable() const;

    virtual std::vector<IMAPFolder> listFolders();
    // EXAMINE INBOX when readOnly, else SELECT INBOX.
    virtual void selectInbox(bool readOnly);

    // UIDs of the INBOX matching the criteria, highest first, at most limit (limit >= 0).
    virtual std::vector<std::uint32_t> searchInbox(const IMAPSearchCriteria& criteria, int limit);
    // Summaries (UID, flags, internal date, envelope, body structure) in request order;
    // UIDs the server does not return are left out.
    virtual std::vector<IMAPMessage> fetchMessages(const std::vector<std::uint32_t>& uids);
    virtual std::optional<IMAPMessage> fetchMessage(std::uint32_t uid);
    // Text of the preferred text part, decoded and flattened from HTML; leaves the seen flag unset.
    virtual BodyText fetchBodyText(std::uint32_t uid);
    // UID MOVE; when the server refuses it and allowCopyFallback is set, UID COPY + \Deleted flag.
    // Never expunges.
    virtual MoveOutcome move(std::uint32_t uid, const std::string& toFolderPath, bool allowCopyFallback);
    virtual void markRead(std::uint32_t uid);

  private:
    struct Session;

    std::string host_;
    int port_;
    std::string email_;
    std::string password_;
    std::chrono::milliseconds timeout_;
    std::unique_ptr<Session> session_;
};

}  // namespace mossgate
