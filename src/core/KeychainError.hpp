#pragma once
// A failure of the password store, with its user-visible text.

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

namespace mossgate {

class KeychainError : public std::exception {
  public:
    enum class Kind { unexpectedStatus, decodingFailed };

    // "Keychain error <status>: <platform message>", or "... : unknown" with no message.
    static KeychainError unexpectedStatus(std::int32_t status, std::optional<std::string> platformMessage = {});
    // "Keychain item could not be decoded as UTF-8".
    static KeychainError decodingFailed();

    Kind kind() const { return kind_; }
    // The status of an unexpectedStatus error; 0 for decodingFailed.
    std::int32_t status() const { return status_; }
    const std::string& description() const { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

  private:
    KeychainError(Kind kind, std::int32_t status, std::string description);

    Kind kind_;
    std::int32_t status_;
    std::string description_;
};

}  // namespace mossgate
