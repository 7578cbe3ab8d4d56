import QtQuick
import QtQuick.Controls
import Mossgate

// A modal sheet over the window: centred, at most `sheetWidth` × `sheetHeight` and never larger
// than the window, the window dimmed behind it; Escape closes it. `title` names it for screen
// readers. Its one child is the content.
Dialog {
    id: sheet
    property real sheetWidth: 580
    property real sheetHeight: 640

    header: null
    modal: true
    focus: true
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(sheetWidth, parent ? parent.width - 24 : sheetWidth)
    height: Math.min(sheetHeight, parent ? parent.height - 24 : sheetHeight)
    padding: 0
    closePolicy: Popup.CloseOnEscape

    background: Rectangle {
        color: Theme.windowBackground
        radius: 10
        border.width: 1
        border.color: Theme.separator
    }
    Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.28)
    }
    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 180; easing.type: Easing.InOutQuad }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 150; easing.type: Easing.InOutQuad }
    }
}
