pragma Singleton
import QtQuick

// The app's few colours, text styles and spacings, used by every screen.
QtObject {
    // Semantic colours.
    readonly property color windowBackground: "#f6f5f4"
    readonly property color label: "#1f1f1f"
    readonly property color accent: "#2f6fde"
    readonly property color secondary: Qt.rgba(label.r, label.g, label.b, 0.62)
    readonly property color tertiary: Qt.rgba(label.r, label.g, label.b, 0.38)
    readonly property color separator: Qt.rgba(label.r, label.g, label.b, 0.14)
    readonly property color green: "#1f9d46"
    readonly property color orange: "#d9730d"
    readonly property color red: "#d93025"

    // Text styles (pixel sizes; device-independent).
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
}
