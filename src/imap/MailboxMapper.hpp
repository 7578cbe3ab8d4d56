#pragma once

// MailboxMapper: lookups over the folder list of a LIST of all mailboxes (server order).
// Neither talks to the server or looks at `selectable`.

#include <optional>
#include <span>
#include <string_view>

#include "imap/IMAPModels.hpp"

namespace mossgate::MailboxMapper {

// The first folder with special use "\Trash"; else the first whose lower-cased name, or else
// path, is a known trash name ("trash", "deleted messages", "deleted items", "deleted", "ゴミ箱").
std::optional<IMAPFolder> trashFolder(std::span<const IMAPFolder> folders);

// The first folder whose path equals `name` ignoring case; else the first whose name does.
// No trimming and no modified UTF-7 decoding.
std::optional<IMAPFolder> resolve(std::string_view name, std::span<const IMAPFolder> folders);

}  // namespace mossgate::MailboxMapper
