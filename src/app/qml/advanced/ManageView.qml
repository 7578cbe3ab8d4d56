import QtQuick
import QtQuick.Layouts
import Mossgate

// The Manage tab: language, going back to sign-in or the AI connection, the connection test, the
// texts for other AI apps, the settings file and the stored password.
ScrollingPage {
    id: page
    objectName: "manageView"
    inset: 24
    spacing: 18

    ManageSection {
        title: qsTr("Language")

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 8

            Icon {
                Layout.preferredWidth: 22
                name: "globe"
                size: 18
                color: Theme.tint
            }
            SegmentedPicker {
                objectName: "languagePicker"
                Layout.fillWidth: true
                accessibleName: qsTr("Language")
                choice: true
                // Each language in its own name, whatever the UI language.
                labels: AppState.languages.map(l => l.name)
                currentIndex: AppState.languages.findIndex(l => l.code === AppState.language)
                onActivated: index => AppState.setLanguage(AppState.languages[index].code)
            }
        }
    }

    ManageSection {
        title: qsTr("Setup")

        ManageActionRow {
            objectName: "signInAgainRow"
            title: qsTr("Sign in again")
            subtitle: qsTr("Re-enter your email and password.")
            iconName: "person.crop.circle"
            onClicked: AppState.signInAgain()
        }
        ManageActionRow {
            objectName: "redoAIConnectionRow"
            title: qsTr("Redo AI connection")
            subtitle: qsTr("Connect Claude Desktop again.")
            iconName: "sparkles"
            onClicked: AppState.redoAIConnection()
        }
        ManageActionRow {
            objectName: "testConnectionRow"
            title: qsTr("Test connection")
            subtitle: qsTr("Check that iCloud login works now.")
            iconName: "checkmark.circle"
            onClicked: AppState.testConnection()
        }
    }

    ManageSection {
        title: qsTr("Connect other AI apps")

        ManageActionRow {
            objectName: "copyClaudeCodeCommandRow"
            title: qsTr("Copy Claude Code command")
            subtitle: qsTr("Paste and run it in your terminal.")
            iconName: "terminal"
            onClicked: AppState.copyClaudeCodeCommand()
        }
        ManageActionRow {
            objectName: "copyConfigJSONRow"
            title: qsTr("Copy config JSON")
            subtitle: qsTr("Paste into other MCP apps' settings.")
            iconName: "doc.on.doc"
            onClicked: AppState.copyMCPConfig()
        }
    }

    ManageSection {
        title: qsTr("Data")

        ManageActionRow {
            objectName: "openSettingsFolderRow"
            title: qsTr("Open settings folder")
            subtitle: qsTr("Show the settings file in the file manager.")
            iconName: "folder"
            onClicked: AppState.openSettingsFolder()
        }
        ManageActionRow {
            objectName: "deletePasswordRow"
            title: qsTr("Delete app password")
            subtitle: qsTr("Remove the saved password from the keyring.")
            iconName: "key.slash"
            destructive: true
            onClicked: AppState.deletePassword()
        }
    }
}
