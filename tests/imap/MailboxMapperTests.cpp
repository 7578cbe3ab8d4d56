/*
 * These tests check how MailboxMapper picks the trash folder and matches a user-given name to a
 * folder path. The folder lists are either built by hand or parsed from a captured LIST response.
 * The folder helper makes entries with a "/" delimiter. pathOf reduces each result to its path, so
 * expected values are plain strings. The cases show that a "\Trash" flag wins over names, that a
 * flag in lower case is not taken, that a path match comes before a name match, and that a leading
 * space prevents any match.
 */
#include <gtest/gtest.h>

#include "CapturedResponses.hpp"
#include "imap/IMAPParser.hpp"
#include "imap/MailboxMapper.hpp"

using namespace mossgate;

namespace {

// The name is the part after the last "/", so "INBOX/Trash" gets the name "Trash" while "Trash"
// stays whole; every folder gets "/" as delimiter and true as its last field.
IMAPFolder folder(std::string path, std::optional<std::string> specialUse = std::nullopt) {
    const std::size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return {std::move(name), std::move(path), "/", std::move(specialUse), true};
}

// Only the path is compared, so a failure prints a short string and not a whole folder.
std::optional<std::string> pathOf(const std::optional<IMAPFolder>& f) {
    return f ? std::optional<std::string>(f->path) : std::nullopt;
}

}  // namespace

TEST(MailboxMapper, TrashFolder) {
    struct Case {
        std::vector<IMAPFolder> folders;
        std::optional<std::string> trash;
    } cases[] = {
        {{}, std::nullopt},
        {{folder("Trash"), folder("Bin", "\\Trash")}, "Bin"},
        {{folder("Trash"), folder("Bin")}, "Trash"},
        {{folder("Bin", "\\trash")}, std::nullopt},
        {{folder("INBOX/Trash")}, "INBOX/Trash"},
        {{folder("DELETED MESSAGES")}, "DELETED MESSAGES"},
        {{folder("Archive"), folder("Deleted Items"), folder("Trash")}, "Deleted Items"},
        {{IMAPFolder{"Old", "Deleted", "/", std::nullopt, true}, folder("Trash")}, "Deleted"},  // path matched first
        {{folder("\u30B4\u30DF\u7BB1")}, "\u30B4\u30DF\u7BB1"},
        {{folder(" Trash")}, std::nullopt},
    };
    // An empty list gives nothing, and so does " Trash" with its leading space, since names are
    // not trimmed.
    for (const auto& c : cases) EXPECT_EQ(pathOf(MailboxMapper::trashFolder(c.folders)), c.trash);
}

TEST(MailboxMapper, Resolve) {
    const std::vector<IMAPFolder> folders = {folder("ARCHIVE"), folder("Clients/Work"), folder("Work"),
                                             folder("Projects/\u00C9t\u00E9")};
    struct Case {
        std::string name;
        std::optional<std::string> path;
    } cases[] = {
        {"Archive", "ARCHIVE"},           {"work", "Work"},  // a path match beats an earlier name match
        {"clients/work", "Clients/Work"}, {"\u00E9T\u00C9", "Projects/\u00C9t\u00E9"},
        {" work", std::nullopt},          {"Missing", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(pathOf(MailboxMapper::resolve(c.name, folders)), c.path) << c.name;
    EXPECT_EQ(MailboxMapper::resolve("x", {}), std::nullopt);
}

TEST(MailboxMapper, CapturedFolderList) {
    std::vector<IMAPFolder> folders;
    // Lines of the capture that parseList rejects are skipped, so only LIST entries become
    // folders.
    for (const auto& line : mossgate::testing::capturedLines("list-all.imap"))
        if (auto f = IMAPParser::parseList(IMAPParser::tokenize(line))) folders.push_back(*f);
    EXPECT_EQ(pathOf(MailboxMapper::trashFolder(folders)), "Trash");
    EXPECT_EQ(pathOf(MailboxMapper::resolve("work projects", folders)), "Work Projects");
    EXPECT_EQ(pathOf(MailboxMapper::resolve("2024", folders)), "Receipts/2024");
    EXPECT_EQ(pathOf(MailboxMapper::resolve("quote \"box\"", folders)), "Quote \"Box\"");
}
