import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Fusion.impl
import QtQuick.Layouts
import Mossgate

// A check box whose label is the setting's title over its explanation (wrapped, never cut).
CheckBox {
    id: toggle

    property string title
    property string explanation

    Layout.fillWidth: true
    text: title
    focusPolicy: Qt.StrongFocus
    // The box sits by the title, not in the middle of a long explanation.
    indicator: CheckIndicator {
        id: box
        x: toggle.leftPadding
        y: toggle.topPadding + Math.max(0, (titleMetrics.height - height) / 2)
        control: toggle
        // Fusion's own outline all but vanishes on a dark window, and Qt 6.8's Fusion lightens the
        // box: the box is the field colour in every version, and its outline stands out from both.
        color: toggle.down ? box.pressedColor : Theme.textBackground
        border.color: Theme.controlBorder

        // The keyboard focus: the ring that cards, rows and fields have.
        Rectangle {
            anchors.fill: parent
            anchors.margins: -3
            radius: box.radius + 3
            color: "transparent"
            border.width: 2
            border.color: Theme.focusRing
            visible: toggle.visualFocus
        }
    }

    Accessible.name: title
    Accessible.description: explanation
    Accessible.onPressAction: toggle.toggled()
    Keys.onReturnPressed: toggle.toggled()
    Keys.onEnterPressed: toggle.toggled()

    FontMetrics {
        id: titleMetrics
        font.pixelSize: Theme.body
    }

    contentItem: ColumnLayout {
        spacing: 2

        Label {
            Layout.fillWidth: true
            Layout.leftMargin: toggle.indicator.width + toggle.spacing
            text: toggle.title
            font.pixelSize: Theme.body
            color: Theme.label
            wrapMode: Text.Wrap
            LineBalance.enabled: true
        }
        Label {
            Layout.fillWidth: true
            Layout.leftMargin: toggle.indicator.width + toggle.spacing
            text: toggle.explanation
            font.pixelSize: Theme.caption
            color: Theme.secondary
            wrapMode: Text.Wrap
            LineBalance.enabled: true
        }
    }
}
