import QtQuick
import Mossgate

// Opens the Advanced sheet.
PushButton {
    objectName: "advancedButton"
    kind: "borderless"
    controlSize: "large"
    iconName: "gearshape"
    text: qsTr("Advanced")
    onClicked: AppState.showAdvanced = true
}
