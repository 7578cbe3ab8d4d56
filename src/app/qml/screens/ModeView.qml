import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mossgate

// Step 2 of 3: read-only or allowing changes. The choice starts at read-only each time and is
// saved only by Continue.
FocusScope {
    id: screen
    objectName: "modeView"
    property bool allowChanges: false

    // A radio button to Qt itself, so a screen reader hears it as one, checked while selected: Qt
    // replaces the role and states that QML gives a plain button with the button's own.
    component ModeCard: RadioButton {
        id: card
        property bool selected
        property string iconName
        property string title
        property string badge: ""
        property string desc

        text: title
        checked: selected
        indicator: null
        focusPolicy: Qt.StrongFocus
        hoverEnabled: true
        Keys.onReturnPressed: card.clicked()
        Keys.onEnterPressed: card.clicked()
        Accessible.onPressAction: card.clicked()
        Accessible.description: desc
        Layout.fillWidth: true
        padding: 16
        background: CardBackground {
            control: card
            radius: 14
            fill: card.selected ? Theme.faded(Theme.tint, 0.10) : Theme.faded(Theme.secondary, 0.06)
            borderWidth: card.selected ? 2 : 0
            borderColour: Theme.selectedOutline
        }

        contentItem: RowLayout {
            spacing: 14
            Item {
                Layout.preferredWidth: 34
                Layout.preferredHeight: 26
                Layout.alignment: Qt.AlignTop
                Icon {
                    anchors.centerIn: parent
                    name: card.iconName
                    size: 24
                    color: card.selected ? Theme.tint : Theme.secondary
                }
            }
            ColumnLayout {
                spacing: 4
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                RowLayout {
                    spacing: 8
                    Layout.fillWidth: true
                    Label {
                        text: card.title
                        font.pixelSize: Theme.headline
                        font.weight: Theme.headlineWeight
                    }
                    Label {
                        id: badgeLabel
                        visible: card.badge !== ""
                        text: card.badge
                        font.pixelSize: Theme.caption
                        font.weight: Theme.semibold
                        color: Theme.green
                        leftPadding: 8
                        rightPadding: 8
                        topPadding: 2
                        bottomPadding: 2
                        // On a ground of its own, so the card's hover and press leave its text readable.
                        background: Rectangle {
                            radius: height / 2
                            color: Theme.windowBackground
                            Rectangle {
                                anchors.fill: parent
                                radius: parent.radius
                                color: Theme.faded(Theme.green, 0.18)
                            }
                        }
                    }
                    Item { Layout.fillWidth: true }
                }
                Label {
                    text: card.desc
                    font.pixelSize: Theme.callout
                    color: Theme.secondary
                    wrapMode: Text.Wrap
                    LineBalance.enabled: true
                    Layout.fillWidth: true
                }
            }
            Icon {
                name: card.selected ? "checkmark.circle.fill" : "circle"
                size: 20
                color: card.selected ? Theme.tint : Theme.faded(Theme.secondary, 0.4)
                Layout.alignment: Qt.AlignTop
            }
        }
    }

    CenteredCard {
        anchors.fill: parent

        StepDots {
            current: 2
            total: 3
        }

        Hero {
            icon: "lock.shield"
            title: qsTr("Choose how the AI may act")
            subtitle: qsTr("Pick how much the AI can do. You can change this anytime in Advanced.")
        }

        ModeCard {
            objectName: "readOnlyCard"
            selected: !screen.allowChanges
            iconName: "book"
            title: qsTr("Read-only")
            badge: qsTr("Recommended · Safe")
            desc: qsTr("The AI only searches, summarizes, and sorts. It never moves, marks, or deletes mail.")
            onClicked: screen.allowChanges = false
        }

        ModeCard {
            objectName: "allowChangesCard"
            selected: screen.allowChanges
            iconName: "tray.full"
            title: qsTr("Allow changes")
            desc: qsTr("The AI can also move, mark as read, and move to Trash. It never permanently deletes.")
            onClicked: screen.allowChanges = true
        }

        PushButton {
            objectName: "continueButton"
            text: qsTr("Continue")
            kind: "prominent"
            controlSize: "extraLarge"
            Layout.fillWidth: true
            Layout.topMargin: 4
            onClicked: {
                AppState.setMode(screen.allowChanges)
                AppState.goTo(AppState.Connect)
            }
        }

        PushButton {
            objectName: "backButton"
            text: qsTr("Back")
            kind: "borderless"
            controlSize: "large"
            Layout.alignment: Qt.AlignHCenter
            onClicked: AppState.goTo(AppState.SignIn)
        }
    }
}
