pragma Singleton
import QtQuick
import Mossgate

// The app's few colours, text styles and spacings, used by every screen. Sizes are
// device-independent pixels.
QtObject {
    // Semantic colours: the current palette, light or dark as the desktop asks (Appearance, whose
    // palettes are ThemePalette's). The application palette that Qt's own controls use is the same.
    readonly property color windowBackground: Appearance.windowBackground
    readonly property color label: Appearance.label
    readonly property color secondary: Appearance.secondary
    readonly property color tertiary: Appearance.tertiary
    // A field's hint (its placeholder): readable on the field, and apart from typed text.
    readonly property color placeholder: Appearance.placeholder
    // Lines between rows and around sheets.
    readonly property color separator: Appearance.separator
    // The accent as a fill, under textOnAccent: prominent buttons, selections, step numbers.
    readonly property color accent: Appearance.accent
    readonly property color textOnAccent: Appearance.textOnAccent
    // The accent as a foreground: symbols, accent-coloured text and lines, and light accent tints
    // (in the light palette the accent's own blue).
    readonly property color tint: Appearance.tint
    // The outline that marks the chosen one of several: the language row, the mode card.
    readonly property color selectedOutline: Appearance.selectedOutline
    readonly property color green: Appearance.green
    readonly property color orange: Appearance.orange
    readonly property color red: Appearance.red
    // Field and bar backgrounds, controls, the outline of fields, check boxes, steppers and the
    // selected segment, the keyboard focus ring.
    readonly property color textBackground: Appearance.textBackground
    readonly property color barBackground: Appearance.barBackground
    readonly property color controlBackground: Appearance.controlBackground
    readonly property color controlPressed: Appearance.controlPressed
    readonly property color controlBorder: Appearance.controlBorder
    readonly property color focusRing: Appearance.focusRing
    // Under a segmented control's segments, the open one in controlBackground on it.
    readonly property color segmentTrack: Appearance.segmentTrack
    // Over a card, row or segment under the pointer, and while it is pressed.
    readonly property color hoverOverlay: Appearance.hoverOverlay
    readonly property color pressedOverlay: Appearance.pressedOverlay
    // Behind a sheet; the notice's capsule and its shadow.
    readonly property color dimming: Appearance.dimming
    readonly property color toastBackground: Appearance.toastBackground
    readonly property color shadow: Appearance.shadow

    // A colour at a fraction of its opacity (the screens' "accent at 8 %" and the like).
    function faded(colour: color, opacity: real): color {
        return Qt.rgba(colour.r, colour.g, colour.b, colour.a * opacity)
    }

    // Text styles (pixel sizes).
    readonly property int largeTitle: 27
    readonly property int title: 22
    readonly property int title2: 19
    readonly property int title3: 17
    readonly property int headline: 14
    readonly property int body: 14
    readonly property int callout: 13
    readonly property int subheadline: 12
    readonly property int footnote: 11
    readonly property int caption: 11
    // Weights of the headline and of the semibold / medium variants.
    readonly property int headlineWeight: Font.DemiBold
    readonly property int semibold: Font.DemiBold
    readonly property int medium: Font.Medium
    readonly property string monospaceFamily: "DejaVu Sans Mono"

    // Symbols: the hero's 50, the others follow their text style.
    readonly property int heroSymbol: 50

    // Control heights by size.
    readonly property int controlRegular: 28
    readonly property int controlLarge: 34
    readonly property int controlExtraLarge: 44

    // The bundled icon for a symbol name, drawn in one colour (see IconTable.cpp for the names).
    function iconSource(name: string, colour: color): string {
        return "image://icon/" + name + "/" + String(colour).substring(1)
    }
}
