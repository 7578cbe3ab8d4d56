import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mossgate

// One labelled line of a status group: the label, and the value in its colour, selectable and
// aligned to the trailing edge when it wraps. Placed by plain bindings: a wrapping text in a layout
// that is built before it has a width keeps the width it wrapped at.
Item {
    id: row

    property string label
    property string value
    property color color: Theme.label

    readonly property real inner: Math.max(0, width - 12)

    Layout.fillWidth: true
    implicitHeight: Math.max(labelText.implicitHeight, valueText.implicitHeight) + 16

    TextMetrics {
        id: natural
        font: valueText.font
        text: row.value
    }

    Label {
        id: labelText
        x: 6
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(0, row.inner - valueText.width - 8)
        text: row.label
        font.pixelSize: Theme.body
        color: Theme.secondary
        wrapMode: Text.Wrap
        LineBalance.enabled: true
    }
    SelectableText {
        id: valueText
        objectName: "statusValue"
        anchors.right: parent.right
        anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        width: Math.min(Math.ceil(natural.advanceWidth) + 2, row.inner * 0.6)
        text: row.value
        color: row.color
        horizontalAlignment: TextEdit.AlignRight
        Accessible.description: row.label
    }
}
