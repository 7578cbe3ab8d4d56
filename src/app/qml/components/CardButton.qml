import QtQuick
import QtQuick.Controls
import Mossgate

// A card or row that acts as one button (language rows, mode cards): its whole area clicks,
// it takes keyboard focus, and Space, Return and the screen reader's press action click it.
// `text` is its accessible name; the caller gives the look in contentItem.
AbstractButton {
    // Not "control": CardBackground's property of that name would shadow the id in its bindings.
    id: cardButton
    property color fill: Theme.faded(Theme.secondary, 0.08)
    property color borderColour: "transparent"
    property real borderWidth: 0
    property real radius: 12

    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    Accessible.role: Accessible.Button
    Accessible.name: text
    Keys.onReturnPressed: cardButton.clicked()
    Keys.onEnterPressed: cardButton.clicked()
    Accessible.onPressAction: cardButton.clicked()

    background: CardBackground {
        control: cardButton
        radius: cardButton.radius
        fill: cardButton.fill
        borderWidth: cardButton.borderWidth
        borderColour: cardButton.borderColour
    }
}
