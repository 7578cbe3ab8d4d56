/*
 * Runs the steps in order; the first failure skips the rest, which keep their defaults, and lands
 * in error or failedOtherwise.
 */
#include "imap/IMAPConnectionTest.hpp"

namespace mossgate {

IMAPConnectionTestResult runIMAPConnectionTest(IMAPClient& client) {
    IMAPConnectionTestResult result;
    try {
        client.connect();
        client.selectInbox(true);
        result.moveSupported = client.supportsMove();
        result.capabilities = client.serverCapabilities();
    } catch (const IMAPError& e) {
        result.error = e;
    } catch (...) {
        result.failedOtherwise = true;
    }
    // Runs after success and after either catch alike.
    client.disconnect();
    return result;
}

}  // namespace mossgate
