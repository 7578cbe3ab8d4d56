import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mossgate

// A vertical scroll view holding one centred column, at most `maxWidth` wide, 22 apart, with
// margins of 40 at the sides and 36 above and below; its scroll bar shows only when the content
// is taller than the view. Keyboard focus moving to an item out of sight scrolls it into view.
Flickable {
    id: card
    property real maxWidth: 540
    default property alias content: column.data

    clip: true
    contentWidth: width
    contentHeight: column.implicitHeight + 72
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {
        policy: card.contentHeight > card.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
    }

    ColumnLayout {
        id: column
        y: 36
        x: Math.round((card.width - width) / 2)
        width: Math.max(0, Math.min(card.maxWidth, card.width - 80))
        spacing: 22
    }

    function reveal(item) {
        if (!item || contentHeight <= height)
            return
        for (let p = item; p; p = p.parent) {
            if (p === column) {
                const top = item.mapToItem(card.contentItem, 0, 0).y - 12
                const bottom = top + item.height + 24
                if (top < contentY)
                    contentY = Math.max(0, top)
                else if (bottom > contentY + height)
                    contentY = Math.min(contentHeight - height, bottom - height)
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
