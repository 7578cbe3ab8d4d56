// Dovecot's rawlog as the tests read it: sessions in the order they began, whatever the process
// numbers in the file names.

#include <gtest/gtest.h>

#include <fstream>

#include "support/DovecotFixture.hpp"

namespace mossgate::testsupport {
namespace {

namespace fs = std::filesystem;

struct RawlogFolder : ::testing::Test {
    fs::path root = fs::path(::testing::TempDir()) / ("rawlog-order-" + std::to_string(::getpid()));
    RawlogFolder() {
        fs::remove_all(root);
        fs::create_directories(root / "user");
    }
    ~RawlogFolder() override { fs::remove_all(root); }

    void write(const std::string& name, const std::string& content) {
        std::ofstream(root / "user" / name, std::ios::binary) << content;
    }
    std::string input() const {
        DovecotServer server;
        server.rawlogDir = root.string();
        return server.clientInput("user");
    }
};

// Within one second: 9976 began first, then 10001 (which sorts before it as text), then 10002.
TEST_F(RawlogFolder, SessionsAcrossTenThousandInOneSecondComeInTheOrderTheyBegan) {
    write("20261216-172544.10002.1.in", "1765905944.900100 A0003 LOGOUT\r\n");
    write("20261216-172544.10001.1.in", "1765905944.512300 A0003 SELECT INBOX\r\n1765905944.9 A0004 LOGOUT\r\n");
    write("20261216-172544.9976.1.in", "1765905944.0999 A0003 EXAMINE INBOX\r\n");
    write("20261216-172544.9976.1.out", "1765905944.100000 * OK\r\n");
    EXPECT_EQ(input(), "A0003 EXAMINE INBOX\nA0003 SELECT INBOX\nA0004 LOGOUT\nA0003 LOGOUT\n");
}

// After a wrap at pid_max the newer session has the smaller number, as text and as a number; one
// that has recorded nothing yet is the newest.
TEST_F(RawlogFolder, SessionsAcrossAWrapOfProcessNumbersComeInTheOrderTheyBegan) {
    write("20261216-172545.300.1.in", "1765905945.000200 A0003 UID MOVE 1 \"Archive\"\r\n");
    write("20261216-172544.32767.1.in", "1765905944.999900 A0003 EXAMINE INBOX\r\n");
    write("20261216-172545.301.1.in", "");
    write("20261216-172545.32766.1.in", "1765905945.000100 A0003 SELECT INBOX\r\n");
    EXPECT_EQ(input(), "A0003 EXAMINE INBOX\nA0003 SELECT INBOX\nA0003 UID MOVE 1 \"Archive\"\n");
    const auto files = DovecotServer::sessionFiles((root / "user").string());
    ASSERT_EQ(files.size(), 4u);
    EXPECT_EQ(files.back().filename(), "20261216-172545.301.1.in");
}

}  // namespace
}  // namespace mossgate::testsupport
