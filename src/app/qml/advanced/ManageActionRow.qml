import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mossgate

// One maintenance action: icon, title over subtitle, a chevron; the whole row is the button.
AbstractButton {
    id: row

    property string title
    property string subtitle
    property string iconName
    property bool destructive: false

    Layout.fillWidth: true
    topPadding: 10
    bottomPadding: 10
    leftPadding: 8
    rightPadding: 8
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true

    text: title
    Accessible.role: Accessible.Button
    Accessible.name: title
    Accessible.description: subtitle
    Accessible.onPressAction: row.clicked()
    Keys.onReturnPressed: row.clicked()
    Keys.onEnterPressed: row.clicked()

    contentItem: RowLayout {
        spacing: 12

        Icon {
            Layout.preferredWidth: 22
            Layout.alignment: Qt.AlignVCenter
            name: row.iconName
            size: 18
            color: row.destructive ? Theme.red : Theme.tint
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 1

            Label {
                Layout.fillWidth: true
                text: row.title
                font.pixelSize: Theme.body
                color: row.destructive ? Theme.red : Theme.label
                wrapMode: Text.Wrap
                LineBalance.enabled: true
            }
            Label {
                Layout.fillWidth: true
                text: row.subtitle
                font.pixelSize: Theme.caption
                color: Theme.secondary
                wrapMode: Text.Wrap
                LineBalance.enabled: true
            }
        }
        Icon {
            Layout.alignment: Qt.AlignVCenter
            name: "chevron.right"
            size: Theme.caption
            color: Theme.tertiary
        }
    }

    background: Rectangle {
        radius: 6
        color: row.down ? Theme.pressedOverlay : row.hovered ? Theme.hoverOverlay : "transparent"
        border.width: row.visualFocus ? 2 : 0
        border.color: Theme.focusRing
    }
}
