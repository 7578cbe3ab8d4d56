import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mossgate

// One log entry: time and category at the top, the message in its level's colour, wrapped and
// selectable.
RowLayout {
    id: row

    required property string timeText
    required property string category
    required property string level
    required property string message

    spacing: 10

    Label {
        objectName: "logTime"
        Layout.alignment: Qt.AlignTop
        text: row.timeText
        font.family: Theme.monospaceFamily
        font.pixelSize: Theme.caption
        color: Theme.secondary
    }
    Label {
        objectName: "logCategory"
        Layout.alignment: Qt.AlignTop
        Layout.preferredWidth: 56
        Layout.maximumWidth: 56
        text: row.category
        font.family: Theme.monospaceFamily
        font.pixelSize: Theme.caption
        color: Theme.secondary
        elide: Text.ElideRight
    }
    SelectableText {
        objectName: "logMessage"
        Layout.alignment: Qt.AlignTop
        Layout.fillWidth: true
        text: row.message
        font.family: Theme.monospaceFamily
        font.pixelSize: Theme.caption
        wrapMode: TextEdit.WrapAtWordBoundaryOrAnywhere
        color: row.level === "error" ? Theme.red : row.level === "notice" ? Theme.accent : row.level === "debug" ? Theme.secondary : Theme.label
        Accessible.description: row.timeText + " " + row.category
    }
}
