#pragma once
// Product constants: names, identifiers, default ports, the mail tools' default and hard
// limits and the network time-out. Character counts are user-perceived characters.

#include <cstdint>
#include <string_view>

namespace mossgate::MossgateConstants {

inline constexpr std::string_view bundleIdentifier = "com.brackwell.mossgate";
inline constexpr std::string_view productName = "Mossgate";
inline constexpr std::string_view version = "0.1.0";
inline constexpr std::string_view keychainService = bundleIdentifier;
inline constexpr std::string_view keychainAccessGroup = "K7QW2ZR4MB.com.brackwell.mossgate";
inline constexpr std::string_view defaultIMAPHost = "imap.mail.me.com";
inline constexpr std::int64_t defaultIMAPPort = 993;
inline constexpr std::int64_t searchLimitDefault = 20;
inline constexpr std::int64_t searchLimitMax = 100;
inline constexpr std::int64_t summarySnippetMaxChars = 1000;
inline constexpr std::int64_t bodyDefaultMaxChars = 4000;
inline constexpr std::int64_t bodyHardMaxChars = 10000;
inline constexpr double networkTimeoutSeconds = 30.0;
inline constexpr std::int64_t defaultHTTPPort = 8765;

}  // namespace mossgate::MossgateConstants
