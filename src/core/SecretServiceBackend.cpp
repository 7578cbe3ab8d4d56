// The Secret Service backend of KeychainStore, through libsecret.
//
// libsecret, and GLib and GIO under it, are loaded on the first Keychain call rather than
// when the program starts: they are a dozen libraries, loading them took about a quarter of
// the time to the MCP initialize reply, and a run that never reaches the Keychain need not
// pay for them. The headers still give every function its type.
//
// Items are reached by their D-Bus paths, never as SecretItem objects: those are D-Bus proxies
// whose set-up leaks a little on every thread but the main one, and every call here may run on a
// worker thread.
//
// Where no bus of the user's was found (SessionBus::announce() set no address), libsecret is not
// asked at all: GLib would look for a bus itself, take one that the rule rejects, or start one over
// X11 (dbus-launch), with a keyring daemon activated on it, both outliving the program.

#include "core/KeychainBackend.hpp"
#include "core/MossgateConstants.hpp"
#include "core/SecretServiceTestSeam.hpp"
#include "core/SessionBus.hpp"

#include <dlfcn.h>
#include <glib.h>
// The path-level calls (secret-paths.h), stable in practice since libsecret 0.18.
#define SECRET_API_SUBJECT_TO_CHANGE
#include <libsecret/secret.h>

#include <atomic>
#include <memory>
#include <string>
#include <type_traits>

namespace mossgate {

namespace {
std::atomic<SecretServiceTestSeam::Hook> betweenSearchAndRead{nullptr};
}  // namespace

void SecretServiceTestSeam::setBetweenSearchAndRead(Hook hook) {
    betweenSearchAndRead.store(hook);
}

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
    decltype(&::g_strfreev) strfreev = nullptr;
    decltype(&::g_object_ref) objectRef = nullptr;
    decltype(&::g_object_unref) objectUnref = nullptr;
    decltype(&::g_main_context_new) contextNew = nullptr;
    decltype(&::g_main_context_unref) contextUnref = nullptr;
    decltype(&::g_main_context_push_thread_default) pushThreadDefault = nullptr;
    decltype(&::g_main_context_pop_thread_default) popThreadDefault = nullptr;
    decltype(&::g_main_context_iteration) iteration = nullptr;
    decltype(&::g_variant_new) variantNew = nullptr;
    decltype(&::g_variant_unref) variantUnref = nullptr;
    decltype(&::g_variant_get_child_value) variantChild = nullptr;
    decltype(&::g_variant_lookup_value) variantLookup = nullptr;
    decltype(&::g_dbus_proxy_get_connection) proxyConnection = nullptr;
    decltype(&::g_dbus_proxy_get_name) proxyName = nullptr;
    decltype(&::g_dbus_proxy_get_object_path) proxyObjectPath = nullptr;
    decltype(&::g_dbus_proxy_get_interface_name) proxyInterface = nullptr;
    decltype(&::g_dbus_connection_call_sync) callSync = nullptr;
    decltype(&::g_dbus_error_strip_remote_error) stripRemoteError = nullptr;
    decltype(&::g_dbus_error_register_error) registerError = nullptr;
    decltype(&::g_quark_from_static_string) quarkFromStaticString = nullptr;
    decltype(&::secret_password_storev_binary_sync) storeBinary = nullptr;
    decltype(&::secret_service_get_sync) serviceGet = nullptr;
    decltype(&::secret_service_disconnect) serviceDisconnect = nullptr;
    decltype(&::secret_service_get_session_dbus_path) sessionPath = nullptr;
    decltype(&::secret_service_ensure_session_sync) ensureSession = nullptr;
    decltype(&::secret_service_decode_dbus_secret) decodeSecret = nullptr;
    decltype(&::secret_service_search_for_dbus_paths_sync) searchPaths = nullptr;
    decltype(&::secret_service_unlock_dbus_paths) unlockPaths = nullptr;
    decltype(&::secret_service_unlock_dbus_paths_finish) unlockPathsFinish = nullptr;
    decltype(&::secret_service_delete_item_dbus_path_sync) deleteAtPath = nullptr;

    // The keyring's answer for a session it does not know (that of a daemon before a restart), which
    // libsecret leaves unnamed: registered under a domain of ours so that it is still known once its
    // remote-error prefix is stripped.
    GQuark noSessionQuark = 0;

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
    bind(lib.strfreev, "g_strfreev");
    bind(lib.objectRef, "g_object_ref");
    bind(lib.objectUnref, "g_object_unref");
    bind(lib.contextNew, "g_main_context_new");
    bind(lib.contextUnref, "g_main_context_unref");
    bind(lib.pushThreadDefault, "g_main_context_push_thread_default");
    bind(lib.popThreadDefault, "g_main_context_pop_thread_default");
    bind(lib.iteration, "g_main_context_iteration");
    bind(lib.variantNew, "g_variant_new");
    bind(lib.variantUnref, "g_variant_unref");
    bind(lib.variantChild, "g_variant_get_child_value");
    bind(lib.variantLookup, "g_variant_lookup_value");
    bind(lib.proxyConnection, "g_dbus_proxy_get_connection");
    bind(lib.proxyName, "g_dbus_proxy_get_name");
    bind(lib.proxyObjectPath, "g_dbus_proxy_get_object_path");
    bind(lib.proxyInterface, "g_dbus_proxy_get_interface_name");
    bind(lib.callSync, "g_dbus_connection_call_sync");
    bind(lib.stripRemoteError, "g_dbus_error_strip_remote_error");
    bind(lib.registerError, "g_dbus_error_register_error");
    bind(lib.quarkFromStaticString, "g_quark_from_static_string");
    bind(lib.storeBinary, "secret_password_storev_binary_sync");
    bind(lib.serviceGet, "secret_service_get_sync");
    bind(lib.serviceDisconnect, "secret_service_disconnect");
    bind(lib.sessionPath, "secret_service_get_session_dbus_path");
    bind(lib.ensureSession, "secret_service_ensure_session_sync");
    bind(lib.decodeSecret, "secret_service_decode_dbus_secret");
    bind(lib.searchPaths, "secret_service_search_for_dbus_paths_sync");
    bind(lib.unlockPaths, "secret_service_unlock_dbus_paths");
    bind(lib.unlockPathsFinish, "secret_service_unlock_dbus_paths_finish");
    bind(lib.deleteAtPath, "secret_service_delete_item_dbus_path_sync");
    if (!lib.loadError.empty()) return lib;
    // GLib writes its debug and info lines to standard output by default, which belongs to
    // the MCP transport.
    lib.logWriterDefaultSetUseStderr(TRUE);
    lib.noSessionQuark = lib.quarkFromStaticString("mossgate-secret-service-no-session");
    lib.registerError(lib.noSessionQuark, 0, "org.freedesktop.Secret.Error.NoSession");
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
struct StrvFree {
    void operator()(gchar** paths) const { secretLibrary().strfreev(paths); }
};
struct VariantUnref {
    void operator()(GVariant* variant) const { secretLibrary().variantUnref(variant); }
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

// One try of a Keychain call, and whether a failure in it said that the service libsecret keeps, or
// its session, has gone: the daemon ended or was restarted. No GLib main loop runs here, so
// libsecret never hears the old daemon go and keeps addressing it.
struct Attempt {
    const SecretLibrary& lib;
    bool serviceGone = false;

    // A failure as a Keychain status with the keyring's own message, its remote-error prefix
    // ("GDBus.Error:<name>: ") removed; none (null) is an unknown failure.
    KeychainResult failed(GError* raw);
};

bool meansServiceGone(const SecretLibrary& lib, const GError* error) {
    if (error->domain == lib.noSessionQuark) return true;
    if (error->domain != lib.dbusErrorQuark()) return false;
    switch (error->code) {
        case G_DBUS_ERROR_SERVICE_UNKNOWN:
        case G_DBUS_ERROR_NO_REPLY:
        case G_DBUS_ERROR_DISCONNECTED:
        case G_DBUS_ERROR_UNKNOWN_OBJECT:
            return true;
        default:
            return false;
    }
}

KeychainResult Attempt::failed(GError* raw) {
    if (!raw) return {KeychainStatus::internalComponent, {}, std::nullopt};
    const std::unique_ptr<GError, ErrorFree> error(raw);
    lib.stripRemoteError(error.get());
    if (meansServiceGone(lib, error.get())) serviceGone = true;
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
               error->domain == lib.spawnErrorQuark() || error->domain == lib.noSessionQuark) {
        result.status = KeychainStatus::notAvailable;
    } else {
        result.status = KeychainStatus::internalComponent;
    }
    return result;
}

// The service could not be had.
KeychainResult unreachable(Attempt& attempt, GError* raw) {
    if (!raw) return {KeychainStatus::notAvailable, {}, std::nullopt};
    return attempt.failed(raw);
}

// No bus of the user's was found: the user learns what was looked for and what to do.
KeychainResult noBus() {
    return {KeychainStatus::notAvailable, SessionBus::notFoundMessage(), std::nullopt};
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

using Service = std::unique_ptr<SecretService, ObjectUnref>;
using Paths = std::unique_ptr<gchar*, StrvFree>;

bool any(const Paths& paths) {
    return paths && paths.get()[0];
}

void keepResult(GObject*, GAsyncResult* result, gpointer slot) {
    *static_cast<GAsyncResult**>(slot) = static_cast<GAsyncResult*>(secretLibrary().objectRef(result));
}

// Asks the desktop to unlock the items (its prompt) and waits for the answer, in a main context of
// its own. libsecret's *_sync calls drop their context while GDBus still has the prompt's clean-up
// queued on it, which leaks; this one runs that clean-up before it goes. The number unlocked, or -1.
gint unlockPaths(const SecretLibrary& lib, SecretService* service, gchar** paths, GError** error) {
    GMainContext* context = lib.contextNew();
    lib.pushThreadDefault(context);
    GAsyncResult* result = nullptr;
    lib.unlockPaths(service, const_cast<const gchar**>(paths), nullptr, &keepResult, &result);
    while (!result) lib.iteration(context, TRUE);
    const gint unlocked = lib.unlockPathsFinish(service, result, nullptr, error);
    lib.objectUnref(result);
    while (lib.iteration(context, FALSE)) {
    }
    lib.popThreadDefault(context);
    lib.contextUnref(context);
    return unlocked;
}

struct Matches {
    Service service;
    Paths unlocked;
    Paths locked;
};

// The items that match the query, by D-Bus path, with the desktop asked first to unlock the locked
// ones (its prompt); one that stays locked is listed as locked. libsecret's own lookup and clear
// skip such items without a word, so they would read as "not found". `all`: unlock every locked
// match; else only when no unlocked one is there, as lookup would take that one.
KeychainResult findUnlocking(Attempt& attempt, const KeychainQuery& query, bool all, Matches& out) {
    const SecretLibrary& lib = attempt.lib;
    GError* error = nullptr;
    out.service.reset(lib.serviceGet(SECRET_SERVICE_OPEN_SESSION, nullptr, &error));
    if (!out.service) return unreachable(attempt, error);
    const Attributes table = attributes(lib, query);
    auto search = [&] {
        gchar** unlocked = nullptr;
        gchar** locked = nullptr;
        const gboolean found =
            lib.searchPaths(out.service.get(), schema(), table.get(), nullptr, &unlocked, &locked, &error);
        out.unlocked.reset(unlocked);
        out.locked.reset(locked);
        return found;
    };
    if (!search()) return error ? attempt.failed(error) : KeychainResult{};
    if (!any(out.locked) || (!all && any(out.unlocked))) return {};
    // Dismissed or impossible (no display), the prompt leaves the items locked without an error.
    if (unlockPaths(lib, out.service.get(), out.locked.get(), &error) < 0 || error)
        return error ? attempt.failed(error) : KeychainResult{KeychainStatus::interactionNotAllowed, {}, std::nullopt};
    if (!search()) return error ? attempt.failed(error) : KeychainResult{};
    return {};
}

// Why a locked item withholds its secret, in the keyring's words: the item's own GetSecret says it,
// where the service-wide call that libsecret makes leaves the item out in silence.
KeychainResult lockedRefusal(Attempt& attempt, SecretService* service, const gchar* path) {
    const SecretLibrary& lib = attempt.lib;
    auto* proxy = reinterpret_cast<GDBusProxy*>(service);
    const gchar* session = lib.sessionPath(service);
    lib.secretErrorQuark();  // maps the Secret Service's D-Bus errors onto libsecret's codes
    GError* error = nullptr;
    GVariant* reply = lib.callSync(
        lib.proxyConnection(proxy), lib.proxyName(proxy), path, "org.freedesktop.Secret.Item", "GetSecret",
        lib.variantNew("(o)", session ? session : "/"), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
    if (reply) lib.variantUnref(reply);
    if (!error) return {KeychainStatus::interactionNotAllowed, {}, std::nullopt};
    return attempt.failed(error);
}

// A GVariantType is its type string; G_VARIANT_TYPE would call into GLib, which is reached only
// through the loaded library.
const GVariantType* variantType(const char* typeString) {
    return reinterpret_cast<const GVariantType*>(typeString);
}

// The item's secret from the service's GetSecrets, with the reply released here: libsecret 0.20's
// secret_service_get_secret_for_dbus_path_sync keeps every reply, and the encoded secret in it, for
// the life of the process. libsecret decodes into its secure memory (cleared when freed) where it can
// lock some; the reply holds the secret as the session encodes it (encrypted, in the AES session
// that libsecret opens when it can).
KeychainResult readSecret(Attempt& attempt, SecretService* service, const gchar* path) {
    const SecretLibrary& lib = attempt.lib;
    GError* error = nullptr;
    if (!lib.sessionPath(service) && !lib.ensureSession(service, nullptr, &error)) return attempt.failed(error);
    auto* proxy = reinterpret_cast<GDBusProxy*>(service);
    const gchar* const items[] = {path, nullptr};
    lib.secretErrorQuark();  // maps the Secret Service's D-Bus errors onto libsecret's codes
    const std::unique_ptr<GVariant, VariantUnref> reply(
        lib.callSync(lib.proxyConnection(proxy), lib.proxyName(proxy), lib.proxyObjectPath(proxy),
                     lib.proxyInterface(proxy), "GetSecrets", lib.variantNew("(^aoo)", items, lib.sessionPath(service)),
                     variantType("(a{o(oayays)})"), G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr, &error));
    if (!reply) return attempt.failed(error);
    const std::unique_ptr<GVariant, VariantUnref> secrets(lib.variantChild(reply.get(), 0));
    // An item locked since the search found it is left out of the answer: it is the locked
    // keyring's refusal, as for one locked before, never a missing password.
    const std::unique_ptr<GVariant, VariantUnref> encoded(
        lib.variantLookup(secrets.get(), path, variantType("(oayays)")));
    if (!encoded) return lockedRefusal(attempt, service, path);
    const std::unique_ptr<SecretValue, ValueUnref> value(lib.decodeSecret(service, encoded.get()));
    if (!value) return {KeychainStatus::success, {}, std::nullopt};
    gsize length = 0;
    const gchar* bytes = lib.valueGet(value.get(), &length);
    return {KeychainStatus::success, {}, std::string(bytes ? bytes : "", bytes ? length : 0)};
}

// Runs `call` and, when it found the service or its session gone, once more on a service had
// afresh: libsecret's cached one, and the session opened with it, are dropped first.
template <typename Call>
KeychainResult onLiveService(const SecretLibrary& lib, Call call) {
    Attempt first{lib};
    KeychainResult result = call(first);
    if (!first.serviceGone) return result;
    lib.serviceDisconnect();
    Attempt second{lib};
    return call(second);
}

class SecretServiceBackend final : public KeychainBackend {
  public:
    KeychainResult add(const KeychainQuery& query, std::string_view data) override {
        if (isGroupVariant(query)) return missingEntitlement();
        if (!SessionBus::isAnnounced()) return noBus();
        const SecretLibrary& lib = secretLibrary();
        if (!lib.loadError.empty()) return unavailable(lib);
        const std::string label = std::string(MossgateConstants::productName) + " app password for " + query.account;
        std::unique_ptr<SecretValue, ValueUnref> value(
            lib.valueNew(data.data(), static_cast<gssize>(data.size()), "text/plain"));
        return onLiveService(lib, [&](Attempt& attempt) -> KeychainResult {
            GError* error = nullptr;
            // The service the store goes through, had first so that an unreachable one reads as such.
            const Service service(lib.serviceGet(SECRET_SERVICE_OPEN_SESSION, nullptr, &error));
            if (!service) return unreachable(attempt, error);
            const Attributes table = attributes(lib, query);
            if (!lib.storeBinary(schema(), table.get(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.get(), nullptr,
                                 &error))
                return attempt.failed(error);
            return {};
        });
    }

    KeychainResult copy(const KeychainQuery& query) override {
        if (isGroupVariant(query)) return missingEntitlement();
        if (!SessionBus::isAnnounced()) return noBus();
        const SecretLibrary& lib = secretLibrary();
        if (!lib.loadError.empty()) return unavailable(lib);
        return onLiveService(lib, [&](Attempt& attempt) -> KeychainResult {
            Matches matches;
            if (KeychainResult found = findUnlocking(attempt, query, false, matches);
                found.status != KeychainStatus::success)
                return found;
            if (!any(matches.unlocked)) {
                if (any(matches.locked)) return lockedRefusal(attempt, matches.service.get(), matches.locked.get()[0]);
                return {KeychainStatus::itemNotFound, {}, std::nullopt};
            }
            if (const SecretServiceTestSeam::Hook hook = betweenSearchAndRead.load()) hook();
            return readSecret(attempt, matches.service.get(), matches.unlocked.get()[0]);
        });
    }

    KeychainResult remove(const KeychainQuery& query) override {
        if (isGroupVariant(query)) return missingEntitlement();
        if (!SessionBus::isAnnounced()) return noBus();
        const SecretLibrary& lib = secretLibrary();
        if (!lib.loadError.empty()) return unavailable(lib);
        return onLiveService(lib, [&](Attempt& attempt) -> KeychainResult {
            Matches matches;
            if (KeychainResult found = findUnlocking(attempt, query, true, matches);
                found.status != KeychainStatus::success)
                return found;
            if (!any(matches.unlocked) && !any(matches.locked)) return {KeychainStatus::itemNotFound, {}, std::nullopt};
            // Every match goes; one still locked refuses with the keyring's reason.
            for (const Paths* paths : {&matches.unlocked, &matches.locked}) {
                for (gchar** path = paths->get(); path && *path; ++path) {
                    GError* error = nullptr;
                    if (!lib.deleteAtPath(matches.service.get(), *path, nullptr, &error)) return attempt.failed(error);
                }
            }
            return {};
        });
    }
};

}  // namespace

std::shared_ptr<KeychainBackend> secretServiceBackend() {
    static const std::shared_ptr<KeychainBackend> backend = std::make_shared<SecretServiceBackend>();
    return backend;
}

}  // namespace mossgate
