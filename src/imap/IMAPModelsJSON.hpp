#pragma once

// JSON form of IMAPFolder, IMAPAddress, IMAPEnvelope and SpecialUse (nlohmann::json, found by
// argument-dependent lookup): a record is an object keyed by its field names, an absent optional
// field is left out when writing and may be missing (or null) when reading; SpecialUse is its
// text. Reading throws nlohmann::json::exception on a missing required field or a wrong type, and
// std::invalid_argument on an unknown SpecialUse text.

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>
#include <string>

#include "imap/IMAPModels.hpp"

namespace mossgate {

namespace detail {

inline void putOptional(nlohmann::json& j, const char* key, const std::optional<std::string>& value) {
    if (value) j[key] = *value;
}

inline std::optional<std::string> getOptional(const nlohmann::json& j, const char* key) {
    const auto it = j.find(key);
    if (it == j.end() || it->is_null()) return std::nullopt;
    return it->get<std::string>();
}

}  // namespace detail

inline void to_json(nlohmann::json& j, SpecialUse use) {
    j = std::string(specialUseText(use));
}

inline void from_json(const nlohmann::json& j, SpecialUse& use) {
    const auto value = specialUseFromText(j.get<std::string>());
    if (!value) throw std::invalid_argument("unknown special use: " + j.get<std::string>());
    use = *value;
}

inline void to_json(nlohmann::json& j, const IMAPFolder& f) {
    j = nlohmann::json::object({{"name", f.name}, {"path", f.path}, {"delimiter", f.delimiter}});
    detail::putOptional(j, "specialUse", f.specialUse);
    j["selectable"] = f.selectable;
}

inline void from_json(const nlohmann::json& j, IMAPFolder& f) {
    f.name = j.at("name").get<std::string>();
    f.path = j.at("path").get<std::string>();
    f.delimiter = j.at("delimiter").get<std::string>();
    f.specialUse = detail::getOptional(j, "specialUse");
    f.selectable = j.at("selectable").get<bool>();
}

inline void to_json(nlohmann::json& j, const IMAPAddress& a) {
    j = nlohmann::json::object();
    detail::putOptional(j, "name", a.name);
    detail::putOptional(j, "mailbox", a.mailbox);
    detail::putOptional(j, "host", a.host);
}

inline void from_json(const nlohmann::json& j, IMAPAddress& a) {
    if (!j.is_object()) throw std::invalid_argument("an address is an object");
    a.name = detail::getOptional(j, "name");
    a.mailbox = detail::getOptional(j, "mailbox");
    a.host = detail::getOptional(j, "host");
}

inline void to_json(nlohmann::json& j, const IMAPEnvelope& e) {
    j = nlohmann::json::object();
    detail::putOptional(j, "date", e.date);
    detail::putOptional(j, "subject", e.subject);
    j["from"] = e.from;
    j["sender"] = e.sender;
    j["replyTo"] = e.replyTo;
    j["to"] = e.to;
    j["cc"] = e.cc;
    j["bcc"] = e.bcc;
    detail::putOptional(j, "inReplyTo", e.inReplyTo);
    detail::putOptional(j, "messageID", e.messageID);
}

inline void from_json(const nlohmann::json& j, IMAPEnvelope& e) {
    e.date = detail::getOptional(j, "date");
    e.subject = detail::getOptional(j, "subject");
    e.from = j.at("from").get<std::vector<IMAPAddress>>();
    e.sender = j.at("sender").get<std::vector<IMAPAddress>>();
    e.replyTo = j.at("replyTo").get<std::vector<IMAPAddress>>();
    e.to = j.at("to").get<std::vector<IMAPAddress>>();
    e.cc = j.at("cc").get<std::vector<IMAPAddress>>();
    e.bcc = j.at("bcc").get<std::vector<IMAPAddress>>();
    e.inReplyTo = detail::getOptional(j, "inReplyTo");
    e.messageID = detail::getOptional(j, "messageID");
}

}  // namespace mossgate
