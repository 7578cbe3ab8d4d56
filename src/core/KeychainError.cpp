/*
 * Builds KeychainError values whose description is fixed at construction, so what() returns that
 * stored text.
 */
#include "core/KeychainError.hpp"

namespace mossgate {

KeychainError::KeychainError(Kind kind, std::int32_t status, std::string description)
    : kind_(kind), status_(status), description_(std::move(description)) {}

KeychainError KeychainError::unexpectedStatus(std::int32_t status, std::optional<std::string> platformMessage) {
    // A missing and an empty platform message both read as "unknown": status -25300 with none
    // gives "Keychain error -25300: unknown".
    const std::string message = platformMessage && !platformMessage->empty() ? *platformMessage : "unknown";
    return KeychainError(Kind::unexpectedStatus, status, "Keychain error " + std::to_string(status) + ": " + message);
}

KeychainError KeychainError::decodingFailed() {
    return KeychainError(Kind::decodingFailed, 0, "Keychain item could not be decoded as UTF-8");
}

}  // namespace mossgate
