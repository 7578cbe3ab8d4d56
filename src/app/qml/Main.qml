import QtQuick
import QtQuick.Controls
import Mossgate

ApplicationWindow {
    id: window
    objectName: "mainWindow"
    title: "Mossgate"
    width: 880
    height: 640
    minimumWidth: 760
    minimumHeight: 560
    visible: true
    color: Theme.windowBackground

    ContentView {
        anchors.fill: parent
    }
}
