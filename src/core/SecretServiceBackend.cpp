// The Secret Service backend of KeychainStore, through libsecret.
//
// libsecret, and GLib and GIO under it, are loaded on the first Keychain call rather than
// when the program starts: they are a dozen libraries, loading them took about a quarter of
// the time to the MCP initialize reply, and a run that never reaches the Keychain need not
// pay for them. The headers still give every function its type.

#include "core/KeychainBackend.hpp"
#include "core/MossgateConstants.hpp"

#include <dlfcn.h>
#include <glib.h>
#include <libsecret/secret.h>

#include <memory>
#include <string>
#include <type_traits>

namespace mossgate {
namespace {

// The few libsecret and GLib functions used here, and the error domains they answer with.
struct SecretLibrary {
    decltype(&::g_log_writer_default_set_use_stderr) logWriterDefaultSetUseStderr = nullptr;
    decltype(&::g_hash_table_new_full) hashTableNewFull = nullptr;
    decltype(&::g_hash_table_insert) hashTableInsert = nullptr;
    decltype(&::g_hash_table_unref) hashTableUnref = nullptr;
    decltype(&::g_str_hash) strHash = nullptr;
    decltype(&::g_str_equal) strEqual = nullptr;
    decltype(&::g_strndup) strndup = nullptr;
    decltype(&::g_free) free = nullptr;
    decltype(&::g_error_free) errorFree = nullptr;
    decltype(&::g_spawn_error_quark) spawnErrorQuark = nullptr;
    decltype(&::g_dbus_error_quark) dbusErrorQuark = nullptr;
    decltype(&::g_io_error_quark) ioErrorQuark = nullptr;
    decltype(&::secret_error_get_quark) secretErrorQuark = nullptr;
    decltype(&::secret_value_new) valueNew = nullptr;
    decltype(&::secret_value_get) valueGet = nullptr;
    decltype(&::secret_value_unref) valueUnref = nullptr;
    decltype(&::g_list_free_full) listFreeFull = nullptr;
    decltype(&::g_object_unref) objectUnref = nullptr;
    decltype(&::secret_password_storev_binary_sync) storeBinary = nullptr;
    decltype(&::secret_service_get_sync) serviceGet = nullptr;
    decltype(&::secret_service_search_sync) search = nullptr;
    decltype(&::secret_item_get_secret) itemSecret = nullptr;
    decltype(&::secret_item_load_secret_sync) itemLoadSecret = nullptr;
    decltype(&::secret_item_delete_sync) itemDelete = nullptr;

    // Why the library could not be used; empty once it is loaded.
    std::string loadError;
};

SecretLibrary loadSecretLibrary() {
    SecretLibrary lib;
    // Never unloaded: GLib keeps threads and global state that outlive any caller.
    void* handle = ::dlopen("libsecret-1.so.0", RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle) {
        const char* reason = ::dlerror();
        lib.loadError = reason ? reason : "libsecret-1.so.0 could not be loaded";
        return lib;
    }
    // GLib and GIO symbols are found through the handle too: they are libsecret's dependencies.
    auto bind = [&](auto& function, const char* name) {
        void* symbol = ::dlsym(handle, name);
        if (!symbol && lib.loadError.empty()) lib.loadError = std::string("libsecret-1.so.0 lacks ") + name;
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(symbol);
    };
    bind(lib.logWriterDefaultSetUseStderr, "g_log_writer_default_set_use_stderr");
    bind(lib.hashTableNewFull, "g_hash_table_new_full");
    bind(lib.hashTableInsert, "g_hash_table_insert");
    bind(lib.hashTableUnref, "g_hash_table_unref");
    bind(lib.strHash, "g_str_hash");
    bind(lib.strEqual, "g_str_equal");
    bind(lib.strndup, "g_strndup");
    bind(lib.free, "g_free");
    bind(lib.errorFree, "g_error_free");
    bind(lib.spawnErrorQuark, "g_spawn_error_quark");
    bind(lib.dbusErrorQuark, "g_dbus_error_quark");
    bind(lib.ioErrorQuark, "g_io_error_quark");
    bind(lib.secretErrorQuark, "secret_error_get_quark");
    bind(lib.valueNew, "secret_value_new");
    bind(lib.valueGet, "secret_value_get");
    bind(lib.valueUnref, "secret_value_unref");
    bind(lib.listFreeFull, "g_list_free_full");
    bind(lib.objectUnref, "g_object_unref");
    bind(lib.storeBinary, "secret_password_storev_binary_sync");
    bind(lib.serviceGet, "secret_service_get_sync");
    bind(lib.search, "secret_service_search_sync");
    bind(lib.itemSecret, "secret_item_get_secret");
    bind(lib.itemLoadSecret, "secret_item_load_secret_sync");
    bind(lib.itemDelete, "secret_item_delete_sync");
    if (!lib.loadError.empty()) return lib;
    // GLib writes its debug and info lines to standard output by default, which belongs to
    // the MCP transport.
    lib.logWriterDefaultSetUseStderr(TRUE);
    return lib;
}

// Loaded once, on first use, from whichever thread gets there first.
const SecretLibrary& secretLibrary() {
    static const SecretLibrary lib = loadSecretLibrary();
    return lib;
}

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
    void operator()(GHashTable* table) const { secretLibrary().hashTableUnref(table); }
};
struct ErrorFree {
    void operator()(GError* error) const { secretLibrary().errorFree(error); }
};
struct ValueUnref {
    void operator()(SecretValue* value) const { secretLibrary().valueUnref(value); }
};
struct ObjectUnref {
    void operator()(gpointer object) const { secretLibrary().objectUnref(object); }
};
struct ItemListFree {
    void operator()(GList* items) const { secretLibrary().listFreeFull(items, secretLibrary().objectUnref); }
};

using Attributes = std::unique_ptr<GHashTable, HashTableUnref>;

Attributes attributes(const SecretLibrary& lib, const KeychainQuery& query) {
    Attributes table(lib.hashTableNewFull(lib.strHash, lib.strEqual, lib.free, lib.free));
    lib.hashTableInsert(table.get(), lib.strndup("service", 7),
                        lib.strndup(query.service.data(), query.service.size()));
    lib.hashTableInsert(table.get(), lib.strndup("account", 7),
                        lib.strndup(query.account.data(), query.account.size()));
    return table;
}

// libsecret failures as Keychain statuses, with libsecret's own message.
KeychainResult failure(const SecretLibrary& lib, GError* raw) {
    const std::unique_ptr<GError, ErrorFree> error(raw);
    KeychainResult result;
    result.message = error->message ? error->message : "";
    if (error->domain == lib.secretErrorQuark()) {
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
    } else if (error->domain == lib.dbusErrorQuark() || error->domain == lib.ioErrorQuark() ||
               error->domain == lib.spawnErrorQuark()) {
        result.status = KeychainStatus::notAvailable;
    } else {
        result.status = KeychainStatus::internalComponent;
    }
    return result;
}

// Without libsecret there is no way to the Secret Service: the same answer as when it
// cannot be reached.
KeychainResult unavailable(const SecretLibrary& lib) {
    return {KeychainStatus::notAvailable, lib.loadError, std::nullopt};
}

bool isGroupVariant(const KeychainQuery& query) {
    return query.accessGroup || query.useDataProtectionKeychain;
}

KeychainResult missingEntitlement() {
    return {KeychainStatus::missingEntitlement, {}, std::nullopt};
}

using ItemList = std::unique_ptr<GList, ItemListFree>;

// The items that match the query, with the desktop asked first to unlock the locked ones (its
// prompt); an item that stays locked comes back locked. libsecret's own lookup and clear skip such
// items without a word, so they would read as "not found". `all`: every match, else the one that
// lookup would take (an unlocked one before a locked one), with its secret loaded.
KeychainResult searchUnlocking(const SecretLibrary& lib, const KeychainQuery& query, bool all, ItemList& items) {
    GError* error = nullptr;
    const std::unique_ptr<SecretService, ObjectUnref> service(
        lib.serviceGet(SECRET_SERVICE_OPEN_SESSION, nullptr, &error));
    if (!service) return error ? failure(lib, error) : KeychainResult{KeychainStatus::notAvailable, {}, std::nullopt};
    const Attributes table = attributes(lib, query);
    const int flags = SECRET_SEARCH_UNLOCK | (all ? SECRET_SEARCH_ALL : SECRET_SEARCH_LOAD_SECRETS);
    items.reset(
        lib.search(service.get(), schema(), table.get(), static_cast<SecretSearchFlags>(flags), nullptr, &error));
    if (error) return failure(lib, error);
    return {};
}

class SecretServiceBackend final : public KeychainBackend {
  public:
    KeychainResult add(const KeychainQuery& query, std::string_view data) override {
        if (isGroupVariant(query)) return missingEntitlement();
        const SecretLibrary& lib = secretLibrary();
        if (!lib.loadError.empty()) return unavailable(lib);
        const std::string label = std::string(MossgateConstants::productName) + " app password for " + query.account;
        std::unique_ptr<SecretValue, ValueUnref> value(
            lib.valueNew(data.data(), static_cast<gssize>(data.size()), "text/plain"));
        GError* error = nullptr;
        const Attributes table = attributes(lib, query);
        if (!lib.storeBinary(schema(), table.get(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.get(), nullptr,
                             &error))
            return error ? failure(lib, error) : KeychainResult{KeychainStatus::internalComponent, {}, std::nullopt};
        return {};
    }

    KeychainResult copy(const KeychainQuery& query) override {
        if (isGroupVariant(query)) return missingEntitlement();
        const SecretLibrary& lib = secretLibrary();
        if (!lib.loadError.empty()) return unavailable(lib);
        ItemList items;
        if (KeychainResult searched = searchUnlocking(lib, query, false, items);
            searched.status != KeychainStatus::success)
            return searched;
        if (!items) return {KeychainStatus::itemNotFound, {}, std::nullopt};
        auto* item = static_cast<SecretItem*>(items->data);
        std::unique_ptr<SecretValue, ValueUnref> value(lib.itemSecret(item));
        if (!value) {
            // Still locked (the prompt was dismissed or could not be shown): the keyring's own
            // refusal says why.
            GError* error = nullptr;
            if (!lib.itemLoadSecret(item, nullptr, &error))
                return error ? failure(lib, error)
                             : KeychainResult{KeychainStatus::interactionNotAllowed, {}, std::nullopt};
            value.reset(lib.itemSecret(item));
            if (!value) return {KeychainStatus::success, {}, std::nullopt};
        }
        gsize length = 0;
        const gchar* bytes = lib.valueGet(value.get(), &length);
        return {KeychainStatus::success, {}, std::string(bytes ? bytes : "", bytes ? length : 0)};
    }

    KeychainResult remove(const KeychainQuery& query) override {
        if (isGroupVariant(query)) return missingEntitlement();
        const SecretLibrary& lib = secretLibrary();
        if (!lib.loadError.empty()) return unavailable(lib);
        ItemList items;
        if (KeychainResult searched = searchUnlocking(lib, query, true, items);
            searched.status != KeychainStatus::success)
            return searched;
        if (!items) return {KeychainStatus::itemNotFound, {}, std::nullopt};
        // A locked item refuses its deletion with the keyring's reason.
        for (GList* node = items.get(); node; node = node->next) {
            GError* error = nullptr;
            if (!lib.itemDelete(static_cast<SecretItem*>(node->data), nullptr, &error))
                return error ? failure(lib, error)
                             : KeychainResult{KeychainStatus::internalComponent, {}, std::nullopt};
        }
        return {};
    }
};

}  // namespace

std::shared_ptr<KeychainBackend> secretServiceBackend() {
    static const std::shared_ptr<KeychainBackend> backend = std::make_shared<SecretServiceBackend>();
    return backend;
}

}  // namespace mossgate
