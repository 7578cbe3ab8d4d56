// Client bytes through the stdio transport and the whole server, tools included, over a stand-in
// mail server that either refuses every connection or holds a small INBOX. The bytes reach the
// transport in pieces whose sizes come from the input (one read per piece). Every reply is one
// line of a JSON-RPC 2.0 object, and the replies are exactly those handleRaw gives to the lines
// NDJSONFramer cuts from the same bytes.
//
// Input: one byte choosing the stand-in (bit 0: refuses or serves) and the policy (bit 1: read-only
// or write-enabled), four bytes seeding the piece sizes, then the stream. No network, no Keychain:
// the configuration lives in a private temporary folder and the password in memory.

#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "FuzzSupport.hpp"
#include "core/ConfigStore.hpp"
#include "core/EmailRiskDetector.hpp"
#include "core/JSONValue.hpp"
#include "core/KeychainBackend.hpp"
#include "core/KeychainStore.hpp"
#include "core/MossgateConstants.hpp"
#include "imap/IMAPClient.hpp"
#include "imap/IMAPError.hpp"
#include "mcp/ToolTestSupport.hpp"
#include "mcp/protocol/MCPServer.hpp"
#include "mcp/transport/MCPTransportStdio.hpp"

using namespace mossgate;
using mossgate::fuzz::check;

namespace {

IMAPMessage message(std::uint32_t uid, std::string subject, std::string mailbox, bool seen) {
    IMAPMessage m;
    m.uid = uid;
    if (seen) m.flags = {"\\Seen"};
    m.internalDate = "01-Jul-2024 10:00:00 +0000";
    m.envelope.date = "Mon, 1 Jul 2024 10:00:00 +0000";
    m.envelope.subject = std::move(subject);
    m.envelope.from = {{std::string("Sender"), std::move(mailbox), std::string("example.com")}};
    m.envelope.messageID = "<" + std::to_string(uid) + "@example.com>";
    m.bodyInfo.preferredText = IMAPTextPart{"1", "7bit", "utf-8", false};
    return m;
}

// Refuses every connection, or serves three messages; holds no state, so every call answers the
// same.
class StandInClient final : public IMAPClient {
  public:
    StandInClient(bool serves, const AppConfig& config, const std::string& password)
        : IMAPClient(config.imapHost, static_cast<int>(config.imapPort), config.email, password), serves_(serves) {}

    std::vector<std::string> serverCapabilities() const override { return {"IMAP4REV1", "MOVE"}; }
    bool supportsMove() const override { return true; }
    void connect() override {
        if (!serves_) throw IMAPError::connectionFailed("stand-in refuses");
    }
    void disconnect() noexcept override {}
    std::vector<IMAPFolder> listFolders() override {
        return {{"INBOX", "INBOX", "/", std::nullopt, true},
                {"Archive", "Archive", "/", "\\Archive", true},
                {"Trash", "Trash", "/", "\\Trash", true},
                {"Work", "Projects/Work", "/", std::nullopt, true},
                {"Projects", "Projects", "/", std::nullopt, false}};
    }
    void selectInbox(bool) override {}
    std::vector<std::uint32_t> searchInbox(const IMAPSearchCriteria&, int limit) override {
        std::vector<std::uint32_t> uids{3, 2, 1};
        uids.resize(std::min<std::size_t>(uids.size(), static_cast<std::size_t>(std::max(limit, 0))));
        return uids;
    }
    std::vector<IMAPMessage> fetchMessages(const std::vector<std::uint32_t>& uids) override {
        std::vector<IMAPMessage> out;
        for (std::uint32_t uid : uids)
            if (auto m = fetchMessage(uid)) out.push_back(std::move(*m));
        return out;
    }
    std::optional<IMAPMessage> fetchMessage(std::uint32_t uid) override {
        switch (uid) {
            case 1:
                return message(1, "Quarterly planning notes", "alice", true);
            case 2:
                return message(2, "Your verification code", "no-reply", false);
            case 3:
                return message(3, "Weekly newsletter: unsubscribe any time", "news", false);
        }
        return std::nullopt;
    }
    BodyText fetchBodyText(std::uint32_t uid) override {
        switch (uid) {
            case 1:
                return {"Hi,\r\n\r\nHere are the notes from the planning session.\r\n", true};
            case 2:
                return {"Your one-time code is 482913. It expires in 10 minutes.", true};
            case 3:
                return {"This week: three articles. Unsubscribe: https://example.com/u", true};
        }
        throw IMAPError::commandFailed("UID FETCH", "no such message");
    }
    MoveOutcome move(std::uint32_t uid, const std::string&, bool) override {
        if (!fetchMessage(uid)) throw IMAPError::commandFailed("UID MOVE", "no such message");
        return MoveOutcome::moved;
    }
    void markRead(std::uint32_t) override {}

  private:
    bool serves_;
};

// One configured server per stand-in and policy, each with its own configuration folder.
struct World {
    std::filesystem::path directory;
    std::optional<MCPServer> server;

    World(int index, bool serves, bool writable) {
        directory = std::filesystem::temp_directory_path() /
                    ("mossgate-fuzz-server-" + std::to_string(::getpid()) + "-" + std::to_string(index));
        std::filesystem::remove_all(directory);
        AppConfig config;
        config.email = "me@example.com";
        config.imapHost = "imap.invalid";
        if (writable) {
            config.safety.readOnly = false;
            config.safety.allowMove = true;
            config.safety.allowMarkRead = true;
            config.safety.allowTrash = true;
        }
        const ConfigStore store(directory);
        store.save(config);
        auto backend = std::make_shared<testing::MemoryKeychain>();
        backend->items[config.email] = "secret";
        KeychainStore keychain(std::string(MossgateConstants::keychainService),
                               std::string(MossgateConstants::keychainAccessGroup), backend);
        server.emplace(MCPTools(store, std::move(keychain), EmailRiskDetector::shared(),
                                [serves](const AppConfig& c, const std::string& password) {
                                    return std::make_unique<StandInClient>(serves, c, password);
                                }));
    }
    ~World() {
        server.reset();
        std::error_code ec;
        std::filesystem::remove_all(directory, ec);
    }
};

World& world(int index) {
    static std::array<std::unique_ptr<World>, 4> worlds;
    if (!worlds[index]) worlds[index] = std::make_unique<World>(index, (index & 1) != 0, (index & 2) != 0);
    return *worlds[index];
}

// Runs the transport with the stream arriving in the given pieces, one read each, and returns
// what it wrote.
std::string serve(const MCPServer& server, std::string_view stream, const std::vector<std::size_t>& pieces) {
    int sockets[2];
    check(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sockets) == 0, "socketpair");
    const int output = ::memfd_create("mcp-output", MFD_CLOEXEC);
    check(output >= 0, "memfd_create");
    std::thread client([&] {
        std::size_t at = 0;
        for (std::size_t piece : pieces) {
            check(::write(sockets[1], stream.data() + at, piece) == static_cast<ssize_t>(piece), "write");
            at += piece;
        }
        ::close(sockets[1]);
    });
    MCPTransportStdio(server, sockets[0], output).run();
    client.join();
    ::close(sockets[0]);

    std::string written;
    char buffer[65536];
    check(::lseek(output, 0, SEEK_SET) == 0, "lseek");
    for (ssize_t n; (n = ::read(output, buffer, sizeof buffer)) > 0;)
        written.append(buffer, static_cast<std::size_t>(n));
    ::close(output);
    return written;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 5) return 0;
    const MCPServer& server = *world(data[0] & 3).server;
    std::uint32_t seed = fuzz::seedFrom(data + 1);
    const std::string_view stream(reinterpret_cast<const char*>(data + 5), size - 5);

    std::vector<std::size_t> pieces;
    const std::size_t longest = (seed >> 24) % 256 + 1;
    for (std::size_t left = stream.size(); left > 0;) {
        seed = seed * 1664525u + 1013904223u;
        const std::size_t piece = std::min(left, std::size_t{(seed >> 8) % longest + 1});
        pieces.push_back(piece);
        left -= piece;
    }
    const std::string written = serve(server, stream, pieces);

    NDJSONFramer framer;
    std::vector<NDJSONFramer::Line> lines = framer.push(stream);
    if (auto last = framer.finish()) lines.push_back(std::move(*last));  // a last line without LF still counts
    std::string expected;
    for (const NDJSONFramer::Line& line : lines) {
        if (std::optional<std::string> reply = server.handleRaw(line.text)) {
            check(reply->find('\n') == std::string::npos, "line feed inside a reply");
            const std::optional<JSONValue> value = JSONValue::decode(*reply);
            check(value && (*value)["jsonrpc"] == JSONValue("2.0"), "reply is no JSON-RPC 2.0 object");
            check((*value)["result"].has_value() != (*value)["error"].has_value(), "reply needs result or error");
            expected += *reply;
            expected += '\n';
        }
    }
    check(written == expected, "transport replies differ from the framed lines' replies");
    return 0;
}
