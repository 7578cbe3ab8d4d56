import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mossgate

// A screen's heading: its symbol, title and optional subtitle, centred.
ColumnLayout {
    id: hero
    property string icon
    property string title
    property string subtitle: ""

    spacing: 12
    Layout.fillWidth: true

    Icon {
        name: hero.icon
        size: Theme.heroSymbol
        color: Theme.tint
        Layout.alignment: Qt.AlignHCenter
        Layout.bottomMargin: 2
    }
    Label {
        objectName: "heroTitle"
        text: hero.title
        font.pixelSize: Theme.largeTitle
        font.bold: true
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        LineBalance.enabled: true
        Layout.fillWidth: true
    }
    Label {
        objectName: "heroSubtitle"
        visible: hero.subtitle !== ""
        text: hero.subtitle
        font.pixelSize: Theme.title3
        color: Theme.secondary
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        LineBalance.enabled: true
        Layout.fillWidth: true
    }
}
