// The Secret Service backend of KeychainStore, through libsecret.

#include "core/KeychainBackend.hpp"
#include "core/MossgateConstants.hpp"

#include <glib.h>
#include <libsecret/secret.h>

#include <memory>
#include <mutex>

namespace mossgate {
namespace {

const SecretSchema* schema() {
    // Built once: the schema name must outlive every call, and std::string_view is not
    // guaranteed to be NUL-terminated.
    static const std::string name(MossgateConstants::bundleIdentifier);
    static const SecretSchema value = [] {
        SecretSchema s{};
        s.name = name.c_str();
        s.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
        s.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[2] = {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    return &value;
}

struct HashTableUnref {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
struct ValueUnref {
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};

using Attributes = std::unique_ptr<GHashTable, HashTableUnref>;

Attributes attributes(const KeychainQuery& query) {
    Attributes table(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free));
    g_hash_table_insert(table.get(), g_strdup("service"), g_strndup(query.service.data(), query.service.size()));
    g_hash_table_insert(table.get(), g_strdup("account"), g_strndup(query.account.data(), query.account.size()));
    return table;
}

// libsecret failures as Keychain statuses, with libsecret's own message.
KeychainResult failure(GError* raw) {
    const std::unique_ptr<GError, ErrorFree> error(raw);
    KeychainResult result;
    result.message = error->message ? error->message : "";
    if (error->domain == SECRET_ERROR) {
        switch (error->code) {
            case SECRET_ERROR_IS_LOCKED:
                result.status = KeychainStatus::interactionNotAllowed;
                break;
            case SECRET_ERROR_NO_SUCH_OBJECT:
                result.status = KeychainStatus::noSuchKeychain;
                break;
            case SECRET_ERROR_ALREADY_EXISTS:
                result.status = KeychainStatus::duplicateItem;
                break;
            default:
                result.status = KeychainStatus::internalComponent;
                break;
        }
    } else if (error->domain == G_DBUS_ERROR || error->domain == G_IO_ERROR || error->domain == G_SPAWN_ERROR) {
        result.status = KeychainStatus::notAvailable;
    } else {
        result.status = KeychainStatus::internalComponent;
    }
    return result;
}

bool isGroupVariant(const KeychainQuery& query) {
    return query.accessGroup || query.useDataProtectionKeychain;
}

KeychainResult missingEntitlement() {
    return {KeychainStatus::missingEntitlement, {}, std::nullopt};
}

class SecretServiceBackend final : public KeychainBackend {
  public:
    SecretServiceBackend() {
        // GLib writes its debug and info lines to standard output by default, which belongs
        // to the MCP transport.
        g_log_writer_default_set_use_stderr(TRUE);
    }

    KeychainResult add(const KeychainQuery& query, std::string_view data) override {
        if (isGroupVariant(query)) return missingEntitlement();
        const std::string label = std::string(MossgateConstants::productName) + " app password for " + query.account;
        std::unique_ptr<SecretValue, ValueUnref> value(
            secret_value_new(data.data(), static_cast<gssize>(data.size()), "text/plain"));
        GError* error = nullptr;
        const Attributes table = attributes(query);
        if (!secret_password_storev_binary_sync(schema(), table.get(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                                value.get(), nullptr, &error))
            return error ? failure(error) : KeychainResult{KeychainStatus::internalComponent, {}, std::nullopt};
        return {};
    }

    KeychainResult copy(const KeychainQuery& query) override {
        if (isGroupVariant(query)) return missingEntitlement();
        GError* error = nullptr;
        const Attributes table = attributes(query);
        std::unique_ptr<SecretValue, ValueUnref> value(
            secret_password_lookupv_binary_sync(schema(), table.get(), nullptr, &error));
        if (error) return failure(error);
        if (!value) return {KeychainStatus::itemNotFound, {}, std::nullopt};
        gsize length = 0;
        const gchar* bytes = secret_value_get(value.get(), &length);
        return {KeychainStatus::success, {}, std::string(bytes ? bytes : "", bytes ? length : 0)};
    }

    KeychainResult remove(const KeychainQuery& query) override {
        if (isGroupVariant(query)) return missingEntitlement();
        GError* error = nullptr;
        const Attributes table = attributes(query);
        const gboolean removed = secret_password_clearv_sync(schema(), table.get(), nullptr, &error);
        if (error) return failure(error);
        return {removed ? KeychainStatus::success : KeychainStatus::itemNotFound, {}, std::nullopt};
    }
};

}  // namespace

std::shared_ptr<KeychainBackend> secretServiceBackend() {
    static const std::shared_ptr<KeychainBackend> backend = std::make_shared<SecretServiceBackend>();
    return backend;
}

}  // namespace mossgate
