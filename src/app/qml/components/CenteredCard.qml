import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mossgate

// A vertical scroll view holding one centred column, at most `maxWidth` wide, 22 apart, with
// margins of 40 at the sides and 36 above and below; its scroll bar shows only when the content
// is taller than the view. Where the full margins alone would make it scroll (the menu bar takes
// its height from the window), the margins above and below give way, down to the 22 between items.
// `held`, an item of the column (a screen's main button), stays in sight: while its place is below
// the view it is drawn at the bottom edge, over the content scrolling beneath it. Keyboard focus
// moving to an item out of sight scrolls it into view.
Flickable {
    id: card
    property real maxWidth: 540
    default property alias content: column.data
    property Item held: null

    // How far above its place the held item is drawn (0 while its place is in view).
    readonly property real heldLift: held ? Math.max(0, column.y + held.y + held.height + 16 - contentY - height) : 0
    // The band at the bottom edge that a lifted item covers.
    readonly property real heldBand: heldLift > 0 ? held.height + 30 : 0

    // The margin above and below the column.
    readonly property real verticalMargin: {
        const spare = Math.floor((height - column.implicitHeight) / 2)
        return spare < 36 && spare >= 22 ? spare : 36
    }

    clip: true
    contentWidth: width
    contentHeight: column.implicitHeight + 2 * verticalMargin
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: AppScrollBar {
        policy: card.contentHeight > card.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
    }

    ColumnLayout {
        id: column
        y: card.verticalMargin
        x: Math.round((card.width - width) / 2)
        width: Math.max(0, Math.min(card.maxWidth, card.width - 80))
        spacing: 22
    }

    onHeldChanged: if (held) {
        held.z = 1
        held.transform = [heldShift]
    }
    property Translate heldShift: Translate {
        y: -Math.round(card.heldLift)
    }
    // Behind the lifted item, across the view and down to its edge: hides the content beneath.
    property Item heldGround: Rectangle {
        parent: card.held
        visible: card.heldLift > 0
        z: -1
        x: -column.x - (card.held ? card.held.x : 0)
        y: -14
        width: card.width
        height: (card.held ? card.held.height : 0) + 30
        color: Theme.windowBackground
        Rectangle {
            width: parent.width
            height: 1
            color: Theme.separator
        }
        // Clicks here are not for the content underneath.
        MouseArea {
            anchors.fill: parent
        }
    }

    function reveal(item) {
        if (!item || contentHeight <= height)
            return
        for (let p = item; p; p = p.parent) {
            if (p === column) {
                const top = item.mapToItem(card.contentItem, 0, 0).y - 12
                const bottom = top + item.height + 24
                // What a lifted item covers is out of sight.
                const seen = item === card.held ? height : height - card.heldBand
                if (top < contentY)
                    contentY = Math.max(0, top)
                else if (bottom > contentY + seen)
                    contentY = Math.min(contentHeight - height, bottom - seen)
                return
            }
        }
    }

    Connections {
        target: card.Window.window
        function onActiveFocusItemChanged() {
            card.reveal(card.Window.activeFocusItem)
        }
    }
}
