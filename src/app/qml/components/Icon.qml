import QtQuick
import QtQuick.Layouts
import Mossgate

// A symbol of the app's icon table in one colour; decorative, so screen readers skip it.
Image {
    id: icon
    property string name
    property color color: Theme.label
    property real size: 16

    width: size
    height: size
    Layout.preferredWidth: size
    Layout.preferredHeight: size
    sourceSize.width: Math.ceil(size)
    sourceSize.height: Math.ceil(size)
    source: name === "" ? "" : Theme.iconSource(name, color)
    fillMode: Image.PreserveAspectFit
    // Drawn off the main thread, so symbols never hold up a frame.
    asynchronous: true
    Accessible.ignored: true
}
