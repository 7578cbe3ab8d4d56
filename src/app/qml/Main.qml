import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mossgate

ApplicationWindow {
    id: window
    objectName: "mainWindow"
    title: MossgateApp.productName
    width: 880
    height: 640
    minimumWidth: 760
    minimumHeight: 560
    visible: true
    color: Theme.windowBackground

    // Qt closes this window for every quit (this close, the Quit item, the desktop's request): while
    // the state still has keyring work the window stays, and the state quits again once it is done.
    onClosing: (close) => { close.accepted = AppState.requestQuit() }

    // The menu texts are English in both languages; each title and item has a mnemonic (Alt and the
    // underlined letter). The bar is made off the first frame's path (asynchronously), in a slot of
    // its height, so the first screen shows sooner and nothing moves.
    menuBar: Loader {
        id: menuBarHolder
        asynchronous: true
        height: item ? item.implicitHeight : 32
        sourceComponent: menus
    }

    // As wide as its widest item: a menu is 200 wide by default, which cuts the Help item.
    component AppMenu: Menu {
        id: menu
        width: {
            let widest = 0
            for (let i = 0; i < menu.count; ++i) {
                const entry = menu.itemAt(i)
                if (entry)
                    widest = Math.max(widest, entry.implicitWidth)
            }
            return widest + menu.leftPadding + menu.rightPadding
        }
        // A screen reader hears an item without its mnemonic mark ("&&" is a literal "&").
        delegate: Component {
            MenuItem {
                id: entry
                Accessible.name: entry.text.replace(/&(.)/g, "$1")
            }
        }
    }

    Component {
        id: menus
        MenuBar {
            id: bar
            objectName: "menuBar"
            delegate: Component {
                MenuBarItem {
                    id: title
                    Accessible.name: title.text.replace(/&(.)/g, "$1")
                }
            }

            // F10 opens the first menu on its first item, as on GNOME and KDE; Escape closes it
            // and leaves the bar.
            Shortcut {
                sequence: "F10"
                onActivated: {
                    const first = bar.itemAt(0) as MenuBarItem
                    if (!first)
                        return
                    first.triggered()
                    if (first.menu.visible)
                        first.menu.currentIndex = 0
                }
            }

            AppMenu {
                objectName: "appMenu"
                title: "&" + MossgateApp.productName
                Action {
                    objectName: "aboutAction"
                    text: "&About " + MossgateApp.productName
                    onTriggered: window.showAbout()
                }
                // Twice the weight of the lines between rows: in a menu the line alone parts its groups.
                MenuSeparator {
                    contentItem: Rectangle {
                        implicitWidth: 188
                        implicitHeight: 1
                        color: Theme.faded(Theme.label, 0.28)
                    }
                }
                Action {
                    objectName: "quitAction"
                    text: "&Quit " + MossgateApp.productName
                    shortcut: "Ctrl+Q"
                    onTriggered: Qt.quit()
                }
            }
            AppMenu {
                objectName: "helpMenu"
                title: "&Help"
                Action {
                    objectName: "helpAction"
                    text: "How to create an Apple app-specific &password"
                    onTriggered: AppState.openAppPasswordHelpNeutral()
                }
            }
        }
    }

    ContentView {
        anchors.fill: parent
    }

    // The About dialog is made the first time it is asked for.
    function showAbout() {
        aboutHolder.active = true
        aboutHolder.item.dialog.open()
    }
    Loader {
        id: aboutHolder
        active: false
        sourceComponent: Component {
            Item {
                property alias dialog: aboutDialog
                Sheet {
                    id: aboutDialog
                    objectName: "aboutDialog"
                    title: "About " + MossgateApp.productName
                    sheetWidth: 360
                    sheetHeight: implicitHeight
                    padding: 24
                    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

                    // Made when it opens.
                    contentItem: Loader {
                        active: aboutDialog.visible
                        sourceComponent: Component {
                            ColumnLayout {
                                spacing: 10
                                Image {
                                    source: "qrc:/icons/com.brackwell.mossgate.svg"
                                    sourceSize.width: 64
                                    sourceSize.height: 64
                                    Layout.alignment: Qt.AlignHCenter
                                    Accessible.ignored: true
                                }
                                Label {
                                    text: MossgateApp.productName
                                    font.pixelSize: Theme.title3
                                    font.bold: true
                                    Layout.alignment: Qt.AlignHCenter
                                }
                                Label {
                                    objectName: "aboutVersion"
                                    text: "Version " + MossgateApp.version
                                    font.pixelSize: Theme.footnote
                                    color: Theme.secondary
                                    Layout.alignment: Qt.AlignHCenter
                                }
                                Label {
                                    objectName: "aboutCredits"
                                    text: MossgateApp.credits
                                    font.pixelSize: 11
                                    color: Theme.secondary
                                    wrapMode: Text.Wrap
                                    horizontalAlignment: Text.AlignHCenter
                                    Layout.fillWidth: true
                                }
                                Label {
                                    text: MossgateApp.rightsLine
                                    font.pixelSize: Theme.footnote
                                    color: Theme.secondary
                                    Layout.alignment: Qt.AlignHCenter
                                }
                                PushButton {
                                    objectName: "aboutOK"
                                    text: "OK"
                                    kind: "prominent"
                                    Layout.alignment: Qt.AlignHCenter
                                    Layout.topMargin: 6
                                    onClicked: aboutDialog.close()
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
