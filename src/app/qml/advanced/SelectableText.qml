import QtQuick
import Mossgate

// Read-only text that the user can select and copy; a screen reader reads it like a label.
TextEdit {
    readOnly: true
    selectByMouse: true
    activeFocusOnPress: false
    wrapMode: TextEdit.Wrap
    textFormat: TextEdit.PlainText
    color: Theme.label
    selectionColor: Theme.accent
    selectedTextColor: "#ffffff"
    font.pixelSize: Theme.body

    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
