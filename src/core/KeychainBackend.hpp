#pragma once
// The secret store under KeychainStore: add, copy and delete one generic-password item by
// service and account, answering with Keychain status codes. The Secret Service backend
// (libsecret) is the real one; tests substitute their own to drive the variant fall-back.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace mossgate {

// Status codes with a meaning of their own to KeychainStore, and the ones the Secret
// Service backend reports its failures with.
namespace KeychainStatus {
inline constexpr std::int32_t success = 0;
inline constexpr std::int32_t param = -50;
inline constexpr std::int32_t missingEntitlement = -34018;
inline constexpr std::int32_t itemNotFound = -25300;
inline constexpr std::int32_t duplicateItem = -25299;
inline constexpr std::int32_t notAvailable = -25291;           // no Secret Service reachable
inline constexpr std::int32_t noSuchKeychain = -25294;         // no default collection
inline constexpr std::int32_t interactionNotAllowed = -25308;  // collection locked
inline constexpr std::int32_t internalComponent = -2070;       // any other failure
}  // namespace KeychainStatus

// One variant of the item's base query. The group variant carries the access group and
// the data-protection flag; the plain variant neither.
struct KeychainQuery {
    std::string service;
    std::string account;
    std::optional<std::string> accessGroup;
    bool useDataProtectionKeychain = false;
};

struct KeychainResult {
    std::int32_t status = KeychainStatus::success;
    // The platform's message for a failed status; empty when it has none.
    std::string message;
    // From `copy`: the item's bytes, none when the item holds no data.
    std::optional<std::string> data;
};

class KeychainBackend {
  public:
    virtual ~KeychainBackend() = default;
    // Adds the item, readable only while the user's session is unlocked.
    virtual KeychainResult add(const KeychainQuery& query, std::string_view data) = 0;
    // Copies the data of the one matching item.
    virtual KeychainResult copy(const KeychainQuery& query) = 0;
    // Deletes every matching item; itemNotFound when there was none.
    virtual KeychainResult remove(const KeychainQuery& query) = 0;
};

// The Secret Service (libsecret): schema "com.brackwell.mossgate" with the attributes
// `service` and `account`, default collection. Linux has no access groups, so it answers
// the group variant with missingEntitlement and serves the plain one. A locked item is unlocked
// first (the desktop's prompt); one that stays locked is interactionNotAllowed with the keyring's
// message, never itemNotFound. With no bus of the user's found (SessionBus::announce() set no
// address) every call is notAvailable with SessionBus::notFoundMessage(), and nothing is asked.
// A call that finds the keyring's daemon or its session gone (a restart) is tried once more.
std::shared_ptr<KeychainBackend> secretServiceBackend();

}  // namespace mossgate
