import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mossgate

// A titled group of rows on a rounded, lightly tinted background, rows without separators.
ColumnLayout {
    id: section

    property string title
    default property alias rows: rowColumn.data

    Layout.fillWidth: true
    spacing: 8

    Label {
        text: section.title
        font.pixelSize: Theme.headline
        font.weight: Font.DemiBold
        color: Theme.secondary
        Accessible.role: Accessible.Heading
    }

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: rowColumn.implicitHeight
        radius: 10
        color: Theme.faded(Theme.secondary, 0.06)

        ColumnLayout {
            id: rowColumn
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 6
            anchors.rightMargin: 6
            spacing: 0
        }
    }
}
