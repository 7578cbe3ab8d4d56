import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mossgate

// The first screen: the UI language, in both languages at once.
FocusScope {
    objectName: "languageView"

    CenteredCard {
        anchors.fill: parent
        maxWidth: 460

        Icon {
            name: "globe"
            size: Theme.heroSymbol
            color: Theme.tint
            Layout.alignment: Qt.AlignHCenter
        }

        ColumnLayout {
            spacing: 6
            Layout.fillWidth: true
            Layout.bottomMargin: 4
            // The same in both languages.
            Label {
                text: "Language / 言語"
                font.pixelSize: 26
                font.bold: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                LineBalance.enabled: true
                Layout.fillWidth: true
            }
            Label {
                text: "Choose your language. / 表示言語を選んでください。"
                font.pixelSize: Theme.title3
                color: Theme.secondary
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                LineBalance.enabled: true
                Layout.fillWidth: true
            }
        }

        Repeater {
            model: AppState.languages
            delegate: CardButton {
                id: row
                required property var modelData
                objectName: "languageRow_" + modelData.code
                text: modelData.name
                Layout.fillWidth: true
                topPadding: 14
                bottomPadding: 14
                leftPadding: 18
                rightPadding: 18
                radius: 12
                fill: Theme.faded(Theme.secondary, 0.08)
                borderWidth: AppState.language === modelData.code ? 1 : 0
                borderColour: Theme.selectedOutline
                onClicked: AppState.chooseLanguage(modelData.code)

                contentItem: RowLayout {
                    Label {
                        text: row.modelData.name
                        font.pixelSize: Theme.headline
                        font.weight: Theme.headlineWeight
                        Accessible.ignored: true
                    }
                    Item { Layout.fillWidth: true }
                    Icon {
                        name: "chevron.right"
                        color: Theme.tertiary
                        size: 14
                    }
                }
            }
        }
    }
}
