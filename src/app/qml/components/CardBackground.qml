import QtQuick
import QtQuick.Templates as T
import Mossgate

// The look of a card that acts as one button (CardButton, the mode cards): its fill, the Theme's
// shade over it under the pointer and while pressed, an optional border, and the keyboard focus
// ring around it.
Rectangle {
    id: card
    required property T.AbstractButton control
    property color fill: Theme.faded(Theme.secondary, 0.08)
    property color borderColour: "transparent"
    property real borderWidth: 0

    radius: 12
    color: fill
    border.width: borderWidth
    border.color: borderColour

    Rectangle {
        anchors.fill: parent
        color: card.control.down ? Theme.pressedOverlay : card.control.hovered ? Theme.hoverOverlay : "transparent"
        radius: parent.radius
    }
    Rectangle {
        anchors.fill: parent
        anchors.margins: -3
        radius: parent.radius + 3
        color: "transparent"
        border.width: 2
        border.color: Theme.focusRing
        visible: card.control.visualFocus
    }
}
