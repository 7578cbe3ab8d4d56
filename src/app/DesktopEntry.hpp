#pragma once

// The few keys of a freedesktop.org desktop entry (.desktop file) that finding and starting a
// program needs.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mossgate {

struct DesktopEntry {
    std::string name;     // the untranslated Name
    std::string exec;     // the Exec value, unescaped once (string-type escapes)
    std::string tryExec;  // empty when missing
    std::string startupWMClass;
    bool hidden = false;    // Hidden=true: the entry counts as deleted
    bool terminal = false;  // Terminal=true: the program runs in a terminal

    // The [Desktop Entry] group of a file; none when it has no such group or no Exec key.
    static std::optional<DesktopEntry> parse(std::string_view text);

    // Exec split into the program and its arguments, quoting undone and field codes (%f, %U, ...)
    // dropped; empty when the value is malformed (an unterminated quote).
    std::vector<std::string> commandLine() const;
};

}  // namespace mossgate
