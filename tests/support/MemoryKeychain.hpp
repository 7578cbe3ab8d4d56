#pragma once

// An in-memory password store behind KeychainStore, for tests that need no real Secret Service.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/KeychainBackend.hpp"

namespace mossgate::testing {

// Passwords by account; the group variant is refused as on Linux. `failure` makes every call fail
// with that status.
class MemoryKeychain final : public KeychainBackend {
  public:
    std::map<std::string, std::string> items;
    std::optional<std::int32_t> failure;

    KeychainResult add(const KeychainQuery& q, std::string_view data) override {
        if (auto r = refuse(q)) return *r;
        items[q.account] = std::string(data);
        return {};
    }
    KeychainResult copy(const KeychainQuery& q) override {
        if (auto r = refuse(q)) return *r;
        auto it = items.find(q.account);
        if (it == items.end()) return {KeychainStatus::itemNotFound, "", std::nullopt};
        return {KeychainStatus::success, "", it->second};
    }
    KeychainResult remove(const KeychainQuery& q) override {
        if (auto r = refuse(q)) return *r;
        return items.erase(q.account) ? KeychainResult{} : KeychainResult{KeychainStatus::itemNotFound, "", {}};
    }

  private:
    std::optional<KeychainResult> refuse(const KeychainQuery& q) const {
        if (failure) return KeychainResult{*failure, "scripted failure", std::nullopt};
        if (q.accessGroup) return KeychainResult{KeychainStatus::missingEntitlement, "", std::nullopt};
        return std::nullopt;
    }
};

}  // namespace mossgate::testing
