import QtQuick
import Mossgate

// The Advanced sheet's tabs (placeholder until they are built).
Item {
    objectName: "advancedView"
    implicitWidth: 760
    implicitHeight: 580
}
