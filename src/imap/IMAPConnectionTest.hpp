#pragma once

// The connection test shared by the helper's `test-connection` and the setup app: log in, examine
// the INBOX read-only, read the capabilities, log out. The connection is closed on every path.
// Blocking; callers keep their own texts and decide what to record.

#include <optional>
#include <string>
#include <vector>

#include "imap/IMAPClient.hpp"
#include "imap/IMAPError.hpp"

namespace mossgate {

struct IMAPConnectionTestResult {
    // Set when a step failed with the client's own error.
    std::optional<IMAPError> error;
    // A step failed with something other than an IMAPError.
    bool failedOtherwise = false;
    bool moveSupported = false;
    std::vector<std::string> capabilities;

    bool succeeded() const { return !error && !failedOtherwise; }
};

IMAPConnectionTestResult runIMAPConnectionTest(IMAPClient& client);

}  // namespace mossgate
