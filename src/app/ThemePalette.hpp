#pragma once

// ThemePalette: every colour the setup app draws with, in a light and a dark form, and the QPalette
// that Qt's own controls, menus, fields and dialogs take from it, so nothing on screen takes a
// colour from the desktop. Each text colour keeps WCAG 2.1 AA contrast (4.5:1) on every background
// the screens draw it on, in both forms, and each outline that tells a state or a control's edge
// 3:1 against both its sides.

#include <QColor>
#include <QPalette>

namespace mossgate {

struct ThemePalette {
    QColor windowBackground;   // the window and its sheets
    QColor label;              // text
    QColor secondary;          // secondary text and symbols
    QColor tertiary;           // tertiary symbols (chevrons) and disabled text
    QColor placeholder;        // a field's hint: readable on the field, and apart from typed text
    QColor separator;          // lines between rows and around sheets; decoration only
    QColor textBackground;     // fields, menus, the command line
    QColor barBackground;      // the home screen's top bar
    QColor controlBackground;  // bordered buttons, the selected segment
    QColor controlPressed;     // the same while pressed
    QColor controlBorder;      // the outline of fields, check boxes, steppers and the selected segment
    QColor segmentTrack;       // under a segmented control's segments, a shade of what it lies on
    QColor hoverOverlay;       // over a card, row or segment under the pointer
    QColor pressedOverlay;     // over a card, row or segment while it is pressed
    QColor accent;             // the accent as a fill: prominent buttons, selections, step numbers
    QColor textOnAccent;       // text and symbols on the accent
    QColor tint;               // the accent as a foreground: symbols, accent text, lines, light tints
    QColor selectedOutline;    // the outline that marks the chosen language row and mode card
    QColor green;
    QColor orange;
    QColor red;
    QColor focusRing;
    QColor dimming;          // over the window behind a sheet
    QColor toastBackground;  // the notice's capsule, opaque: it hides what it covers
    QColor shadow;           // the notice's shadow

    static ThemePalette light();
    static ThemePalette dark();

    // The application palette for Qt's controls: every role of every colour group, the shades
    // (Light, Midlight, Mid, Dark, Shadow) in the order Qt documents them around Button.
    QPalette toQPalette() const;
};

}  // namespace mossgate
