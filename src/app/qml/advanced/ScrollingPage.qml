import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mossgate

// A vertically scrolling page around one left-aligned column. Moving the keyboard focus onto a
// control further down scrolls it into view.
Flickable {
    id: page

    default property alias content: column.data
    property int inset: 20
    property alias spacing: column.spacing

    clip: true
    contentWidth: width
    contentHeight: column.implicitHeight + 2 * inset
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: AppScrollBar {
        policy: ScrollBar.AsNeeded
    }

    ColumnLayout {
        id: column
        x: page.inset
        y: page.inset
        width: page.width - 2 * page.inset
        spacing: 18
    }

    function reveal(item: Item) {
        let inside = false
        for (let p = item; p; p = p.parent) {
            if (p === column) {
                inside = true
                break
            }
        }
        if (!inside)
            return
        const r = item.mapToItem(page.contentItem, 0, 0, item.width, item.height)
        if (r.y < page.contentY)
            page.contentY = Math.max(0, r.y - 8)
        else if (r.y + r.height > page.contentY + page.height)
            page.contentY = Math.min(page.contentHeight - page.height, r.y + r.height + 8 - page.height)
    }

    Connections {
        target: page.Window.window
        function onActiveFocusItemChanged() {
            const item = page.Window.activeFocusItem
            if (item)
                page.reveal(item)
        }
    }
}
