import QtQuick
import QtQuick.Templates as T
import Mossgate

// The look of a card that acts as one button (CardButton, the mode cards): its fill, a shade darker
// while pressed and a touch lighter under the pointer, an optional border, and the keyboard focus
// ring around it.
Rectangle {
    id: card
    required property T.AbstractButton control
    property color fill: Theme.faded(Theme.secondary, 0.08)
    property color borderColour: "transparent"
    property real borderWidth: 0

    radius: 12
    color: control.down ? Qt.darker(fill, 1.06) : fill
    border.width: borderWidth
    border.color: borderColour

    Rectangle {
        anchors.fill: parent
        color: card.control.hovered && !card.control.down ? Theme.faded(Theme.label, 0.03) : "transparent"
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
