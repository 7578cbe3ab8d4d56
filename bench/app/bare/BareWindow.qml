import QtQuick
import QtQuick.Controls

// The least a Qt Quick Controls window does: the benchmark's baseline.
ApplicationWindow {
    title: "Bare"
    width: 880
    height: 640
    visible: true
    Label {
        anchors.centerIn: parent
        text: "Mossgate"
    }
}
