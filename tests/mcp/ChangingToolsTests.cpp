// move_message, mark_as_read and trash_message over a scripted mailbox: the order of checks, the
// write decisions with their log lines, the sessions they open and the outcome objects.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mcp/ToolTestSupport.hpp"

using namespace mossgate;
using namespace mossgate::testing;

namespace {

// One row per changing tool: its name, the exact reason it reports when read-only mode blocks it,
// and its argument members for uid 5 without surrounding braces, so callers can wrap them in
// braces and append a dryRun member.
struct ToolCase {
    const char* tool;
    const char* readOnlyText;
    std::string args;  // for uid 5, without dryRun
};

// The three tools the loops run over; only move_message's row carries a targetFolder.
const ToolCase kTools[] = {
    {"move_message", "Read-only mode is on; no message was moved.", R"("uid": 5, "targetFolder": "Archive")"},
    {"mark_as_read", "Read-only mode is on; the message was not marked as read.", R"("uid": 5)"},
    {"trash_message", "Read-only mode is on; the message was not moved to Trash.", R"("uid": 5)"},
};

// True once the fake has recorded any command that changes the mailbox. `called` matches by
// prefix, so "STORE" covers both the \Seen and the \Deleted store, and the COPY of the fallback
// counts as well.
bool changed(const FakeMailbox& box) {
    return box.called("MOVE") || box.called("COPY") || box.called("STORE");
}

// The whole outcome a blocked call returns: nothing executed, an empty detail, and dryRun reported
// as false even when the call asked for a dry run, as the dryRun true rows of BlocksOpenNoSession
// show.
JSONValue blockedOutcome(const char* tool, const char* mode, const std::string& reason) {
    return JSONValue::Object{{"operation", tool},
                             {"executed", false},
                             {"dryRun", false},
                             {"blocked", true},
                             {"mode", mode},
                             {"reason", reason},
                             {"detail", JSONValue::Object{}}};
}

}  // namespace

// Argument checks run before the settings are consulted: on the default read-only settings each
// tool gives the same uid error, makes no IMAP client and logs only its call line.
TEST(ChangingTools, ArgumentErrorsComeFirst) {
    for (const auto& t : kTools) {
        // A missing uid, uid 0 (rejected even with a valid targetFolder), a text uid and a JSON
        // array instead of an object all count as a missing or invalid uid.
        for (const char* args : {"{}", R"({"uid": 0, "targetFolder": "Archive"})", R"({"uid": "abc"})", "[5]"}) {
            ToolHarness h;
            auto r = h.call(t.tool, args);
            EXPECT_TRUE(r.isError);
            EXPECT_EQ(textOf(r.structured, "error"), "Missing or invalid 'uid'.") << t.tool << args;
            EXPECT_EQ(h.box.clientsMade, 0);
            // Each ToolHarness constructor clears the shared log, so this count covers this one
            // call alone.
            EXPECT_EQ(ToolHarness::toolLog().size(), 1u);  // only the call line
        }
    }
    // With a valid uid, move_message still needs targetFolder as a non-empty string: absent, ""
    // and a number give one error. These calls also run under read-only settings, so this check
    // precedes the block too.
    for (const char* args :
         {R"({"uid": 5})", R"({"uid": 5, "targetFolder": ""})", R"({"uid": 5, "targetFolder": 7})"}) {
        ToolHarness h;
        auto r = h.call("move_message", args);
        EXPECT_TRUE(r.isError);
        EXPECT_EQ(textOf(r.structured, "error"), "Missing 'targetFolder'.") << args;
    }
}

// Both kinds of block are decided before any client is made. The read-only default blocks every
// tool whatever dryRun says, and with read-only off, a per-tool permission blocks its tool.
TEST(ChangingTools, BlocksOpenNoSession) {
    for (const auto& t : kTools) {
        for (const char* dryRun : {"", R"(, "dryRun": true)", R"(, "dryRun": false)"}) {
            ToolHarness h;  // read-only by default
            h.box.add(5, "Hello", "x");
            auto r = h.call(t.tool, "{" + t.args + dryRun + "}");
            EXPECT_FALSE(r.isError);
            EXPECT_EQ(r.structured, blockedOutcome(t.tool, "read-only", t.readOnlyText));
            EXPECT_EQ(h.box.clientsMade, 0);
            EXPECT_EQ(ToolHarness::toolLog().back(), "write " + std::string(t.tool) + ": blocked(read-only)");
        }
    }
    // Each row clears one permission. The trash row changes nothing, yet trash is still reported
    // disabled, so allowTrash is off in the default settings. The mark_as_read row asks for a dry
    // run, which a disabled permission blocks as well.
    struct Disabled {
        const char* tool;
        std::string args;
        void (*change)(SafetySettings&);
        const char* reason;
    } disabled[] = {
        {"move_message", R"({"uid": 5, "targetFolder": "Archive"})", [](SafetySettings& s) { s.allowMove = false; },
         "Folder moves are disabled in Safety settings."},
        {"mark_as_read", R"({"uid": 5, "dryRun": true})", [](SafetySettings& s) { s.allowMarkRead = false; },
         "Mark-as-read is disabled in Safety settings."},
        {"trash_message", R"({"uid": 5})", [](SafetySettings&) {}, "Trash is disabled in Safety settings."},
    };
    for (const auto& d : disabled) {
        ToolHarness h;
        // readOnly goes off first and the row's change follows, so the outcome reports mode
        // "write-enabled" and the log line says blocked(disabled) rather than blocked(read-only).
        h.configure([&](SafetySettings& s) {
            s.readOnly = false;
            d.change(s);
        });
        auto r = h.call(d.tool, d.args);
        EXPECT_EQ(r.structured, blockedOutcome(d.tool, "write-enabled", d.reason));
        EXPECT_EQ(h.box.clientsMade, 0);
        EXPECT_EQ(ToolHarness::toolLog().back(), "write " + std::string(d.tool) + ": blocked(disabled)");
    }
}

TEST(ChangingTools, DryRunReadings) {
    // How a dryRun member is read: the literals true and false as given, numbers by whether they
    // are nonzero (1, 1.0 and 0.5 mean dry run; 0 and 0.0 do not), null as no dry run, and any
    // text, array or object, even an empty one or "no", as a dry run.
    struct Case {
        const char* value;
        bool dryRun;
    } cases[] = {{"true", true}, {"false", false}, {"1", true},   {"0", false}, {"null", false}, {"\"no\"", true},
                 {"1.0", true},  {"0.0", false},   {"0.5", true}, {"[]", true}, {"{}", true}};
    for (const auto& c : cases) {
        ToolHarness h;
        h.configure([](SafetySettings& s) {
            s.readOnly = false;
            s.allowTrash = true;
        });
        h.box.add(5, "Hello", "x");
        for (const auto& t : kTools) {
            // Clearing the record makes calls[0] this call's "connect", so calls[1] is how it
            // opened the INBOX.
            h.box.calls.clear();
            auto r = h.call(t.tool, "{" + t.args + ", \"dryRun\": " + c.value + "}");
            SCOPED_TRACE(std::string(t.tool) + " dryRun " + c.value);
            ASSERT_FALSE(r.isError) << r.structured.serialized();
            EXPECT_EQ(member(r.structured, "dryRun"), JSONValue(c.dryRun));
            EXPECT_EQ(member(r.structured, "executed"), JSONValue(!c.dryRun));
            // A dry run opens the INBOX read-only with EXAMINE; a real run uses SELECT.
            EXPECT_EQ(h.box.calls[1], c.dryRun ? "EXAMINE" : "SELECT");
            EXPECT_EQ(changed(h.box), !c.dryRun);
            EXPECT_EQ(ToolHarness::toolLog().back(),
                      "write " + std::string(t.tool) + ": " + (c.dryRun ? "dry-run" : "execute"));
        }
    }
}

// Exact outcome objects for a dry move, a real move, a trash and marks as read, all on one harness
// and one mailbox.
TEST(ChangingTools, Outcomes) {
    ToolHarness h;
    h.configure([](SafetySettings& s) {
        s.readOnly = false;
        s.allowTrash = true;
    });
    h.box.add(5, "Hello", "x");
    // Uid 6 has no subject, so its mark_as_read detail carries subject null.
    h.box.add(6, std::nullopt, "x");

    // The target is matched against folder names regardless of case and reported by its path:
    // "work" finds the folder named Work, whose path is Projects/Work.
    auto dry = h.call("move_message", R"({"uid": 5, "targetFolder": "work", "dryRun": true})");
    EXPECT_EQ(dry.structured, JSONValue::parse(R"({"operation":"move_message","executed":false,"dryRun":true,
        "blocked":false,"mode":"write-enabled","reason":"Dry-run: no change was made to the mailbox.",
        "detail":{"uid":5,"from":"INBOX","to":"Projects/Work"}})"));

    auto moved = h.call("move_message", R"({"uid": 5, "targetFolder": "ARCHIVE"})");
    EXPECT_EQ(moved.structured, JSONValue::parse(R"({"operation":"move_message","executed":true,"dryRun":false,
        "blocked":false,"mode":"write-enabled","reason":"Executed.",
        "detail":{"uid":5,"from":"INBOX","to":"Archive","method":"UID MOVE"}})"));
    // The fake records the move under the resolved path: "ARCHIVE" became Archive.
    EXPECT_TRUE(h.box.called("MOVE 5 Archive"));

    auto trashed = h.call("trash_message", R"({"uid": 5})");
    EXPECT_EQ(member(trashed.structured, "detail"),
              JSONValue::parse(R"({"uid":5,"from":"INBOX","to":"Trash","method":"UID MOVE"})"));

    // Real runs report reason "Executed."; a real move adds method "UID MOVE" to its detail.
    auto read = h.call("mark_as_read", R"({"uid": 6})");
    EXPECT_EQ(read.structured, JSONValue::parse(R"({"operation":"mark_as_read","executed":true,"dryRun":false,
        "blocked":false,"mode":"write-enabled","reason":"Executed.","detail":{"uid":6,"subject":null}})"));
    EXPECT_TRUE(h.box.called("STORE 6 \\Seen"));

    // The dry-run detail still names the subject, so the message is fetched before the decision to
    // change nothing.
    auto readDry = h.call("mark_as_read", R"({"uid": 5, "dryRun": true})");
    EXPECT_EQ(member(readDry.structured, "detail"), JSONValue::parse(R"({"uid":5,"subject":"Hello"})"));
}

// The fake refuses MOVE. With the fallback allowed, both tools copy the message and flag the
// original \Deleted, then say so. Without it, the error text is the description of the IMAPError
// the client threw.
TEST(ChangingTools, CopyFallbackOnlyWhenAllowed) {
    for (bool allowed : {true, false}) {
        ToolHarness h;
        h.configure([&](SafetySettings& s) {
            s.readOnly = false;
            s.allowTrash = true;
            s.allowCopyMoveFallback = allowed;
        });
        h.box.add(5, "Hello", "x");
        h.box.refusesMove = true;
        // The second call runs on the same message. The fake's move leaves its flags untouched, so
        // trash_message does not see a \Deleted original from the first call.
        for (const char* tool : {"move_message", "trash_message"}) {
            auto r = h.call(tool, R"({"uid": 5, "targetFolder": "Archive"})");
            if (allowed) {
                EXPECT_FALSE(r.isError);
                EXPECT_EQ(textOf(r.structured, "reason"), "Executed via the COPY + mark-deleted fallback.");
                const JSONValue detail = member(r.structured, "detail");
                EXPECT_EQ(textOf(detail, "method"), "COPY + flag \\Deleted (no EXPUNGE)");
                EXPECT_EQ(textOf(detail, "note"),
                          "The server does not support MOVE, so the message was copied to the target and the original "
                          "was flagged for deletion (not erased). The original stays in INBOX, marked for deletion, "
                          "until a mail client finalizes it.");
            } else {
                EXPECT_TRUE(r.isError);
                EXPECT_EQ(textOf(r.structured, "error"), IMAPError::moveRejected("MOVE not supported").description());
            }
        }
    }
}

// A target of INBOX in any letter case is refused before a client is made, but only once the write
// is allowed.
TEST(ChangingTools, InboxAndFolderRefusals) {
    for (const char* target : {"INBOX", "inbox", "InBoX"}) {
        ToolHarness h;
        h.writable();
        auto r = h.call("move_message", std::string(R"({"uid": 5, "targetFolder": ")") + target + "\"}");
        EXPECT_TRUE(r.isError);
        EXPECT_EQ(textOf(r.structured, "error"), "Refusing to move a message to INBOX (it is already there).");
        EXPECT_EQ(h.box.clientsMade, 0);
    }
    {
        // On the read-only default, the same target gets a blocked outcome and no error.
        ToolHarness h;  // read-only: the block wins over the refusal
        auto r = h.call("move_message", R"({"uid": 5, "targetFolder": "inbox"})");
        EXPECT_EQ(member(r.structured, "blocked"), JSONValue(true));
    }
    ToolHarness h;
    h.writable();
    h.box.add(5, "Hello", "x");
    // Replaces the INBOX entry, the first in the standard list, with a folder named Posteingang
    // whose path is INBOX. The target is resolved through LIST, and a folder at the INBOX path is
    // refused with the shorter message.
    h.box.folders.push_back({"Posteingang", "INBOX", "/", std::nullopt, true});
    h.box.folders.erase(h.box.folders.begin());
    auto viaName = h.call("move_message", R"({"uid": 5, "targetFolder": "posteingang"})");
    EXPECT_TRUE(viaName.isError);
    EXPECT_EQ(textOf(viaName.structured, "error"), "Refusing to move a message to INBOX.");
    EXPECT_TRUE(h.box.called("LIST"));

    // An unknown target fails the same way in a dry run and a real run, and the failure is logged
    // as a tool failure line.
    for (const char* dryRun : {"true", "false"}) {
        auto r = h.call("move_message", std::string(R"({"uid": 5, "targetFolder": "Nope", "dryRun": )") + dryRun + "}");
        EXPECT_TRUE(r.isError);
        EXPECT_EQ(textOf(r.structured, "error"), "Folder not found: Nope");
        EXPECT_EQ(ToolHarness::toolLog().back(), "tool move_message failed: Folder not found: Nope");
    }

    ToolHarness noTrash;
    noTrash.configure([](SafetySettings& s) {
        s.readOnly = false;
        s.allowTrash = true;
    });
    noTrash.box.add(5, "Hello", "x");
    // Neither folder is named Trash or flagged \Trash, so trash_message cannot find a target and
    // fails even as a dry run, with nothing changed.
    noTrash.box.folders = {{"INBOX", "INBOX", "/", std::nullopt, true},
                           {"Archive", "Archive", "/", std::nullopt, true}};
    auto r = noTrash.call("trash_message", R"({"uid": 5, "dryRun": true})");
    EXPECT_TRUE(r.isError);
    EXPECT_EQ(textOf(r.structured, "error"), "Folder not found: Trash");
    EXPECT_FALSE(changed(noTrash.box));
}

// With trash switched off, a move whose target is the Trash folder would trash what the user
// forbade trashing; it is decided as a trash.
TEST(ChangingTools, MoveIntoTheTrashFolderIsATrash) {
    // The Trash folder is found by its name in any case, by a \Trash flag under another name, and
    // as a folder named Deleted Messages that carries no flag.
    struct Case {
        std::vector<IMAPFolder> folders;
        std::string target;
    } cases[] = {
        {FakeMailbox::standardFolders(), "Trash"},
        {FakeMailbox::standardFolders(), "trash"},
        {{{"INBOX", "INBOX", "/", std::nullopt, true}, {"Bin", "Bin", "/", "\\Trash", true}}, "Bin"},
        {{{"INBOX", "INBOX", "/", std::nullopt, true},
          {"Deleted Messages", "Deleted Messages", "/", std::nullopt, true}},
         "Deleted Messages"},
    };
    for (const auto& c : cases) {
        for (const char* dryRun : {"false", "true"}) {
            ToolHarness h;
            // writable() clears only readOnly, so trash stays disabled and every case is blocked,
            // whether dry or not.
            h.writable();
            h.box.folders = c.folders;
            h.box.add(5, "Hello", "x");
            auto r = h.call("move_message",
                            R"({"uid": 5, "targetFolder": ")" + c.target + R"(", "dryRun": )" + dryRun + "}");
            SCOPED_TRACE(c.target + " dryRun " + dryRun);
            EXPECT_FALSE(r.isError);
            EXPECT_EQ(r.structured,
                      blockedOutcome("move_message", "write-enabled", "Trash is disabled in Safety settings."));
            EXPECT_FALSE(changed(h.box));
            EXPECT_EQ(ToolHarness::toolLog().back(), "write move_message: blocked(disabled)");
        }
    }
    // With trash allowed, the same move into Trash executes as a plain MOVE.
    ToolHarness h;
    h.configure([](SafetySettings& s) {
        s.readOnly = false;
        s.allowTrash = true;
    });
    h.box.add(5, "Hello", "x");
    auto r = h.call("move_message", R"({"uid": 5, "targetFolder": "Trash"})");
    EXPECT_EQ(member(r.structured, "executed"), JSONValue(true));
    EXPECT_TRUE(h.box.called("MOVE 5 Trash"));
}

// The server answers MOVE, COPY and STORE of a UID it does not hold with OK; the tools look first.
TEST(ChangingTools, UnknownUIDIsReportedNotExecuted) {
    // Only uid 4 exists. Each tool fetches uid 5 first and errors, in a dry run too, without any
    // change, and the session is still closed at the end.
    for (const auto& t : kTools) {
        for (const char* dryRun : {"false", "true"}) {
            ToolHarness h;
            h.configure([](SafetySettings& s) {
                s.readOnly = false;
                s.allowTrash = true;
            });
            h.box.add(4, "Other", "x");
            auto r = h.call(t.tool, "{" + t.args + ", \"dryRun\": " + dryRun + "}");
            EXPECT_TRUE(r.isError) << t.tool << " " << dryRun;
            EXPECT_EQ(textOf(r.structured, "error"), "No message with UID 5 in INBOX.");
            EXPECT_FALSE(changed(h.box));
            EXPECT_EQ(h.box.calls.back(), "disconnect");
        }
    }
}

// The copy fallback leaves its original in the INBOX flagged \Deleted, and COPY and MOVE keep the
// flag: a move or trash of that original is refused before anything changes, a dry run too.
TEST(ChangingTools, MessageMarkedDeletedIsNotMovedAgain) {
    struct Case {
        const char* tool;
        std::string args;
    } cases[] = {
        {"move_message", R"("uid": 5, "targetFolder": "Archive")"},
        {"move_message", R"("uid": 5, "targetFolder": "Receipts")"},
        {"trash_message", R"("uid": 5)"},
    };
    // The refusal is the whole structured result: a single error member.
    const JSONValue refusal =
        JSONValue::parse(R"({"error": "Message UID 5 is already marked for deletion in INBOX; it was not moved."})");
    // The \Deleted flag is recognised regardless of case.
    for (const char* flag : {"\\Deleted", "\\deleted"}) {
        for (const auto& c : cases) {
            for (bool dryRun : {false, true}) {
                ToolHarness h;
                h.configure([](SafetySettings& s) {
                    s.readOnly = false;
                    s.allowTrash = true;
                    s.allowCopyMoveFallback = true;
                });
                h.box.refusesMove = true;
                // add returns the stored FakeMessage, so its flags can be set in place.
                h.box.add(5, "Hello", "x").message.flags = {"\\Seen", flag};
                auto r = h.call(c.tool, "{" + c.args + ", \"dryRun\": " + (dryRun ? "true" : "false") + "}");
                SCOPED_TRACE(std::string(c.tool) + " " + c.args + " " + flag + (dryRun ? " dry run" : ""));
                EXPECT_TRUE(r.isError);
                EXPECT_EQ(r.structured, refusal) << r.structured.serialized();
                // The refusal comes after the INBOX is opened, the folders listed and the message
                // fetched, and before any MOVE. The session still ends with disconnect.
                EXPECT_EQ(h.box.calls, (std::vector<std::string>{"connect", dryRun ? "EXAMINE" : "SELECT", "LIST",
                                                                 "FETCH 5", "disconnect"}));
                // The write decision is the last tool log line: unlike the folder-not-found error,
                // this refusal adds no failure line after it.
                EXPECT_EQ(ToolHarness::toolLog().back(),
                          "write " + std::string(c.tool) + ": " + (dryRun ? "dry-run" : "execute"));
            }
        }
    }
    ToolHarness h;  // marking it read is still a change worth making
    h.writable();
    h.box.add(5, "Hello", "x").message.flags = {"\\Deleted"};
    auto r = h.call("mark_as_read", R"({"uid": 5})");
    EXPECT_EQ(member(r.structured, "executed"), JSONValue(true));
    EXPECT_TRUE(h.box.called("STORE 5 \\Seen"));
}
