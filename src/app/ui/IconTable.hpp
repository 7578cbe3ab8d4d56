#pragma once

// The one table from the symbol names the screens use (Icon { name: "key.fill" }, a button's
// iconName) to the icons bundled with the app: Adwaita's symbolic SVGs (GNOME Project,
// CC-BY-SA-3.0 or LGPL-3, see src/app/icons/LICENSE), stored under :/icons/. A name missing here
// is reported as a QML warning, which fails the UI tests.

#include <QString>
#include <QStringView>
#include <span>

namespace mossgate {

struct IconTable {
    struct Entry {
        QStringView symbol;
        QStringView file;  // file name in src/app/icons without ".svg"
    };

    static std::span<const Entry> entries();
    // ":/icons/<file>.svg", or empty for a name that is not in the table.
    static QString resourcePath(QStringView symbol);
};

}  // namespace mossgate
