import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mossgate

// The resting screen: mail connection, Claude Desktop and mode at a glance, what to ask the AI
// (or the way to connect it), and the Advanced sheet.
FocusScope {
    id: screen
    objectName: "homeView"

    readonly property bool registered: AppState.claudeDesktopConfigured
    readonly property var iCloud: !AppState.config.hasLastConnectionTestSuccess
        ? { text: qsTr("Not checked"), colour: Theme.secondary }
        : AppState.config.lastConnectionTestSuccess
          ? { text: qsTr("Signed in"), colour: Theme.green }
          : { text: qsTr("Needs checking"), colour: Theme.red }

    // One line of the status card: symbol, title, and the value in its colour.
    component StatusRow: Item {
        id: row
        property string icon
        property string title
        property string value
        property color tone
        Layout.fillWidth: true
        implicitHeight: Math.max(rowTitle.implicitHeight, 20) + 24
        Item {
            id: rowIcon
            x: 10
            width: 22
            height: parent.height
            Icon {
                anchors.centerIn: parent
                name: row.icon
                size: 18
                color: Theme.tint
            }
        }
        Label {
            id: rowTitle
            anchors.left: rowIcon.right
            anchors.leftMargin: 12
            anchors.right: rowValue.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            text: row.title
            wrapMode: Text.Wrap
            LineBalance.enabled: true
        }
        Label {
            id: rowValue
            objectName: "value"
            anchors.right: parent.right
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            text: row.value
            color: row.tone
            font.weight: Theme.medium
        }
    }
    component Divider: Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: Theme.separator
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            objectName: "topBar"
            Layout.fillWidth: true
            implicitHeight: topRow.implicitHeight + 24
            color: Theme.barBackground
            RowLayout {
                id: topRow
                anchors.fill: parent
                anchors.leftMargin: 20
                anchors.rightMargin: 20
                anchors.topMargin: 12
                anchors.bottomMargin: 12
                Icon {
                    name: "envelope.badge.shield.half.filled"
                    size: 18
                    color: Theme.tint
                }
                Label {
                    text: MossgateApp.productName
                    font.pixelSize: Theme.headline
                    font.weight: Theme.headlineWeight
                }
                Item { Layout.fillWidth: true }
                AdvancedButton {}
            }
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: Theme.separator
            }
        }

        CenteredCard {
            Layout.fillWidth: true
            Layout.fillHeight: true

            Hero {
                icon: screen.registered ? "checkmark.seal.fill" : "envelope.open.fill"
                title: screen.registered ? qsTr("All set!") : qsTr("Almost there")
                subtitle: screen.registered ? qsTr("Just talk to your AI and it'll help with your inbox.")
                                            : qsTr("You haven't connected an AI app yet. Use the button below.")
            }

            Rectangle {
                objectName: "statusCard"
                Layout.fillWidth: true
                implicitHeight: statusColumn.implicitHeight
                radius: 12
                color: Theme.faded(Theme.secondary, 0.06)
                ColumnLayout {
                    id: statusColumn
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.leftMargin: 6
                    anchors.rightMargin: 6
                    spacing: 0
                    StatusRow {
                        objectName: "iCloudRow"
                        icon: "envelope.fill"
                        title: qsTr("iCloud connection")
                        value: screen.iCloud.text
                        tone: screen.iCloud.colour
                    }
                    Divider {}
                    StatusRow {
                        objectName: "claudeRow"
                        icon: "bubble.left.fill"
                        title: "Claude Desktop"
                        value: screen.registered ? qsTr("Connected") : qsTr("Not connected")
                        tone: screen.registered ? Theme.green : Theme.orange
                    }
                    Divider {}
                    StatusRow {
                        objectName: "modeRow"
                        icon: "lock.shield.fill"
                        title: qsTr("Current mode")
                        value: AppState.config.safety.readOnly ? qsTr("Read-only") : qsTr("Changes allowed")
                        tone: AppState.config.safety.readOnly ? Theme.green : Theme.orange
                    }
                }
            }

            ColumnLayout {
                objectName: "tryAsking"
                visible: screen.registered
                spacing: 10
                Layout.fillWidth: true
                Label {
                    text: qsTr("Try asking your AI")
                    font.pixelSize: Theme.headline
                    font.weight: Theme.headlineWeight
                    wrapMode: Text.Wrap
                    LineBalance.enabled: true
                    Layout.fillWidth: true
                }
                Label {
                    text: qsTr("After restarting Claude Desktop, try saying:")
                    font.pixelSize: Theme.callout
                    color: Theme.secondary
                    wrapMode: Text.Wrap
                    LineBalance.enabled: true
                    Layout.fillWidth: true
                }
                Repeater {
                    model: [qsTr("Summarize my 3 newest unread emails"), qsTr("Sort today's mail by type"),
                        qsTr("Find receipt-like emails and list them")]
                    delegate: Rectangle {
                        id: bubble
                        required property string modelData
                        Layout.fillWidth: true
                        implicitHeight: Math.max(sample.implicitHeight, 18) + 20
                        radius: 10
                        color: Theme.faded(Theme.tint, 0.07)
                        Icon {
                            id: quote
                            x: 10
                            y: 11
                            name: "quote.bubble"
                            size: 16
                            color: Theme.tint
                        }
                        Label {
                            id: sample
                            objectName: "sampleText"
                            anchors.left: quote.right
                            anchors.leftMargin: 8
                            anchors.right: parent.right
                            anchors.rightMargin: 10
                            y: 10
                            text: bubble.modelData
                            wrapMode: Text.Wrap
                            LineBalance.enabled: true
                        }
                    }
                }
                PushButton {
                    objectName: "homeRestartButton"
                    text: qsTr("Restart Claude Desktop")
                    controlSize: "large"
                    enabled: !AppState.restartingClaudeDesktop
                    busy: AppState.restartingClaudeDesktop
                    Layout.topMargin: 2
                    onClicked: AppState.restartClaudeDesktop()
                }
            }

            PushButton {
                objectName: "connectPrompt"
                visible: !screen.registered
                text: qsTr("Connect your AI app")
                iconName: "sparkles"
                kind: "prominent"
                controlSize: "extraLarge"
                Layout.fillWidth: true
                onClicked: AppState.goTo(AppState.Connect)
            }

            PushButton {
                objectName: "openAdvancedButton"
                text: qsTr("Open Advanced")
                kind: "borderless"
                controlSize: "large"
                Layout.alignment: Qt.AlignHCenter
                onClicked: AppState.showAdvanced = true
            }

            Label {
                // The helper is the program beside the app (or the installed one), not inside it. Its
                // path breaks at its slashes only when it is longer than a line (word joiners).
                text: qsTr("This app is just for setup. You can close it — Claude's connection keeps working. But don't delete or move the connection helper: Claude starts it from %1.").arg(AppState.cliHelperPath().replace(/\//g, "/\u2060"))
                font.pixelSize: Theme.footnote
                color: Theme.secondary
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                LineBalance.enabled: true
                Layout.fillWidth: true
                Layout.topMargin: 2
            }
        }
    }
}
