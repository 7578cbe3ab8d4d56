#pragma once
// The app password, one item per e-mail address, in the Secret Service. With an access
// group every call tries the group variant first and falls back to the plain one; a
// failure is a KeychainError (never a plain-file fallback).

#include "core/KeychainBackend.hpp"
#include "core/KeychainError.hpp"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace mossgate {

class KeychainStore {
  public:
    // On the Secret Service.
    KeychainStore(std::string service, std::optional<std::string> accessGroup);
    KeychainStore(std::string service, std::optional<std::string> accessGroup,
                  std::shared_ptr<KeychainBackend> backend);

    // Service "com.brackwell.mossgate" with the shared access group.
    static const KeychainStore& shared();

    const std::string& service() const { return service_; }
    const std::optional<std::string>& accessGroup() const { return accessGroup_; }

    // Replaces any stored password (delete, then add). Throws KeychainError.
    void save(std::string_view password, std::string_view account) const;
    // None when no item exists. Throws KeychainError.
    std::optional<std::string> read(std::string_view account) const;
    // Succeeds when nothing is stored. Throws KeychainError.
    void remove(std::string_view account) const;
    // True when `read` gives a text (an empty one counts); never throws.
    bool hasPassword(std::string_view account) const;

  private:
    std::string service_;
    std::optional<std::string> accessGroup_;
    std::shared_ptr<KeychainBackend> backend_;
};

}  // namespace mossgate
