import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mossgate

// One labelled line of a status group: the label, and the value in its colour, selectable.
RowLayout {
    id: row

    property string label
    property string value
    property color color: Theme.label

    Layout.fillWidth: true
    Layout.topMargin: 8
    Layout.bottomMargin: 8
    Layout.leftMargin: 6
    Layout.rightMargin: 6

    Label {
        text: row.label
        font.pixelSize: Theme.body
        color: Theme.secondary
        Layout.alignment: Qt.AlignVCenter
    }
    Item {
        Layout.fillWidth: true
    }
    SelectableText {
        objectName: "statusValue"
        Layout.alignment: Qt.AlignVCenter | Qt.AlignRight
        Layout.maximumWidth: row.width * 0.6
        text: row.value
        color: row.color
        horizontalAlignment: TextEdit.AlignRight
        Accessible.description: row.label
    }
}
