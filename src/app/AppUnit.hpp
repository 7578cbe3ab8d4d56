#pragma once

// The systemd user unit a desktop starts an application in, named as systemd's convention for
// desktop environments names it: app-[<launcher>-]<id>[@<random>].service, or
// app-[<launcher>-]<id>-<random>.scope, with <id> the desktop-file id without ".desktop",
// escaped as unit names escape it ("-" as "\x2d").

#include <optional>
#include <string>
#include <string_view>

namespace mossgate {

struct AppUnit {
    std::string desktopEntryId;  // unescaped, with ".desktop"
    bool scope = false;          // a scope (the desktop started the process), else a service (systemd did)

    // None for a name that does not follow the convention.
    static std::optional<AppUnit> parse(std::string_view unitName);
};

}  // namespace mossgate
