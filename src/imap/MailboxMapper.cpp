/*
 * Picks folders out of a LIST result without asking the server. Each search runs in passes, so a
 * stronger kind of match anywhere in the list beats a weaker one earlier in it, and within a pass
 * the first folder in server order wins.
 */
#include "imap/MailboxMapper.hpp"

#include <string>

#include "core/Text.hpp"

namespace mossgate::MailboxMapper {
namespace {

constexpr std::string_view kTrashNames[] = {"trash", "deleted messages", "deleted items", "deleted",
                                            "\u30B4\u30DF\u7BB1"};

bool isTrashName(const std::string& lowered) {
    for (std::string_view name : kTrashNames)
        if (lowered == name) return true;
    return false;
}

}  // namespace

std::optional<IMAPFolder> trashFolder(std::span<const IMAPFolder> folders) {
    for (const auto& folder : folders)
        if (folder.specialUse && *folder.specialUse == "\\Trash") return folder;
    for (const auto& folder : folders)
        if (isTrashName(text::lowercased(folder.name)) || isTrashName(text::lowercased(folder.path))) return folder;
    return std::nullopt;
}

std::optional<IMAPFolder> resolve(std::string_view name, std::span<const IMAPFolder> folders) {
    const std::string wanted = text::lowercased(name);
    for (const auto& folder : folders)
        if (text::lowercased(folder.path) == wanted) return folder;
    for (const auto& folder : folders)
        if (text::lowercased(folder.name) == wanted) return folder;
    return std::nullopt;
}

}  // namespace mossgate::MailboxMapper
