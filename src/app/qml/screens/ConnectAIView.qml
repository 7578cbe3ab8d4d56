import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mossgate

// Step 3 of 3: register with Claude Desktop in one click, or copy what other AI apps need.
FocusScope {
    id: screen
    objectName: "connectAIView"
    property bool showOther: false

    // Looked up again when the screen is shown and when the window is active again, so a client
    // installed meanwhile (in a browser, a software centre) is noticed on coming back.
    readonly property bool installed: AppState.isClaudeDesktopInstalled
    StackView.onActivated: AppState.refreshClaudeDesktopInstalled()
    Connections {
        target: screen.Window.window
        function onActiveChanged() {
            if (screen.Window.window.active)
                AppState.refreshClaudeDesktopInstalled()
        }
    }
    readonly property string cardState: !installed ? "notFound" : AppState.claudeDesktopConfigured ? "registered" : "connect"

    component Caption: Label {
        font.pixelSize: Theme.caption
        color: Theme.secondary
        wrapMode: Text.Wrap
        LineBalance.enabled: true
        Layout.fillWidth: true
    }
    component Heading: Label {
        font.pixelSize: Theme.headline
        font.weight: Theme.headlineWeight
        wrapMode: Text.Wrap
        LineBalance.enabled: true
        Layout.fillWidth: true
    }

    CenteredCard {
        anchors.fill: parent

        StepDots {
            current: 3
            total: 3
        }

        Hero {
            icon: "sparkles"
            title: qsTr("Connect your AI app")
            subtitle: qsTr("Register with Claude Desktop in one click — no config file editing.")
        }

        Rectangle {
            objectName: "claudeDesktopCard"
            property string state: screen.cardState
            Layout.fillWidth: true
            implicitHeight: cardColumn.implicitHeight + 36
            radius: 16
            color: Theme.faded(Theme.tint, 0.08)
            border.width: 1
            border.color: Theme.faded(Theme.tint, 0.25)

            ColumnLayout {
                id: cardColumn
                anchors.fill: parent
                anchors.margins: 18
                spacing: 16

                RowLayout {
                    spacing: 12
                    Layout.fillWidth: true
                    Icon {
                        name: "bubble.left.and.text.bubble.right.fill"
                        size: 26
                        color: Theme.tint
                    }
                    ColumnLayout {
                        spacing: 2
                        Layout.fillWidth: true
                        Label {
                            text: "Claude Desktop"
                            font.pixelSize: Theme.title3
                            font.weight: Theme.semibold
                        }
                        Caption {
                            text: qsTr("Easiest · Recommended")
                        }
                    }
                    RowLayout {
                        objectName: "connectedBadge"
                        visible: AppState.claudeDesktopConfigured
                        spacing: 5
                        Icon {
                            name: "checkmark.circle.fill"
                            size: 16
                            color: Theme.green
                        }
                        Label {
                            text: qsTr("Connected")
                            color: Theme.green
                            font.pixelSize: Theme.callout
                            font.weight: Theme.semibold
                        }
                    }
                }

                // Registered.
                ColumnLayout {
                    visible: screen.cardState === "registered"
                    spacing: 12
                    Layout.fillWidth: true
                    Label {
                        objectName: "registeredMessage"
                        text: qsTr("Connected. Restart Claude Desktop once to finish.") + "\n" + qsTr("This app is only for setup — you can close it and the connection keeps working.")
                        font.pixelSize: Theme.callout
                        color: Theme.secondary
                        wrapMode: Text.Wrap
                        LineBalance.enabled: true
                        Layout.fillWidth: true
                    }
                    Flow {
                        spacing: 12
                        Layout.fillWidth: true
                        PushButton {
                            objectName: "restartButton"
                            text: qsTr("Restart Claude Desktop")
                            kind: "prominent"
                            controlSize: "large"
                            enabled: !AppState.restartingClaudeDesktop
                            busy: AppState.restartingClaudeDesktop
                            onClicked: AppState.restartClaudeDesktop()
                        }
                        PushButton {
                            objectName: "registerAgainButton"
                            text: qsTr("Register again")
                            controlSize: "large"
                            onClicked: AppState.setupClaudeDesktop()
                        }
                    }
                }

                // Installed, not registered.
                PushButton {
                    objectName: "connectClaudeButton"
                    visible: screen.cardState === "connect"
                    text: qsTr("Connect Claude Desktop")
                    iconName: "wand.and.stars"
                    kind: "prominent"
                    controlSize: "extraLarge"
                    Layout.fillWidth: true
                    onClicked: AppState.setupClaudeDesktop()
                }

                // Not installed.
                ColumnLayout {
                    visible: screen.cardState === "notFound"
                    spacing: 12
                    Layout.fillWidth: true
                    Label {
                        objectName: "notFoundMessage"
                        text: qsTr("Claude Desktop wasn't found. Please install it first.")
                        font.pixelSize: Theme.callout
                        color: Theme.secondary
                        wrapMode: Text.Wrap
                        LineBalance.enabled: true
                        Layout.fillWidth: true
                    }
                    PushButton {
                        objectName: "downloadButton"
                        text: qsTr("Download Claude Desktop")
                        controlSize: "large"
                        onClicked: AppState.openClaudeDesktopDownload()
                    }
                }
            }
        }

        Rectangle {
            objectName: "otherApps"
            Layout.fillWidth: true
            implicitHeight: otherColumn.implicitHeight + 28
            radius: 12
            color: Theme.faded(Theme.secondary, 0.06)

            ColumnLayout {
                id: otherColumn
                anchors.fill: parent
                anchors.margins: 14
                spacing: 0

                CardButton {
                    id: disclosure
                    objectName: "otherAppsDisclosure"
                    text: qsTr("Connect other AI apps (advanced)")
                    checkable: true
                    checked: screen.showOther
                    onToggled: screen.showOther = checked
                    Accessible.role: Accessible.Button
                    Accessible.checkable: true
                    Accessible.checked: screen.showOther
                    fill: "transparent"
                    radius: 6
                    Layout.fillWidth: true
                    padding: 2
                    contentItem: RowLayout {
                        spacing: 8
                        Icon {
                            name: "chevron.right"
                            size: 12
                            color: Theme.secondary
                            rotation: screen.showOther ? 90 : 0
                            Behavior on rotation { NumberAnimation { duration: 150 } }
                        }
                        Icon {
                            name: "ellipsis.curlybraces"
                            size: 16
                            color: Theme.tint
                        }
                        Label {
                            text: disclosure.text
                            font.pixelSize: Theme.callout
                            font.weight: Theme.medium
                            wrapMode: Text.Wrap
                            LineBalance.enabled: true
                            Layout.fillWidth: true
                            Accessible.ignored: true
                        }
                    }
                }

                ColumnLayout {
                    visible: screen.showOther
                    spacing: 14
                    Layout.fillWidth: true
                    Layout.topMargin: 10

                    ColumnLayout {
                        spacing: 6
                        Layout.fillWidth: true
                        Heading { text: qsTr("Claude Code (terminal)") }
                        Caption { text: qsTr("Copy the command below and run it in your terminal.") }
                        Rectangle {
                            Layout.fillWidth: true
                            implicitHeight: commandRow.implicitHeight + 16
                            radius: 8
                            color: Theme.textBackground
                            Rectangle {
                                objectName: "commandFocusRing"
                                anchors.fill: parent
                                anchors.margins: -3
                                radius: parent.radius + 3
                                color: "transparent"
                                border.width: 2
                                border.color: Theme.focusRing
                                visible: commandText.activeFocus
                            }
                            RowLayout {
                                id: commandRow
                                anchors.fill: parent
                                anchors.margins: 8
                                spacing: 8
                                TextMetrics {
                                    id: commandMetrics
                                    font: commandText.font
                                    text: AppState.claudeCodeCommand
                                    elide: Qt.ElideMiddle
                                    elideWidth: commandText.width
                                }
                                // Selectable with the mouse or the keyboard (Tab reaches it);
                                // shortened in the middle until it takes the focus.
                                TextInput {
                                    id: commandText
                                    objectName: "commandText"
                                    text: activeFocus ? AppState.claudeCodeCommand : commandMetrics.elidedText
                                    readOnly: true
                                    selectByMouse: true
                                    activeFocusOnTab: true
                                    clip: true
                                    font.family: Theme.monospaceFamily
                                    font.pixelSize: Theme.caption
                                    color: Theme.label
                                    selectionColor: Theme.faded(Theme.tint, 0.35)
                                    selectedTextColor: Theme.label
                                    Layout.fillWidth: true
                                    Accessible.role: Accessible.StaticText
                                    Accessible.name: AppState.claudeCodeCommand
                                }
                                PushButton {
                                    objectName: "copyCommandButton"
                                    text: qsTr("Copy")
                                    onClicked: AppState.copyClaudeCodeCommand()
                                }
                            }
                        }
                    }

                    ColumnLayout {
                        spacing: 6
                        Layout.fillWidth: true
                        Heading { text: qsTr("Other MCP-compatible apps") }
                        Caption { text: qsTr("Copy the config JSON and paste it into your app's MCP settings.") }
                        PushButton {
                            objectName: "copyConfigButton"
                            text: qsTr("Copy config")
                            onClicked: AppState.copyMCPConfig()
                        }
                    }
                }
            }
        }

        PushButton {
            objectName: "finishButton"
            text: AppState.claudeDesktopConfigured ? qsTr("Done") : qsTr("Set up later")
            kind: AppState.claudeDesktopConfigured ? "prominent" : "bordered"
            controlSize: "extraLarge"
            Layout.fillWidth: true
            Layout.topMargin: 4
            onClicked: AppState.goTo(AppState.Home)
        }
    }
}
