/*
 * Looks up SpecialUse cases and their attribute texts, both ways, in one shared table. It also
 * builds the printable forms of an address and the unread state of a message from their fields.
 */
#include "imap/IMAPModels.hpp"

#include <array>
#include <utility>

#include "core/Text.hpp"

namespace mossgate {
namespace {

// Eight pairs with distinct cases and distinct texts, so each lookup below finds at most one
// match.
constexpr std::array<std::pair<SpecialUse, std::string_view>, 8> kSpecialUses{{
    {SpecialUse::inbox, "\\Inbox"},
    {SpecialUse::archive, "\\Archive"},
    {SpecialUse::drafts, "\\Drafts"},
    {SpecialUse::sent, "\\Sent"},
    {SpecialUse::junk, "\\Junk"},
    {SpecialUse::trash, "\\Trash"},
    {SpecialUse::flagged, "\\Flagged"},
    {SpecialUse::all, "\\All"},
}};

}  // namespace

std::string_view specialUseText(SpecialUse use) {
    for (const auto& [value, text] : kSpecialUses)
        if (value == use) return text;
    return {};
}

std::optional<SpecialUse> specialUseFromText(std::string_view text) {
    for (const auto& [value, name] : kSpecialUses)
        if (name == text) return value;
    return std::nullopt;
}

std::optional<std::string> IMAPAddress::email() const {
    if (!mailbox || !host) return std::nullopt;
    return *mailbox + "@" + *host;
}

std::string IMAPAddress::display() const {
    if (auto address = email()) {
        if (name && !name->empty()) return *name + " <" + *address + ">";
        return *address;
    }
    return name.value_or(std::string());
}

bool IMAPMessage::isUnread() const {
    for (const auto& flag : flags)
        if (text::equalsIgnoringCase(flag, "\\Seen")) return false;
    return true;
}

}  // namespace mossgate
