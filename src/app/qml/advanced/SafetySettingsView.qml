import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mossgate

// The Safety tab: one control per safety setting, each written straight into the configuration
// (the root view saves it).
ScrollingPage {
    id: page
    objectName: "safetyView"
    inset: 20
    spacing: 18

    readonly property var safety: AppState.config.safety

    Label {
        Layout.fillWidth: true
        text: qsTr("Changes apply immediately (from the AI's next action).")
        font.pixelSize: Theme.callout
        color: Theme.secondary
        wrapMode: Text.Wrap
        LineBalance.enabled: true
    }

    GroupBox {
        Layout.fillWidth: true
        title: qsTr("Mode")

        ColumnLayout {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.margins: 8
            spacing: 14

            SafetyToggle {
                objectName: "readOnlyToggle"
                title: qsTr("Read-only mode")
                explanation: qsTr("Never moves, marks, or trashes mail. Safest. Recommended.")
                checked: page.safety.readOnly
                onToggled: page.safety.readOnly = !page.safety.readOnly
            }
        }
    }

    GroupBox {
        Layout.fillWidth: true
        title: qsTr("Allowed actions")

        ColumnLayout {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.margins: 8
            spacing: 14

            SafetyToggle {
                objectName: "allowMoveToggle"
                title: qsTr("Allow moving to folders")
                explanation: qsTr("Lets the AI move mail to another folder (still gated by read-only).")
                checked: page.safety.allowMove
                onToggled: page.safety.allowMove = !page.safety.allowMove
            }
            SafetyToggle {
                objectName: "allowMarkReadToggle"
                title: qsTr("Allow marking as read")
                explanation: qsTr("Lets the AI mark mail as read (still gated by read-only).")
                checked: page.safety.allowMarkRead
                onToggled: page.safety.allowMarkRead = !page.safety.allowMarkRead
            }
            SafetyToggle {
                objectName: "allowTrashToggle"
                title: qsTr("Allow moving to Trash")
                explanation: qsTr("Lets the AI move mail to Trash. Off by default. Never permanently deletes.")
                checked: page.safety.allowTrash
                onToggled: page.safety.allowTrash = !page.safety.allowTrash
            }
            SafetyToggle {
                objectName: "allowCopyMoveFallbackToggle"
                title: qsTr("Move even on servers without MOVE")
                explanation: qsTr("If the server lacks the MOVE command, move via COPY + mark-deleted. Never EXPUNGEs. Usually leave off (iCloud supports MOVE).")
                checked: page.safety.allowCopyMoveFallback
                onToggled: page.safety.allowCopyMoveFallback = !page.safety.allowCopyMoveFallback
            }
        }
    }

    GroupBox {
        Layout.fillWidth: true
        title: qsTr("Content limits")

        ColumnLayout {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.margins: 8
            spacing: 14

            SafetyToggle {
                objectName: "blockAuthCodeBodiesToggle"
                title: qsTr("Hide auth codes / one-time passwords")
                explanation: qsTr("Never give the AI the body of 2FA / verification-code / password-reset mail.")
                checked: page.safety.blockAuthCodeBodies
                onToggled: page.safety.blockAuthCodeBodies = !page.safety.blockAuthCodeBodies
            }
            SafetyStepperRow {
                objectName: "maxBodyCharsStepper"
                title: qsTr("Max body characters")
                storedValue: page.safety.maxBodyChars
                from: 200
                to: 10000
                step: 200
                onStepped: value => page.safety.maxBodyChars = value
            }
            SafetyStepperRow {
                objectName: "maxMessagesPerCallStepper"
                title: qsTr("Max messages per call")
                storedValue: page.safety.maxMessagesPerCall
                from: 1
                to: 100
                onStepped: value => page.safety.maxMessagesPerCall = value
            }
            SafetyStepperRow {
                objectName: "maxFetchStepper"
                title: qsTr("Max fetch count")
                storedValue: page.safety.maxFetch
                from: 1
                to: 200
                onStepped: value => page.safety.maxFetch = value
            }
        }
    }

    Label {
        Layout.fillWidth: true
        text: qsTr("Tip: keeping Read-only on is safest for everyday use. To try moving mail, turn it off.")
        font.pixelSize: Theme.callout
        color: Theme.secondary
        wrapMode: Text.Wrap
        LineBalance.enabled: true
    }
}
