import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mossgate

// The sheet that walks a first-time user through making an Apple app-specific password.
FocusScope {
    id: guide
    objectName: "appPasswordGuideView"
    signal closeRequested()

    implicitWidth: 580
    implicitHeight: 640

    // Built afresh when the language changes.
    readonly property var steps: [
        { icon: "safari", text: qsTr("Press 'Open the Apple ID page' below (it opens in your browser).") },
        { icon: "person.crop.circle", text: qsTr("Sign in with your usual Apple ID (email + password). Enter the verification code if asked.") },
        { icon: "lock.shield", text: qsTr("Choose 'Sign-In and Security'.") },
        { icon: "key.horizontal", text: qsTr("Choose 'App-Specific Passwords'.") },
        { icon: "plus.circle", text: qsTr("Click 'Generate an app-specific password', name it (e.g. iCloud Mail), and create it.") },
        { icon: "doc.on.clipboard", text: qsTr("Copy the 16 characters shown (format: abcd-efgh-ijkl-mnop).") },
        { icon: "arrow.uturn.left", text: qsTr("Come back to this app and paste it (Ctrl+V) into the password field.") }
    ]

    Rectangle {
        anchors.fill: parent
        color: Theme.windowBackground
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 22
            Layout.rightMargin: 22
            Layout.topMargin: 16
            Layout.bottomMargin: 16
            Label {
                text: qsTr("How to create an app-specific password")
                font.pixelSize: Theme.title2
                font.bold: true
                wrapMode: Text.Wrap
                LineBalance.enabled: true
                Layout.fillWidth: true
            }
            PushButton {
                objectName: "guideCloseButton"
                text: qsTr("Close")
                onClicked: guide.closeRequested()
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Theme.separator
        }

        Flickable {
            id: scroller
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: width
            contentHeight: content.implicitHeight + 48
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: AppScrollBar {
                policy: scroller.contentHeight > scroller.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
            }

            ColumnLayout {
                id: content
                x: 24
                y: 24
                width: scroller.width - 48
                spacing: 18

                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: introRow.implicitHeight + 28
                    radius: 12
                    color: Theme.faded(Theme.tint, 0.08)
                    RowLayout {
                        id: introRow
                        anchors.fill: parent
                        anchors.margins: 14
                        spacing: 12
                        Icon {
                            name: "key.fill"
                            size: 22
                            color: Theme.tint
                            Layout.alignment: Qt.AlignTop
                        }
                        ColumnLayout {
                            spacing: 4
                            Layout.fillWidth: true
                            Label {
                                text: qsTr("What is an app-specific password?")
                                font.pixelSize: Theme.headline
                                font.weight: Theme.headlineWeight
                                wrapMode: Text.Wrap
                                LineBalance.enabled: true
                                Layout.fillWidth: true
                            }
                            Label {
                                text: qsTr("It's a separate 16-character password just for this app. You never hand over your real password, and you can revoke it anytime.")
                                font.pixelSize: Theme.callout
                                color: Theme.secondary
                                wrapMode: Text.Wrap
                                LineBalance.enabled: true
                                Layout.fillWidth: true
                            }
                        }
                    }
                }

                PushButton {
                    objectName: "appleIDPageButton"
                    text: qsTr("Open the Apple ID page")
                    kind: "prominent"
                    controlSize: "large"
                    iconName: "safari"
                    Layout.fillWidth: true
                    onClicked: AppState.openAppleIDPage()
                }

                ColumnLayout {
                    spacing: 14
                    Layout.fillWidth: true
                    Repeater {
                        model: guide.steps
                        delegate: RowLayout {
                            id: step
                            required property var modelData
                            required property int index
                            spacing: 12
                            Layout.fillWidth: true
                            Rectangle {
                                implicitWidth: 28
                                implicitHeight: 28
                                radius: 14
                                color: Theme.accent
                                Layout.alignment: Qt.AlignTop
                                Label {
                                    anchors.centerIn: parent
                                    text: step.index + 1
                                    font.pixelSize: Theme.subheadline
                                    font.bold: true
                                    color: Theme.textOnAccent
                                    Accessible.ignored: true
                                }
                            }
                            Item {
                                Layout.preferredWidth: 28
                                Layout.preferredHeight: 28
                                Layout.alignment: Qt.AlignTop
                                Icon {
                                    anchors.centerIn: parent
                                    name: step.modelData.icon
                                    size: 20
                                    color: Theme.tint
                                }
                            }
                            Label {
                                objectName: "stepText" + (step.index + 1)
                                // The number leads the text for screen readers, as it does on screen.
                                text: step.modelData.text
                                Accessible.name: (step.index + 1) + ". " + step.modelData.text
                                wrapMode: Text.Wrap
                                LineBalance.enabled: true
                                topPadding: 4
                                Layout.fillWidth: true
                                Layout.alignment: Qt.AlignTop
                            }
                        }
                    }
                }

                ColumnLayout {
                    spacing: 8
                    Layout.fillWidth: true
                    Layout.topMargin: 4
                    RowLayout {
                        spacing: 6
                        Layout.fillWidth: true
                        Icon {
                            name: "info.circle"
                            size: 16
                            color: Theme.secondary
                            Layout.alignment: Qt.AlignTop
                            Layout.topMargin: 1
                        }
                        Label {
                            text: qsTr("Your Apple ID must have two-factor authentication on (it is, for most people by default). Without it, the app-specific password option won't appear.")
                            font.pixelSize: Theme.callout
                            color: Theme.secondary
                            wrapMode: Text.Wrap
                            LineBalance.enabled: true
                            Layout.fillWidth: true
                        }
                    }
                    PushButton {
                        objectName: "officialInstructionsLink"
                        text: qsTr("See Apple's official instructions")
                        kind: "link"
                        onClicked: AppState.openAppPasswordHelp()
                    }
                }

                PushButton {
                    objectName: "gotItButton"
                    text: qsTr("Got it — back to sign-in")
                    controlSize: "large"
                    Layout.alignment: Qt.AlignHCenter
                    onClicked: guide.closeRequested()
                }
            }
        }
    }

    Connections {
        target: guide.Window.window
        function onActiveFocusItemChanged() {
            const item = guide.Window.activeFocusItem
            for (let p = item; p; p = p.parent) {
                if (p === content) {
                    const top = item.mapToItem(content, 0, 0).y
                    if (top < scroller.contentY)
                        scroller.contentY = Math.max(0, top - 12)
                    else if (top + item.height > scroller.contentY + scroller.height)
                        scroller.contentY = Math.min(scroller.contentHeight - scroller.height, top + item.height - scroller.height + 24)
                    return
                }
            }
        }
    }
}
