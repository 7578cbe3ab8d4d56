import QtQuick
import Mossgate

// The Advanced sheet. ContentView loads this file by address the first time the sheet is asked
// for, so start-up does not even compile the sheet's tabs.
Item {
    property alias sheet: advancedSheet

    Sheet {
        id: advancedSheet
        objectName: "advancedSheet"
        title: qsTr("Advanced")
        sheetWidth: 760
        sheetHeight: 580
        onClosed: AppState.showAdvanced = false
        // Made when the sheet opens (each presentation starts afresh).
        contentItem: Loader {
            active: advancedSheet.visible
            sourceComponent: Component {
                AdvancedView {}
            }
        }
    }
}
