import QtQuick
import QtQuick.Controls
import Mossgate

// A modal sheet over the window: centred in the window's content area (below the menu bar), at
// most `sheetWidth` × `sheetHeight` and never larger than that area, the window dimmed behind it;
// Escape closes it. `title` names it for screen readers. Its one child is the content.
Dialog {
    id: sheet
    property real sheetWidth: 580
    property real sheetHeight: 640

    // The content area, in the overlay's (the window's) coordinates.
    readonly property Item area: ApplicationWindow.contentItem
    readonly property real areaTop: area ? area.y : 0
    readonly property real areaHeight: area ? area.height : parent ? parent.height : sheetHeight

    header: null
    modal: true
    focus: true
    parent: Overlay.overlay
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: Math.round(areaTop + (areaHeight - height) / 2)
    width: Math.min(sheetWidth, parent ? parent.width - 24 : sheetWidth)
    height: Math.min(sheetHeight, areaHeight - 24)
    padding: 0
    closePolicy: Popup.CloseOnEscape

    background: Rectangle {
        color: Theme.windowBackground
        radius: 10
        border.width: 1
        border.color: Theme.separator
    }
    Overlay.modal: Rectangle {
        color: Theme.dimming
    }
    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 180; easing.type: Easing.InOutQuad }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 150; easing.type: Easing.InOutQuad }
    }
}
