import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mossgate

// A numeric limit: the title, then a stepper with its range and step. The stepper shows the stored
// number even when it lies outside the range (a hand-edited file); its buttons step from the
// nearest value in range, so nothing outside the range is ever written.
RowLayout {
    id: row

    property string title
    property int storedValue
    property int from
    property int to
    property int step: 1

    // A click on the stepper, with the new value (always within the range).
    signal stepped(int value)

    Layout.fillWidth: true

    Label {
        Layout.fillWidth: true
        text: row.title
        font.pixelSize: Theme.body
        color: Theme.label
        wrapMode: Text.Wrap
        LineBalance.enabled: true
    }

    SpinBox {
        id: stepper
        objectName: "stepper"
        Layout.preferredWidth: 210
        from: row.from
        to: row.to
        stepSize: row.step
        value: row.storedValue
        editable: false
        focusPolicy: Qt.StrongFocus
        // Plain digits: no group separators in any locale.
        textFromValue: (value, locale) => String(value)
        valueFromText: (text, locale) => parseInt(text, 10)

        Accessible.name: row.title
        // What a screen reader's value interface reports as the range.
        readonly property int minimumValue: from
        readonly property int maximumValue: to

        // The spin box holds the stored number brought into range; any other value it takes comes
        // from the user (buttons, arrow keys, a screen reader's increase or decrease).
        onValueChanged: {
            if (value !== Math.min(Math.max(row.storedValue, row.from), row.to))
                row.stepped(value)
        }

        // Fusion draws the box's outline a shade darker than the window, under 3:1 in either
        // palette, and its focus in the selection colour: the outline a field has instead, and
        // the keyboard focus as the ring that cards, rows and fields have.
        Binding {
            target: stepper.background
            property: "border.color"
            value: Theme.controlBorder
        }
        Rectangle {
            parent: stepper.background
            anchors.fill: parent
            anchors.margins: -3
            radius: 5
            color: "transparent"
            border.width: 2
            border.color: Theme.focusRing
            visible: stepper.visualFocus
        }

        contentItem: Label {
            objectName: "stepperValue"
            text: String(row.storedValue)
            font.pixelSize: Theme.body
            font.family: Theme.monospaceFamily
            color: Theme.label
            horizontalAlignment: Text.AlignRight
            verticalAlignment: Text.AlignVCenter
            rightPadding: 6
            // The spin box itself tells a screen reader its value.
            Accessible.ignored: true
        }
    }
}
