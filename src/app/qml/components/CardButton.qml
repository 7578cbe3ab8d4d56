import QtQuick
import QtQuick.Controls
import Mossgate

// A card or row that acts as one button (language rows, mode cards): its whole area clicks,
// it takes keyboard focus, and Space, Return and the screen reader's press action click it.
// `text` is its accessible name; the caller gives the look in contentItem.
AbstractButton {
    id: control
    property color fill: Theme.faded(Theme.secondary, 0.08)
    property color borderColour: "transparent"
    property real borderWidth: 0
    property real radius: 12

    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    Accessible.role: Accessible.Button
    Accessible.name: text
    Keys.onReturnPressed: control.clicked()
    Keys.onEnterPressed: control.clicked()
    Accessible.onPressAction: control.clicked()

    background: CardBackground {
        control: control
        radius: control.radius
        fill: control.fill
        borderWidth: control.borderWidth
        borderColour: control.borderColour
    }
}
