// The helper with its password in a locked keyring, as after a login that did not unlock it: the
// test runs in a keyring session of its own and locks it (without a display the unlock prompt fails
// at once). test-connection and the mail tools say that the keyring is locked; neither says that no
// password is stored.

#include <gtest/gtest.h>

#include "cli/CLITestSupport.hpp"
#include "core/AppLogger.hpp"
#include "core/JSONValue.hpp"
#include "core/MossgateConstants.hpp"
#include "support/LockedKeyring.hpp"
#include "support/TestPeers.hpp"

using namespace mossgate;
using namespace mossgate::testing;
using mossgate::testsupport::LockedKeyring;
using mossgate::testsupport::TestPeers;

TEST(CLILockedKeyring, TestConnectionAndToolsReportTheLockedKeyringNotAMissingPassword) {
    if (const auto missing = TestPeers::missingKeyring()) GTEST_FAIL() << *missing;
    CLISandbox box;
    const std::string user = "locked-" + std::to_string(::getpid()) + "@icloud.com";
    AppConfig config;
    config.email = user;
    config.imapHost = "127.0.0.1";
    config.imapPort = 9;  // never reached: the password comes first
    box.store().save(config);
    const ChildResult stored = runChild({"/usr/bin/secret-tool", "store", "--label=Mossgate test", "service",
                                         std::string(MossgateConstants::keychainService), "account", user},
                                        box.env, "pw-not-shown");
    ASSERT_EQ(stored.status, 0) << stored.err;
    ASSERT_TRUE(LockedKeyring::lock());
    const std::string before = box.configText();
    const std::string locked = "Keychain error -25308: Cannot get secret of a locked object";

    const ChildResult test = box.cli({"test-connection"});
    EXPECT_EQ(test.status, 1);
    EXPECT_EQ(test.out, "");
    EXPECT_EQ(test.err, locked + "\n");
    EXPECT_EQ(box.configText(), before);

    const ChildResult serve =
        box.cli({"serve"}, R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"search_inbox"}})"
                           "\n");
    EXPECT_EQ(serve.status, 0);
    const JSONValue reply = JSONValue::parse(serve.out.substr(0, serve.out.find('\n')));
    const std::optional<JSONValue> result = reply["result"];
    ASSERT_TRUE(result) << serve.out;
    EXPECT_EQ((*result)["isError"], JSONValue(true));
    EXPECT_NE(serve.out.find(locked), std::string::npos) << serve.out;
    EXPECT_EQ(serve.out.find("pw-not-shown"), std::string::npos);
}
