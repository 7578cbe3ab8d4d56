// The mail tools not built yet answer as an unknown tool does.

#include "mcp/MCPTools.hpp"

namespace mossgate {

// Each method here ignores its arguments and returns unknownToolResult with its own tool name, so
// a client gets the same reply as for a name no tool has.
ToolCallResult MCPTools::searchInbox(const JSONValue&) const {
    return unknownToolResult("search_inbox");
}
ToolCallResult MCPTools::getMessageSummary(const JSONValue&) const {
    return unknownToolResult("get_message_summary");
}
ToolCallResult MCPTools::getMessageBody(const JSONValue&) const {
    return unknownToolResult("get_message_body");
}
ToolCallResult MCPTools::proposeInboxCleanup(const JSONValue&) const {
    return unknownToolResult("propose_inbox_cleanup");
}
// Like the others, moveMessage, markAsRead and trashMessage change no mailbox state.
ToolCallResult MCPTools::moveMessage(const JSONValue&) const {
    return unknownToolResult("move_message");
}
ToolCallResult MCPTools::markAsRead(const JSONValue&) const {
    return unknownToolResult("mark_as_read");
}
ToolCallResult MCPTools::trashMessage(const JSONValue&) const {
    return unknownToolResult("trash_message");
}

}  // namespace mossgate
