import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mossgate

// The Advanced sheet: header with Close, the tab picker and the selected tab. Each presentation
// opens on Status.
FocusScope {
    id: sheet
    objectName: "advancedView"

    // Status, Safety, Logs, Manage.
    property int tab: 0

    implicitWidth: 760
    implicitHeight: 580

    function close() {
        AppState.showAdvanced = false
    }

    // Also when the sheet's view outlives a presentation.
    Connections {
        target: AppState
        function onShowAdvancedChanged() {
            if (AppState.showAdvanced)
                sheet.tab = 0
        }
    }

    Shortcut {
        sequence: "Escape"
        enabled: sheet.visible
        onActivated: sheet.close()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.topMargin: 14
            Layout.bottomMargin: 14

            Label {
                objectName: "advancedTitle"
                text: qsTr("Advanced")
                font.pixelSize: Theme.title2
                font.bold: true
                color: Theme.label
                Accessible.role: Accessible.Heading
            }
            Item {
                Layout.fillWidth: true
            }
            PushButton {
                objectName: "closeButton"
                text: qsTr("Close")
                focus: true
                onClicked: sheet.close()
            }
        }

        SegmentedPicker {
            objectName: "tabPicker"
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.bottomMargin: 12
            labels: [qsTr("Status"), qsTr("Safety"), qsTr("Logs"), qsTr("Manage")]
            currentIndex: sheet.tab
            onActivated: index => sheet.tab = index
        }

        Divider {}

        // Only the selected tab exists, and only while the sheet is shown, so a tab is built
        // afresh each time it is chosen.
        Loader {
            objectName: "tabContent"
            Layout.fillWidth: true
            Layout.fillHeight: true
            active: sheet.visible
            sourceComponent: [statusTab, safetyTab, logsTab, manageTab][sheet.tab]
        }
    }

    Component {
        id: statusTab
        StatusView {}
    }
    Component {
        id: safetyTab
        SafetySettingsView {}
    }
    Component {
        id: logsTab
        LogsView {}
    }
    Component {
        id: manageTab
        ManageView {}
    }
}
