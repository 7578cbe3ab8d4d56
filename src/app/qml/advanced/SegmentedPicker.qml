import QtQuick
import QtQuick.Controls
import Mossgate

// A segmented control: one segment per label, the one at currentIndex selected. Picking a segment
// only emits activated(index); the owner decides what the selection is. A screen reader meets the
// segments as page tabs, or as radio buttons when `choice` is set (a choice of value).
Rectangle {
    id: picker

    property var labels: []
    property int currentIndex: 0
    property bool choice: false
    property string accessibleName

    signal activated(int index)

    implicitHeight: 28
    implicitWidth: 320
    radius: 7
    color: Theme.segmentTrack

    Accessible.role: choice ? Accessible.Grouping : Accessible.PageTabList
    Accessible.name: accessibleName

    function step(by: int) {
        const next = Math.max(0, Math.min(labels.length - 1, currentIndex + by))
        if (next !== currentIndex)
            activated(next)
    }

    component SegmentLabel: Label {
        property bool selected
        font.pixelSize: Theme.body
        font.weight: selected ? Font.DemiBold : Font.Normal
        color: Theme.label
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    component SegmentBackground: Rectangle {
        property bool selected
        property bool pressed
        property bool focused
        radius: 5
        color: selected ? Theme.controlBackground : (pressed ? Theme.pressedOverlay : "transparent")
        border.width: focused ? 2 : (selected ? 1 : 0)
        border.color: focused ? Theme.focusRing : Theme.controlBorder
    }

    // A positioner, not a layout: the segments are made again when their texts change language,
    // and Qt 6.4's layouts can trip over repeated items destroyed under them.
    Row {
        id: segments
        anchors.fill: parent
        anchors.margins: 2
        spacing: 0

        Repeater {
            model: picker.choice ? [] : picker.labels

            delegate: TabButton {
                id: tab

                required property int index
                required property string modelData

                objectName: "segment" + index
                width: segments.width / Math.max(1, picker.labels.length)
                height: segments.height
                text: modelData
                checkable: false
                checked: index === picker.currentIndex
                focusPolicy: Qt.StrongFocus
                padding: 0

                Accessible.name: text
                // A screen reader tells the open tab by "selected"; Qt 6.4 reports only "checked".
                Accessible.selectable: true
                Accessible.selected: checked
                Accessible.onPressAction: picker.activated(index)
                onClicked: picker.activated(index)
                Keys.onReturnPressed: picker.activated(index)
                Keys.onEnterPressed: picker.activated(index)
                Keys.onLeftPressed: picker.step(-1)
                Keys.onRightPressed: picker.step(1)

                contentItem: SegmentLabel {
                    text: tab.text
                    selected: tab.checked
                }
                background: SegmentBackground {
                    selected: tab.checked
                    pressed: tab.pressed
                    focused: tab.visualFocus
                }
            }
        }

        Repeater {
            model: picker.choice ? picker.labels : []

            delegate: RadioButton {
                id: option

                required property int index
                required property string modelData

                objectName: "segment" + index
                width: segments.width / Math.max(1, picker.labels.length)
                height: segments.height
                text: modelData
                checkable: false
                checked: index === picker.currentIndex
                focusPolicy: Qt.StrongFocus
                padding: 0
                indicator: null

                Accessible.name: text
                Accessible.onPressAction: picker.activated(index)
                onClicked: picker.activated(index)
                Keys.onReturnPressed: picker.activated(index)
                Keys.onEnterPressed: picker.activated(index)
                Keys.onLeftPressed: picker.step(-1)
                Keys.onRightPressed: picker.step(1)

                contentItem: SegmentLabel {
                    text: option.text
                    selected: option.checked
                }
                background: SegmentBackground {
                    selected: option.checked
                    pressed: option.pressed
                    focused: option.visualFocus
                }
            }
        }
    }
}
