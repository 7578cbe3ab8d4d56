/*
 * Saves, reads and deletes one password per account through a KeychainBackend, trying up to two
 * query variants in turn. candidates lists the group variant first when an access group is set,
 * then the plain one. A missingEntitlement or param status moves on to the next variant; any other
 * failure becomes a KeychainError built from the backend's status and message.
 */
#include "core/KeychainStore.hpp"

#include "core/MossgateConstants.hpp"
#include "core/Text.hpp"

#include <vector>

namespace mossgate {

KeychainStore::KeychainStore(std::string service, std::optional<std::string> accessGroup)
    : KeychainStore(std::move(service), std::move(accessGroup), secretServiceBackend()) {}

KeychainStore::KeychainStore(std::string service, std::optional<std::string> accessGroup,
                             std::shared_ptr<KeychainBackend> backend)
    : service_(std::move(service)), accessGroup_(std::move(accessGroup)), backend_(std::move(backend)) {}

const KeychainStore& KeychainStore::shared() {
    // Built once on first use, thread-safely as a function-local static, and shared by every
    // caller.
    static const KeychainStore store{std::string(MossgateConstants::keychainService),
                                     std::string(MossgateConstants::keychainAccessGroup)};
    return store;
}

namespace {

// The group variant first (when there is a group), then the plain one.
std::vector<KeychainQuery> candidates(const std::string& service, const std::optional<std::string>& accessGroup,
                                      std::string_view account) {
    std::vector<KeychainQuery> out;
    if (accessGroup) out.push_back({service, std::string(account), accessGroup, true});
    out.push_back({service, std::string(account), std::nullopt, false});
    return out;
}

bool triesNextVariant(std::int32_t status) {
    return status == KeychainStatus::missingEntitlement || status == KeychainStatus::param;
}

KeychainError failure(const KeychainResult& result) {
    return KeychainError::unexpectedStatus(result.status, result.message);
}

}  // namespace

void KeychainStore::save(std::string_view password, std::string_view account) const {
    try {
        remove(account);
    } catch (const KeychainError&) {
        // An older item must never block the add; the add reports what is wrong.
    }
    const auto variants = candidates(service_, accessGroup_, account);
    for (std::size_t i = 0; i < variants.size(); ++i) {
        const KeychainResult result = backend_->add(variants[i], password);
        if (result.status == KeychainStatus::success) return;
        // A fall-back status from the last variant still throws, so a missingEntitlement from the
        // plain variant is reported rather than ignored.
        if (!triesNextVariant(result.status) || i + 1 == variants.size()) throw failure(result);
    }
}

std::optional<std::string> KeychainStore::read(std::string_view account) const {
    const auto variants = candidates(service_, accessGroup_, account);
    for (std::size_t i = 0; i < variants.size(); ++i) {
        KeychainResult result = backend_->copy(variants[i]);
        const bool last = i + 1 == variants.size();
        if (result.status == KeychainStatus::success) {
            // Success with no data reads as no password, the same as a missing item.
            if (!result.data) return std::nullopt;
            if (!text::isValidUTF8(*result.data)) throw KeychainError::decodingFailed();
            return std::move(result.data);
        }
        // An item missing from the group variant still sends the read on to the plain one, where
        // save puts the password after the group variant is refused.
        if (result.status == KeychainStatus::itemNotFound) {
            if (last) return std::nullopt;
            continue;
        }
        if (!triesNextVariant(result.status) || last) throw failure(result);
    }
    return std::nullopt;
}

void KeychainStore::remove(std::string_view account) const {
    for (const KeychainQuery& variant : candidates(service_, accessGroup_, account)) {
        const KeychainResult result = backend_->remove(variant);
        // Every variant is removed, not just the first found, so no copy survives in either;
        // not-found and fall-back statuses are passed over.
        if (result.status != KeychainStatus::success && result.status != KeychainStatus::itemNotFound &&
            !triesNextVariant(result.status))
            throw failure(result);
    }
}

bool KeychainStore::hasPassword(std::string_view account) const {
    try {
        // Any failure, decodingFailed included, counts as no password.
        return read(account).has_value();
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace mossgate
