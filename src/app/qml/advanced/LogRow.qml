import QtQuick
import QtQuick.Controls
import Mossgate

// One log entry: time and category at the top, the message in its level's colour, wrapped and
// selectable. Placed by plain bindings (no layout pass), so a row has its wrapped height as soon as
// it is built and the list can scroll to it at once. The list's current row holds its keyboard
// focus; the list, not each message, is the Tab stop.
FocusScope {
    id: row

    required property int index
    required property string timeText
    required property string category
    required property string level
    required property string message

    implicitHeight: Math.max(time.implicitHeight, messageText.implicitHeight)

    Label {
        id: time
        objectName: "logTime"
        text: row.timeText
        font.family: Theme.monospaceFamily
        font.pixelSize: Theme.caption
        color: Theme.secondary
    }
    Label {
        id: categoryText
        objectName: "logCategory"
        x: time.implicitWidth + 10
        width: 56
        text: row.category
        font.family: Theme.monospaceFamily
        font.pixelSize: Theme.caption
        color: Theme.secondary
        elide: Text.ElideRight
    }
    SelectableText {
        id: messageText
        objectName: "logMessage"
        x: categoryText.x + categoryText.width + 10
        width: Math.max(0, row.width - x)
        text: row.message
        font.family: Theme.monospaceFamily
        font.pixelSize: Theme.caption
        wrapMode: TextEdit.WrapAtWordBoundaryOrAnywhere
        color: row.level === "error" ? Theme.red : row.level === "notice" ? Theme.tint : row.level === "debug" ? Theme.secondary : Theme.label
        focus: true
        activeFocusOnTab: false
        Accessible.focusable: true
        Accessible.description: row.timeText + " " + row.category
        // A click into a message makes its row the current one, where the arrows go on from.
        onActiveFocusChanged: {
            if (activeFocus && row.ListView.view)
                row.ListView.view.currentIndex = row.index
        }
    }
}
