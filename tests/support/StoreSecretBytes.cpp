// Stores the bytes on standard input as a password in the default Secret Service collection,
// whatever they are, as another program may: secret-tool 0.21 refuses a password that is no UTF-8.
//   store_secret_bytes --label=LABEL ATTRIBUTE VALUE [ATTRIBUTE VALUE...]
// The item has the given attributes and nothing else, as one stored by `secret-tool store`.

#include <libsecret/secret.h>

#include <iostream>
#include <iterator>
#include <memory>
#include <string>

int main(int argc, char** argv) {
    const std::string labelFlag = "--label=";
    const int pairs = (argc - 2) / 2;
    if (argc < 4 || argc % 2 != 0 || std::string(argv[1]).rfind(labelFlag, 0) != 0 || pairs > 31) {
        std::cerr << "usage: store_secret_bytes --label=LABEL ATTRIBUTE VALUE [ATTRIBUTE VALUE...]\n";
        return 2;
    }
    const std::string label = std::string(argv[1]).substr(labelFlag.size());
    const std::string secret{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};

    // libsecret checks the attributes against a schema: one that lists them, matched by them alone.
    SecretSchema schema{};
    schema.name = "org.freedesktop.Secret.Generic";
    schema.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
    const std::unique_ptr<GHashTable, decltype(&g_hash_table_unref)> attributes(
        g_hash_table_new(g_str_hash, g_str_equal), g_hash_table_unref);
    for (int i = 0; i < pairs; ++i) {
        schema.attributes[i] = {argv[2 + 2 * i], SECRET_SCHEMA_ATTRIBUTE_STRING};
        g_hash_table_insert(attributes.get(), argv[2 + 2 * i], argv[3 + 2 * i]);
    }
    const std::unique_ptr<SecretValue, decltype(&secret_value_unref)> value(
        secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain"), secret_value_unref);

    GError* error = nullptr;
    if (!secret_password_storev_binary_sync(&schema, attributes.get(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                            value.get(), nullptr, &error)) {
        std::cerr << "store_secret_bytes: " << (error ? error->message : "not stored") << "\n";
        if (error) g_error_free(error);
        return 1;
    }
    return 0;
}
