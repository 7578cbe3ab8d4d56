import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mossgate

// The app's button: a style (prominent, bordered, borderless, link), a control size (regular,
// large, extraLarge), an optional symbol and a spinner. Space, Return and the screen reader's
// press action all click it.
Button {
    id: control
    property string kind: "bordered"
    property string controlSize: "regular"
    property string iconName: ""
    property bool busy: false

    readonly property bool prominent: kind === "prominent"
    readonly property bool plainText: kind === "borderless" || kind === "link"
    readonly property color foreground: !enabled ? Theme.tertiary
        : prominent ? Theme.textOnAccent
        : plainText ? Theme.accent : Theme.label

    implicitHeight: kind === "link" ? implicitContentHeight + 4
        : controlSize === "extraLarge" ? Theme.controlExtraLarge
        : controlSize === "large" ? Theme.controlLarge : Theme.controlRegular
    leftPadding: kind === "link" ? 2 : controlSize === "regular" ? 10 : 16
    rightPadding: leftPadding
    topPadding: kind === "link" ? 2 : 4
    bottomPadding: topPadding
    font.pixelSize: controlSize === "extraLarge" ? Theme.body + 1 : Theme.body
    font.weight: prominent ? Theme.semibold : Font.Normal
    font.underline: kind === "link" && hovered
    focusPolicy: Qt.StrongFocus

    Keys.onReturnPressed: control.clicked()
    Keys.onEnterPressed: control.clicked()
    Accessible.onPressAction: control.clicked()

    contentItem: RowLayout {
        spacing: 7
        Item { Layout.fillWidth: true }
        BusyIndicator {
            visible: control.busy
            running: control.busy
            Layout.preferredWidth: 18
            Layout.preferredHeight: 18
        }
        Icon {
            visible: control.iconName !== ""
            name: control.iconName
            color: control.foreground
            size: control.controlSize === "extraLarge" ? 18 : 16
        }
        Label {
            text: control.text
            font: control.font
            color: control.foreground
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignHCenter
            Layout.maximumWidth: control.availableWidth - (control.iconName !== "" ? 25 : 0) - (control.busy ? 25 : 0)
            Accessible.ignored: true
        }
        Item { Layout.fillWidth: true }
    }

    background: Rectangle {
        implicitWidth: control.kind === "link" ? 0 : 72
        radius: control.controlSize === "extraLarge" ? 10 : 7
        color: control.prominent
            ? (control.down ? Qt.darker(Theme.accent, 1.15) : control.hovered ? Qt.lighter(Theme.accent, 1.08) : Theme.accent)
            : control.kind === "bordered"
              ? (control.down ? Theme.controlPressed : Theme.controlBackground)
              : (control.down ? Theme.faded(Theme.accent, 0.14) : control.hovered && control.kind !== "link" ? Theme.faded(Theme.accent, 0.07) : "transparent")
        opacity: control.prominent && !control.enabled ? 0.45 : 1
        border.width: control.kind === "bordered" ? 1 : 0
        border.color: Theme.separator

        Rectangle {
            anchors.fill: parent
            anchors.margins: -3
            radius: parent.radius + 3
            color: "transparent"
            border.width: 2
            border.color: Theme.focusRing
            visible: control.visualFocus
        }
    }
}
