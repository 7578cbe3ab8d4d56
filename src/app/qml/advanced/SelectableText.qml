import QtQuick
import Mossgate

// Read-only text that the user can select and copy, with the mouse or the keyboard alone: Tab
// reaches it (or its list, for log lines), Ctrl+A or Shift and the arrows select, Ctrl+C copies.
// A screen reader reads it like a label.
TextEdit {
    id: selectable
    readOnly: true
    selectByMouse: true
    selectByKeyboard: true
    activeFocusOnTab: true
    wrapMode: TextEdit.Wrap
    textFormat: TextEdit.PlainText
    color: Theme.label
    selectionColor: Theme.accent
    selectedTextColor: Theme.textOnAccent
    font.pixelSize: Theme.body

    Accessible.role: Accessible.StaticText
    Accessible.name: text

    Rectangle {
        objectName: "focusRing"
        anchors.fill: parent
        anchors.margins: -3
        radius: 4
        color: "transparent"
        border.width: 2
        border.color: Theme.focusRing
        visible: selectable.activeFocus
    }
}
