/*
 * Builds the JSON fields that the mail tools share. The date prefers the envelope's date over the
 * internal date, the snippet is replaced by the withheld marker when gated, and each address
 * becomes a name, email and display object in list order.
 */
#include "mcp/tools/MessageJSON.hpp"

namespace mossgate::MessageJSON {

JSONValue date(const IMAPMessage& message) {
    if (message.envelope.date) return *message.envelope.date;
    return JSONValue::of(message.internalDate);
}

JSONValue snippet(const MCPTools::SnippetResult& result) {
    if (result.withheld) return withheldSnippet;
    return JSONValue::of(result.text);
}

JSONValue addresses(const std::vector<IMAPAddress>& list) {
    JSONValue::Array out;
    out.reserve(list.size());
    for (const IMAPAddress& a : list)
        out.emplace_back(JSONValue::Object{
            {"name", JSONValue::of(a.name)}, {"email", JSONValue::of(a.email())}, {"display", a.display()}});
    return out;
}

}  // namespace mossgate::MessageJSON
