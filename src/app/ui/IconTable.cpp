/*
 * Maps each symbol name the screens use to the file name of a bundled SVG, and turns a name into
 * its resource path by a linear search of that fixed table.
 */
#include "app/ui/IconTable.hpp"

#include <algorithm>
#include <iterator>

namespace mossgate {
namespace {
// Symbol names (as the screens and their texts quote them) and the Adwaita icon that draws each.
constexpr IconTable::Entry table[] = {
    {u"arrow.uturn.left", u"edit-undo-symbolic"},
    {u"book", u"accessories-dictionary-symbolic"},
    {u"bubble.left.and.text.bubble.right.fill", u"user-available-symbolic"},
    {u"bubble.left.fill", u"chat-message-new-symbolic"},
    {u"checkmark.circle", u"emblem-ok-symbolic"},
    {u"checkmark.circle.fill", u"emblem-default-symbolic"},
    {u"checkmark.seal.fill", u"security-high-symbolic"},
    {u"chevron.right", u"pan-end-symbolic"},
    {u"circle", u"radio-symbolic"},
    {u"desktopcomputer", u"computer-symbolic"},
    {u"doc.on.clipboard", u"edit-paste-symbolic"},
    {u"doc.on.doc", u"edit-copy-symbolic"},
    {u"ellipsis.curlybraces", u"applications-engineering-symbolic"},
    {u"envelope.badge.shield.half.filled", u"mossgate-symbolic"},
    {u"envelope.fill", u"mail-unread-symbolic"},
    {u"envelope.open.fill", u"mail-read-symbolic"},
    {u"exclamationmark.triangle.fill", u"dialog-warning-symbolic"},
    {u"folder", u"folder-symbolic"},
    {u"gearshape", u"emblem-system-symbolic"},
    {u"globe", u"preferences-desktop-locale-symbolic"},
    {u"hand.tap.fill", u"input-mouse-symbolic"},
    {u"info.circle", u"help-about-symbolic"},
    {u"key.fill", u"dialog-password-symbolic"},
    {u"key.horizontal", u"dialog-password-symbolic"},
    {u"key.slash", u"edit-delete-symbolic"},
    {u"list.number", u"view-list-ordered-symbolic"},
    {u"lock.fill", u"changes-prevent-symbolic"},
    {u"lock.shield", u"channel-secure-symbolic"},
    {u"lock.shield.fill", u"security-high-symbolic"},
    {u"person.badge.key.fill", u"system-users-symbolic"},
    {u"person.crop.circle", u"avatar-default-symbolic"},
    {u"plus.circle", u"list-add-symbolic"},
    {u"quote.bubble", u"chat-message-new-symbolic"},
    {u"safari", u"web-browser-symbolic"},
    {u"sparkles", u"starred-symbolic"},
    {u"terminal", u"utilities-terminal-symbolic"},
    {u"tray.full", u"inode-directory-symbolic"},
    {u"wand.and.stars", u"starred-symbolic"},
};

}  // namespace

// Exposes the whole table in its written order, as a view of static storage that stays valid for
// the program's life.
std::span<const IconTable::Entry> IconTable::entries() {
    return table;
}

QString IconTable::resourcePath(QStringView symbol) {
    // The first entry whose symbol matches exactly, case included, wins; entries are views of
    // string literals, so comparing makes no copies.
    auto it = std::find_if(std::begin(table), std::end(table), [&](const Entry& e) { return e.symbol == symbol; });
    // An unknown or empty name gives an empty path, which IconProvider reports as an unknown icon,
    // returning a blank image.
    if (it == std::end(table)) return {};
    // For "key.fill" the file is "dialog-password-symbolic", giving
    // ":/icons/dialog-password-symbolic.svg"; several symbols can lead to the same path, and a
    // path whose file is not bundled still fails later in the renderer.
    return QStringLiteral(":/icons/") + it->file.toString() + QStringLiteral(".svg");
}

}  // namespace mossgate
