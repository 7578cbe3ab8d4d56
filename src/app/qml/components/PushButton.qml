import QtQuick
import QtQuick.Controls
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
    readonly property color foreground: prominent ? Theme.textOnAccent
        : !enabled ? Theme.tertiary
        : plainText ? Theme.tint : Theme.label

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

    contentItem: Item {
        // From the label's full width, so the button asks for room for all of its text.
        implicitWidth: caption.implicitWidth + (symbol.visible ? symbol.width + row.spacing : 0)
                       + (spinner.visible ? spinner.width + row.spacing : 0)
        implicitHeight: row.implicitHeight
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 7
            BusyIndicator {
                id: spinner
                visible: control.busy
                running: control.busy
                width: 18
                height: 18
                palette.dark: control.foreground
                anchors.verticalCenter: parent.verticalCenter
            }
            Icon {
                id: symbol
                visible: control.iconName !== ""
                name: control.iconName
                color: control.foreground
                size: control.controlSize === "extraLarge" ? 18 : 16
                anchors.verticalCenter: parent.verticalCenter
            }
            Label {
                id: caption
                text: control.text
                font: control.font
                color: control.foreground
                elide: Text.ElideRight
                width: Math.min(implicitWidth, control.availableWidth - (symbol.visible ? symbol.width + row.spacing : 0)
                                - (spinner.visible ? spinner.width + row.spacing : 0))
                anchors.verticalCenter: parent.verticalCenter
                Accessible.ignored: true
            }
        }
    }

    background: Rectangle {
        implicitWidth: control.kind === "link" ? 0 : 72
        radius: control.controlSize === "extraLarge" ? 10 : 7
        color: control.prominent
            ? (control.down ? Qt.darker(Theme.accent, 1.15) : control.hovered ? Qt.lighter(Theme.accent, 1.08) : Theme.accent)
            : control.kind === "bordered"
              ? (control.down ? Theme.controlPressed : Theme.controlBackground)
              : (control.down ? Theme.faded(Theme.tint, 0.14) : control.hovered && control.kind !== "link" ? Theme.faded(Theme.tint, 0.07) : "transparent")
        opacity: control.prominent && !control.enabled ? 0.55 : 1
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
