// Finding the user's session bus when none is announced: where it is looked for, which sockets count
// as the user's own, and the address that is announced.

#include "core/SessionBus.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace mossgate;
namespace fs = std::filesystem;

namespace {

// This uid is used only when running as root, to hand a file or folder to an owner other than the
// current user.
constexpr uid_t kOtherUser = 65534;  // nobody

// A listening Unix socket at `path`, closed (the file stays) when it goes.
class ListeningSocket {
  public:
    // The path is copied with one byte to spare, so sun_path always ends in a NUL. A failure of
    // socket, bind or listen throws, and the throw names the path.
    explicit ListeningSocket(const fs::path& path) : fd_(::socket(AF_UNIX, SOCK_STREAM, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd_, 1) != 0)
            throw std::runtime_error("cannot listen at " + path.string());
    }
    // Closing does not unlink the socket. Its file stays for the rule to inspect until TearDown
    // removes the whole tree.
    ~ListeningSocket() { ::close(fd_); }
    ListeningSocket(const ListeningSocket&) = delete;
    ListeningSocket& operator=(const ListeningSocket&) = delete;

  private:
    int fd_;
};

// Each test works in its own directory made by mkdtemp under the temp folder, and everything in it
// is removed afterwards.
class SessionBusFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "mossgate-bus.XXXXXX").string();
        // mkdtemp rewrites the XXXXXX in place in the string's buffer, so pattern then holds the
        // path it created.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
    }
    void TearDown() override { fs::remove_all(root); }

    // A fresh 0700 folder standing for /run/user/<uid>, with `make` putting something at its "bus";
    // whether that is taken as the user's bus, by the rule and by what would be announced.
    bool taken(const std::function<void(const fs::path& bus)>& make) {
        // The counter yields runtime-0, runtime-1 and so on, so every call within one test starts
        // from a folder of its own.
        const fs::path folder = root / ("runtime-" + std::to_string(folders++));
        if (::mkdir(folder.c_str(), 0700) != 0) throw std::runtime_error("mkdir failed");
        const fs::path bus = folder / "bus";
        make(bus);
        // Each case checks that the rule and resolve agree. With no address set (nullptr), resolve
        // must return exactly the escaped address of folder/bus when the rule accepts it, and
        // nullopt when it refuses.
        const bool rule = SessionBus::isUsersBus(bus, me);
        const auto announced = SessionBus::resolve(nullptr, folder.c_str(), me);
        EXPECT_EQ(announced, rule ? std::optional(SessionBus::unixAddress(bus)) : std::nullopt);
        return rule;
    }
    // The sockets are kept in the fixture so they keep listening until the test object goes away.
    void listen(const fs::path& at) { sockets.push_back(std::make_unique<ListeningSocket>(at)); }

    fs::path root;
    int folders = 0;
    std::vector<std::unique_ptr<ListeningSocket>> sockets;
    // The effective uid is the owner every socket and folder is compared against.
    const uid_t me = ::geteuid();
};

TEST_F(SessionBusFolder, TakesTheUsersSocketInAFolderOnlyTheUserCanWrite) {
    EXPECT_TRUE(taken([&](const fs::path& bus) { listen(bus); }));
    // A 0755 folder lets others read and enter it but not write in it, and its socket is still
    // taken.
    EXPECT_TRUE(taken([&](const fs::path& bus) {
        listen(bus);
        ::chmod(bus.parent_path().c_str(), 0755);
    }));
}

TEST_F(SessionBusFolder, TakesNothingThatIsNoSocket) {
    EXPECT_FALSE(taken([](const fs::path&) {}));
    // A regular file, and after it a directory, at the bus path are both refused.
    EXPECT_FALSE(taken([](const fs::path& bus) { std::ofstream(bus) << "not a socket"; }));
    EXPECT_FALSE(taken([](const fs::path& bus) { fs::create_directory(bus); }));
    // A link, even to the user's own socket: whoever placed it chose where it leads.
    EXPECT_FALSE(taken([&](const fs::path& bus) {
        // real-bus is a genuine listening socket of the user, placed outside the runtime folder;
        // only the link to it lies at the bus path.
        listen(root / "real-bus");
        fs::create_symlink(root / "real-bus", bus);
    }));
}

TEST_F(SessionBusFolder, TakesNoSocketInAFolderOthersCanWrite) {
    // Every mode here gives group or others write permission, the last one together with the
    // sticky bit. On failure the mode is printed in octal.
    for (const mode_t mode : {0770, 0730, 0707, 0703, 01777}) {
        EXPECT_FALSE(taken([&](const fs::path& bus) {
            listen(bus);
            ::chmod(bus.parent_path().c_str(), mode);
        })) << std::oct
            << mode;
    }
}

TEST_F(SessionBusFolder, TakesNoSocketOrFolderOfAnotherUser) {
    // Only root can give a file to another uid, so other users skip this test.
    if (me != 0) GTEST_SKIP() << "making a file another user's needs root (CI runs as root)";
    EXPECT_FALSE(taken([&](const fs::path& bus) {
        listen(bus);
        // lchown changes the owner of the socket itself without following links, and a gid of -1
        // leaves the group unchanged.
        if (::lchown(bus.c_str(), kOtherUser, static_cast<gid_t>(-1)) != 0) throw std::runtime_error("lchown");
    }));
    EXPECT_FALSE(taken([&](const fs::path& bus) {
        listen(bus);
        // In this case the socket is still the user's, but the folder holding it belongs to
        // someone else.
        if (::chown(bus.parent_path().c_str(), kOtherUser, static_cast<gid_t>(-1)) != 0)
            throw std::runtime_error("chown");
    }));
}

TEST_F(SessionBusFolder, AnAddressAlreadySetIsKeptAsItIs) {
    listen(root / "bus");
    ASSERT_TRUE(SessionBus::isUsersBus(root / "bus", me));
    // When an address is already set, resolve gives nullopt, meaning there is nothing to announce,
    // even though a valid bus exists in the folder.
    EXPECT_EQ(SessionBus::resolve("unix:path=/elsewhere", root.c_str(), me), std::nullopt);
    // Empty is as good as unset.
    EXPECT_EQ(SessionBus::resolve("", root.c_str(), me), SessionBus::unixAddress(root / "bus"));
}

TEST(SessionBus, LooksInTheRuntimeFolderElseAtThePerUserPlace) {
    // The candidate is the runtime folder with "bus" appended, and a trailing slash does not
    // produce a doubled separator.
    EXPECT_EQ(SessionBus::candidate("/run/user/1000", 1000), fs::path("/run/user/1000/bus"));
    EXPECT_EQ(SessionBus::candidate("/tmp/rt/", 1000), fs::path("/tmp/rt/bus"));
    // An unset, empty or relative runtime folder falls back to /run/user/<uid>/bus, with uid 1000
    // in this case.
    for (const char* unset : {static_cast<const char*>(nullptr), "", "relative/runtime"})
        EXPECT_EQ(SessionBus::candidate(unset, 1000), fs::path("/run/user/1000/bus")) << (unset ? unset : "(unset)");
    EXPECT_EQ(SessionBus::candidate(nullptr, 0), fs::path("/run/user/0/bus"));
}

TEST(SessionBus, EscapesThePathAsDBusAddressesDo) {
    EXPECT_EQ(SessionBus::unixAddress("/run/user/1000/bus"), "unix:path=/run/user/1000/bus");
    // Space, comma, semicolon, equals sign, percent and backslash each become % followed by two
    // lowercase hex digits, for example a space becomes %20. Letters and '/' are left unchanged.
    EXPECT_EQ(SessionBus::unixAddress("/tmp/a b,c;d=e%f\\g/bus"), "unix:path=/tmp/a%20b%2cc%3bd%3de%25f%5cg/bus");
}

TEST(SessionBus, TheMessageNamesWhatWasLookedForAndWhatToDo) {
    // The caller's value is saved and restored at the end, because the message reads
    // XDG_RUNTIME_DIR at the moment it is built.
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    const std::string runtime = saved ? saved : "";
    ::unsetenv("XDG_RUNTIME_DIR");
    const std::string uid = std::to_string(::geteuid());
    EXPECT_EQ(SessionBus::notFoundMessage(),
              "No session bus found: DBUS_SESSION_BUS_ADDRESS is not set, and /run/user/" + uid +
                  "/bus is no bus of this user. If your desktop keeps its session bus elsewhere, add "
                  "DBUS_SESSION_BUS_ADDRESS to the \"env\" of this server in the MCP client's configuration.");
    ::setenv("XDG_RUNTIME_DIR", "/tmp/runtime-elsewhere", 1);
    // Once the runtime folder is set, the message names that folder's bus path, with a space on
    // each side.
    EXPECT_NE(SessionBus::notFoundMessage().find(" /tmp/runtime-elsewhere/bus "), std::string::npos);
    saved ? ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1) : ::unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
