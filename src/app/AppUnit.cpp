#include "app/AppUnit.hpp"

#include <algorithm>

namespace mossgate {

namespace {

bool plainInEscapedName(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ':' || c == '_' ||
           c == '.';
}

bool unitNameChar(char c) {
    return plainInEscapedName(c) || c == '\\' || c == '-' || c == '@';
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Undoes the escaping of unit names: "\xNN" for every byte but [A-Za-z0-9:_.]; none when a byte
// stands bare that escaping would have hidden.
std::optional<std::string> unescaped(std::string_view escaped) {
    std::string out;
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        const char c = escaped[i];
        if (plainInEscapedName(c)) {
            out += c;
            continue;
        }
        if (c != '\\' || escaped.size() - i < 4 || escaped[i + 1] != 'x') return std::nullopt;
        const int high = hexValue(escaped[i + 2]);
        const int low = hexValue(escaped[i + 3]);
        if (high < 0 || low < 0) return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 3;
    }
    return out;
}

}  // namespace

std::optional<AppUnit> AppUnit::parse(std::string_view unitName) {
    constexpr std::string_view prefix = "app-";
    constexpr std::string_view scopeSuffix = ".scope";
    constexpr std::string_view serviceSuffix = ".service";
    if (!unitName.starts_with(prefix) || !std::all_of(unitName.begin(), unitName.end(), unitNameChar))
        return std::nullopt;
    std::string_view rest = unitName.substr(prefix.size());
    AppUnit unit;
    if (rest.ends_with(scopeSuffix)) {
        // A scope always ends in its random part.
        rest.remove_suffix(scopeSuffix.size());
        const std::size_t dash = rest.rfind('-');
        if (dash == std::string_view::npos || dash + 1 == rest.size()) return std::nullopt;
        rest = rest.substr(0, dash);
        unit.scope = true;
    } else if (rest.ends_with(serviceSuffix)) {
        rest.remove_suffix(serviceSuffix.size());
        const std::size_t at = rest.find('@');
        if (at != std::string_view::npos) {
            if (at + 1 == rest.size()) return std::nullopt;  // a template, not a running instance
            rest = rest.substr(0, at);
        }
    } else {
        return std::nullopt;
    }
    // [<launcher>-]<id>: the id as escaped holds no bare '-', so it is what follows the last one.
    const std::size_t dash = rest.rfind('-');
    if (dash == 0) return std::nullopt;
    if (dash != std::string_view::npos) rest = rest.substr(dash + 1);
    const auto id = unescaped(rest);
    if (!id || id->empty()) return std::nullopt;
    unit.desktopEntryId = *id + ".desktop";
    return unit;
}

}  // namespace mossgate
