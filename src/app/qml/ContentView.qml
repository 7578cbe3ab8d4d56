import QtQuick
import QtQuick.Controls
import Mossgate

// The root view: the screen for the current onboarding step, the Advanced sheet and the toast.
Item {
    id: root
    objectName: "contentView"

    Label {
        anchors.centerIn: parent
        text: "Step " + AppState.flowStep
    }
}
