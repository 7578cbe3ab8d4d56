import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mossgate

// What Mossgate does, in three points, and the way in.
FocusScope {
    objectName: "welcomeView"

    component Bullet: RowLayout {
        id: bullet
        property string icon
        property string title
        property string text
        spacing: 14
        Layout.fillWidth: true
        Item {
            Layout.preferredWidth: 30
            Layout.preferredHeight: 24
            Layout.alignment: Qt.AlignTop
            Icon {
                anchors.centerIn: parent
                name: bullet.icon
                size: 22
                color: Theme.tint
            }
        }
        ColumnLayout {
            spacing: 3
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            Label {
                text: bullet.title
                font.pixelSize: Theme.headline
                font.weight: Theme.headlineWeight
                wrapMode: Text.Wrap
                LineBalance.enabled: true
                Layout.fillWidth: true
            }
            Label {
                text: bullet.text
                font.pixelSize: Theme.callout
                color: Theme.secondary
                wrapMode: Text.Wrap
                LineBalance.enabled: true
                Layout.fillWidth: true
            }
        }
    }

    CenteredCard {
        anchors.fill: parent

        Hero {
            icon: "envelope.badge.shield.half.filled"
            title: qsTr("Connect iCloud Mail to your AI")
            subtitle: qsTr("Let Claude and other AI assistants safely search, summarize, and sort your iCloud Mail inbox.")
        }

        ColumnLayout {
            spacing: 16
            Layout.fillWidth: true
            Layout.topMargin: 4
            Bullet {
                icon: "lock.fill"
                title: qsTr("Safety first")
                text: qsTr("Read-only to start. It won't move or delete anything until you allow it.")
            }
            Bullet {
                icon: "desktopcomputer"
                title: qsTr("Stays on this computer")
                text: qsTr("Your password is kept in the desktop keyring. Nothing is sent to any outside server.")
            }
            Bullet {
                icon: "hand.tap.fill"
                title: qsTr("Three easy steps")
                text: qsTr("Sign in → connect your AI → done. Just follow the on-screen guide.")
            }
        }

        PushButton {
            objectName: "getStartedButton"
            text: qsTr("Get started")
            kind: "prominent"
            controlSize: "extraLarge"
            Layout.fillWidth: true
            Layout.topMargin: 8
            onClicked: AppState.goTo(AppState.SignIn)
        }

        Label {
            text: qsTr("You'll need: your iCloud email and an Apple app-specific password (we'll show you how to make one).")
            font.pixelSize: Theme.footnote
            color: Theme.secondary
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            LineBalance.enabled: true
            Layout.fillWidth: true
        }
    }
}
