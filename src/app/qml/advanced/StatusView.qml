import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mossgate

// The Status tab: where the setup stands, read-only, and the newest log lines.
ScrollingPage {
    id: page
    objectName: "statusView"
    inset: 20
    spacing: 18

    readonly property var config: AppState.config

    function iCloudText(): string {
        switch (AppState.connectionState) {
        case AppState.Success:
            return qsTr("Connected", "iCloud connection succeeded")
        case AppState.Failure:
            return qsTr("Failed")
        case AppState.Testing:
            return qsTr("Checking…")
        }
        if (!page.config.hasLastConnectionTestSuccess)
            return qsTr("Not checked")
        return page.config.lastConnectionTestSuccess ? qsTr("Last OK") : qsTr("Last failed")
    }

    function iCloudColor(): color {
        switch (AppState.connectionState) {
        case AppState.Success:
            return Theme.green
        case AppState.Failure:
            return Theme.red
        case AppState.Testing:
            return Theme.orange
        }
        if (page.config.hasLastConnectionTestSuccess && page.config.lastConnectionTestSuccess)
            return Theme.green
        return Theme.secondary
    }

    GroupBox {
        objectName: "connectionGroup"
        Layout.fillWidth: true
        title: qsTr("Connection")

        ColumnLayout {
            anchors.left: parent.left
            anchors.right: parent.right
            spacing: 0

            StatusRow {
                objectName: "statusConnectionRow"
                label: qsTr("iCloud connection")
                value: page.iCloudText()
                color: page.iCloudColor()
            }
            Divider {}
            StatusRow {
                objectName: "statusLastCheckedRow"
                label: qsTr("Last checked")
                // Formatted in the system's locale, not the app's language.
                value: page.config.lastConnectionTestDateText !== "" ? page.config.lastConnectionTestDateText : qsTr("Never")
                color: Theme.secondary
            }
            Divider {}
            StatusRow {
                objectName: "statusAccountRow"
                label: qsTr("Account")
                value: page.config.email !== "" ? page.config.email : qsTr("Not set")
                color: page.config.email !== "" ? Theme.label : Theme.secondary
            }
            Divider {}
            StatusRow {
                objectName: "statusPasswordRow"
                label: qsTr("App password")
                value: AppState.hasSavedPassword ? qsTr("Saved (keyring)") : qsTr("Not saved")
                color: AppState.hasSavedPassword ? Theme.green : Theme.orange
            }
        }
    }

    GroupBox {
        objectName: "aiConnectionGroup"
        Layout.fillWidth: true
        title: qsTr("AI connection")

        ColumnLayout {
            anchors.left: parent.left
            anchors.right: parent.right
            spacing: 0

            StatusRow {
                objectName: "statusAvailableRow"
                label: qsTr("Available to Claude")
                value: AppState.isFullySetUp ? qsTr("Yes (set up)") : qsTr("Setup needed")
                color: AppState.isFullySetUp ? Theme.green : Theme.orange
            }
            Divider {}
            StatusRow {
                objectName: "statusModeRow"
                label: qsTr("Current mode")
                value: page.config.safety.readOnly ? qsTr("Read-only") : qsTr("Changes allowed")
                color: page.config.safety.readOnly ? Theme.green : Theme.orange
            }
            Divider {}
            StatusRow {
                objectName: "statusClaudeDesktopRow"
                label: qsTr("Claude Desktop")
                value: AppState.claudeDesktopConfigured ? qsTr("Connected", "Claude Desktop lists the server") : qsTr("Not connected")
                color: AppState.claudeDesktopConfigured ? Theme.green : Theme.secondary
            }
        }
    }

    GroupBox {
        objectName: "recentActivityGroup"
        Layout.fillWidth: true
        title: qsTr("Recent activity")

        // A positioner, not a layout: Qt 6.4's layouts can trip over repeated items that are
        // destroyed while lines come and go.
        Column {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.margins: 6
            spacing: 4

            // The model holds the eight newest lines, newest first.
            Repeater {
                objectName: "recentLines"
                model: AppState.recentLogs

                delegate: Item {
                    id: line

                    required property string category
                    required property string message

                    width: parent ? parent.width : 0
                    implicitHeight: Math.max(categoryText.implicitHeight, messageText.implicitHeight)

                    Label {
                        id: categoryText
                        anchors.verticalCenter: parent.verticalCenter
                        width: 56
                        text: line.category
                        font.family: Theme.monospaceFamily
                        font.pixelSize: Theme.caption
                        color: Theme.secondary
                        elide: Text.ElideRight
                    }
                    Label {
                        id: messageText
                        objectName: "recentMessage"
                        anchors.verticalCenter: parent.verticalCenter
                        x: categoryText.width + 8
                        width: Math.max(0, line.width - x)
                        text: line.message
                        font.pixelSize: Theme.caption
                        color: Theme.label
                        maximumLineCount: 1
                        elide: Text.ElideRight
                    }
                }
            }
            Label {
                objectName: "noActivity"
                visible: AppState.recentLogs.count === 0
                padding: 6
                text: qsTr("No activity yet.")
                font.pixelSize: Theme.body
                color: Theme.secondary
            }
        }
    }
}
