import QtQuick
import QtQuick.Layouts
import Mossgate

// A thin horizontal line across the width it is given.
Rectangle {
    Layout.fillWidth: true
    implicitHeight: 1
    color: Theme.separator
}
