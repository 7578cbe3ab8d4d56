pragma Singleton
import QtQuick

// The app's few colours, text styles and spacings, used by every screen. Sizes are
// device-independent pixels.
QtObject {
    // Semantic colours.
    readonly property color windowBackground: "#f6f5f4"
    readonly property color label: "#1f1f1f"
    readonly property color accent: "#2f6fde"
    // The tint of symbols; the same blue as the accent.
    readonly property color tint: accent
    readonly property color textOnAccent: "#ffffff"
    readonly property color secondary: Qt.rgba(label.r, label.g, label.b, 0.62)
    readonly property color tertiary: Qt.rgba(label.r, label.g, label.b, 0.38)
    readonly property color separator: Qt.rgba(label.r, label.g, label.b, 0.14)
    readonly property color green: "#1f9d46"
    readonly property color orange: "#d9730d"
    readonly property color red: "#d93025"
    // Field and bar backgrounds, the keyboard focus ring.
    readonly property color textBackground: "#ffffff"
    readonly property color barBackground: "#ecebea"
    readonly property color controlBackground: "#ffffff"
    readonly property color controlPressed: "#e4e3e2"
    readonly property color focusRing: Qt.rgba(accent.r, accent.g, accent.b, 0.7)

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
