/*
 * Reads the [Desktop Entry] group of a .desktop file into a DesktopEntry and splits its Exec value
 * into an argument list. parse walks the text line by line, trims each line, keeps only keys found
 * inside that group and unescapes their values with unescapedValue. commandLine then works on the
 * already unescaped exec string, so string-type escapes are undone first and quoting is undone
 * second.
 */
#include "app/DesktopEntry.hpp"

namespace mossgate {

namespace {

// Also drops a trailing carriage return, so a file with CRLF line ends parses like one with LF.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// The escapes of a string value: \s \n \t \r \\.
std::string unescapedValue(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A backslash that is the last character has nothing to escape and is kept as it is.
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        switch (value[++i]) {
            case 's':
                out += ' ';
                break;
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case '\\':
                out += '\\';
                break;
            // An unknown escape keeps both characters: "a\xb" stays "a\xb".
            default:
                out += '\\';
                out += value[i];
        }
    }
    return out;
}

}  // namespace

std::optional<DesktopEntry> DesktopEntry::parse(std::string_view text) {
    DesktopEntry entry;
    bool inGroup = false;
    bool sawGroup = false;
    bool sawExec = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = trimmed(text.substr(0, end));
        // When no newline is left, the rest was the last line and is consumed whole; end + 1 on
        // npos would wrap to zero and never advance.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            // Any other group header closes the section, and a later [Desktop Entry] reopens it; a
            // key repeated there overwrites the earlier value. sawGroup stays true once any such
            // header was seen.
            inGroup = line == "[Desktop Entry]";
            sawGroup = sawGroup || inGroup;
            continue;
        }
        if (!inGroup) continue;
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view key = trimmed(line.substr(0, eq));
        const std::string value = unescapedValue(trimmed(line.substr(eq + 1)));
        if (key == "Name") {
            entry.name = value;
        } else if (key == "Exec") {
            entry.exec = value;
            sawExec = true;
        } else if (key == "TryExec") {
            entry.tryExec = value;
        } else if (key == "StartupWMClass") {
            entry.startupWMClass = value;
        } else if (key == "Hidden") {
            // Only the exact value "true" sets the flag; "True" or "1" leave it false.
            entry.hidden = value == "true";
        } else if (key == "Terminal") {
            entry.terminal = value == "true";
        }
    }
    // A group with Name but no Exec gives none, while "Exec=" with an empty value still counts as
    // seen.
    if (!sawGroup || !sawExec) return std::nullopt;
    return entry;
}

std::vector<std::string> DesktopEntry::commandLine() const {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    bool quoted = false;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        // Inside double quotes a backslash takes the next character literally: "a\"b c" yields the
        // single word a"b c.
        if (quoted) {
            if (c == '"') {
                quoted = false;
            } else if (c == '\\' && i + 1 < exec.size()) {
                word += exec[++i];
            } else {
                word += c;
            }
            continue;
        }
        // inWord is false after a separator, so a run of spaces or tabs yields no extra word.
        if (c == ' ' || c == '\t') {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
            continue;
        }
        inWord = true;
        if (c == '"') {
            quoted = true;
        } else if (c == '%' && i + 1 < exec.size()) {
            // Field codes stand for files or URLs we never pass; "%%" is a percent sign.
            if (exec[++i] == '%') word += '%';
        } else {
            word += c;
        }
    }
    // An unterminated quote, as in claude "--x, gives an empty list rather than a partial one.
    if (quoted) return {};
    if (inWord) words.push_back(word);
    // A word that was only a field code vanishes.
    std::erase_if(words, [](const std::string& w) { return w.empty(); });
    return words;
}

}  // namespace mossgate
