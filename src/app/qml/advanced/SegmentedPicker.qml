import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mossgate

// A segmented control: one segment per label, the one at currentIndex selected. Picking a segment
// only emits activated(index); the owner decides what the selection is.
Rectangle {
    id: picker

    property var labels: []
    property int currentIndex: 0
    // How a screen reader presents the segments (page tabs for the sheet, radio buttons for a
    // choice of value).
    property int segmentRole: Accessible.PageTab
    property string accessibleName

    signal activated(int index)

    implicitHeight: 28
    implicitWidth: segments.implicitWidth + 4
    radius: 7
    color: Theme.separator

    Accessible.role: segmentRole === Accessible.PageTab ? Accessible.PageTabList : Accessible.Grouping
    Accessible.name: accessibleName

    RowLayout {
        id: segments
        anchors.fill: parent
        anchors.margins: 2
        spacing: 0

        Repeater {
            model: picker.labels

            delegate: AbstractButton {
                id: segment

                required property int index
                required property string modelData
                readonly property bool selected: index === picker.currentIndex

                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: 1
                implicitWidth: implicitContentWidth + 24
                text: modelData
                focusPolicy: Qt.StrongFocus

                Accessible.role: picker.segmentRole
                Accessible.name: text
                Accessible.checkable: true
                Accessible.checked: selected
                Accessible.onPressAction: picker.activated(index)

                onClicked: picker.activated(index)
                Keys.onReturnPressed: picker.activated(index)
                Keys.onEnterPressed: picker.activated(index)
                Keys.onLeftPressed: picker.activated(Math.max(0, picker.currentIndex - 1))
                Keys.onRightPressed: picker.activated(Math.min(picker.labels.length - 1, picker.currentIndex + 1))

                contentItem: Label {
                    text: segment.text
                    font.pixelSize: Theme.body
                    font.weight: segment.selected ? Font.DemiBold : Font.Normal
                    color: Theme.label
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                }

                background: Rectangle {
                    radius: 5
                    color: segment.selected ? "#ffffff" : (segment.pressed ? Theme.separator : "transparent")
                    border.width: segment.visualFocus ? 2 : (segment.selected ? 1 : 0)
                    border.color: segment.visualFocus ? Theme.accent : Theme.separator
                }
            }
        }
    }
}
