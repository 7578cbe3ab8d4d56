import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mossgate

// Step 1 of 3: the iCloud address and the app-specific password, saved and tested by the state.
FocusScope {
    id: screen
    objectName: "signInView"
    property bool showPasswordGuide: false

    readonly property bool testing: AppState.connectionState === AppState.Testing
    // Working: the password is being stored, or the test runs.
    readonly property bool busy: testing || AppState.saving

    // Save, and test only when the save went through.
    function connect() {
        AppState.connectAndContinue()
    }

    onShowPasswordGuideChanged: showPasswordGuide ? guideSheet.open() : guideSheet.close()

    component FieldLabel: Label {
        font.pixelSize: Theme.headline
        font.weight: Theme.headlineWeight
        elide: Text.ElideRight
        Layout.fillWidth: true
    }

    // A field's box: its outline stands out from the window in either palette.
    component FieldBackground: Rectangle {
        property bool focused
        implicitWidth: 120
        implicitHeight: 24
        radius: 2
        color: Theme.textBackground
        border.width: focused ? 2 : 1
        border.color: focused ? Theme.focusRing : Theme.controlBorder
    }

    component ResultBanner: Rectangle {
        id: banner
        property string message
        property color tone
        property string icon
        Layout.fillWidth: true
        implicitHeight: bannerRow.implicitHeight + 24
        radius: 10
        color: Theme.faded(tone, 0.10)
        RowLayout {
            id: bannerRow
            anchors.fill: parent
            anchors.margins: 12
            spacing: 10
            Icon {
                name: banner.icon
                color: banner.tone
                size: 18
                Layout.alignment: Qt.AlignTop
            }
            Label {
                objectName: "resultMessage"
                text: banner.message
                wrapMode: Text.Wrap
                LineBalance.enabled: true
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
            }
        }
    }

    CenteredCard {
        anchors.fill: parent
        // In sight whatever the window's size and language; the fields above scroll beneath it.
        held: connectButton

        StepDots {
            current: 1
            total: 3
        }

        Hero {
            icon: "person.badge.key.fill"
            title: qsTr("Sign in to iCloud")
            subtitle: qsTr("Enter your email and an Apple app-specific password.")
        }

        ColumnLayout {
            spacing: 14
            Layout.fillWidth: true

            ColumnLayout {
                spacing: 6
                Layout.fillWidth: true
                FieldLabel {
                    id: emailLabel
                    text: qsTr("iCloud email")
                }
                TextField {
                    id: emailField
                    objectName: "emailField"
                    text: AppState.config.email
                    placeholderText: "you@icloud.com"
                    placeholderTextColor: Theme.placeholder
                    inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
                    font.pixelSize: Theme.body
                    Layout.preferredHeight: Theme.controlLarge
                    Layout.fillWidth: true
                    Accessible.name: emailLabel.text
                    onTextEdited: AppState.config.email = text
                    background: FieldBackground {
                        focused: emailField.activeFocus
                    }
                }
            }

            ColumnLayout {
                spacing: 6
                Layout.fillWidth: true
                FieldLabel {
                    id: passwordLabel
                    text: qsTr("Apple app-specific password")
                }
                TextField {
                    id: passwordField
                    objectName: "passwordField"
                    text: AppState.passwordInput
                    echoMode: TextInput.Password
                    placeholderText: AppState.hasSavedPassword ? qsTr("(saved — enter only to change)") : "abcd-efgh-ijkl-mnop"
                    placeholderTextColor: Theme.placeholder
                    inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
                    font.pixelSize: Theme.body
                    Layout.preferredHeight: Theme.controlLarge
                    Layout.fillWidth: true
                    // Read by the app's own accessible interface: Qt hides Accessible.name
                    // on a password field.
                    readonly property string labelText: passwordLabel.text
                    Accessible.name: passwordLabel.text
                    onTextEdited: AppState.passwordInput = text
                    onAccepted: screen.connect()
                    background: FieldBackground {
                        focused: passwordField.activeFocus
                    }
                }
                Label {
                    text: qsTr("Not your Apple ID password. It's a separate 16-character password.")
                    font.pixelSize: Theme.caption
                    color: Theme.secondary
                    wrapMode: Text.Wrap
                    LineBalance.enabled: true
                    Layout.fillWidth: true
                }
            }
        }

        Rectangle {
            objectName: "passwordHelp"
            Layout.fillWidth: true
            implicitHeight: helpRow.implicitHeight + 28
            radius: 12
            color: Theme.faded(Theme.tint, 0.08)
            border.width: 1
            border.color: Theme.faded(Theme.tint, 0.25)

            RowLayout {
                id: helpRow
                anchors.fill: parent
                anchors.margins: 14
                spacing: 12
                Item {
                    Layout.preferredWidth: 26
                    Layout.preferredHeight: 22
                    Layout.alignment: Qt.AlignTop
                    Icon {
                        anchors.centerIn: parent
                        name: "key.fill"
                        size: 20
                        color: Theme.tint
                    }
                }
                ColumnLayout {
                    spacing: 8
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignTop
                    Label {
                        text: qsTr("Don't have an app-specific password?")
                        font.pixelSize: Theme.callout
                        font.weight: Theme.semibold
                        wrapMode: Text.Wrap
                        LineBalance.enabled: true
                        Layout.fillWidth: true
                    }
                    Label {
                        text: qsTr("You need a separate, app-specific password. We'll walk you through it.")
                        font.pixelSize: Theme.caption
                        color: Theme.secondary
                        wrapMode: Text.Wrap
                        LineBalance.enabled: true
                        Layout.fillWidth: true
                    }
                    PushButton {
                        objectName: "guideButton"
                        text: qsTr("Show me how (first time? start here)")
                        kind: "prominent"
                        iconName: "list.number"
                        Layout.topMargin: 2
                        Layout.maximumWidth: parent.width
                        onClicked: screen.showPasswordGuide = true
                    }
                }
            }
        }

        ResultBanner {
            objectName: "resultBanner"
            visible: AppState.connectionState === AppState.Success || AppState.connectionState === AppState.Failure
            readonly property bool succeeded: AppState.connectionState === AppState.Success
            message: AppState.connectionMessage
            tone: succeeded ? Theme.green : Theme.red
            icon: succeeded ? "checkmark.seal.fill" : "exclamationmark.triangle.fill"
        }

        PushButton {
            id: connectButton
            objectName: "connectButton"
            text: screen.busy ? qsTr("Connecting…") : qsTr("Connect & continue")
            busy: screen.busy
            enabled: !screen.busy
            kind: "prominent"
            controlSize: "extraLarge"
            Layout.fillWidth: true
            onClicked: screen.connect()
        }

        PushButton {
            objectName: "backButton"
            text: qsTr("Back")
            kind: "borderless"
            controlSize: "large"
            Layout.alignment: Qt.AlignHCenter
            onClicked: AppState.goTo(AppState.Welcome)
        }
    }

    Sheet {
        id: guideSheet
        objectName: "guideSheet"
        title: qsTr("How to create an app-specific password")
        sheetWidth: 580
        sheetHeight: 640
        onClosed: screen.showPasswordGuide = false
        contentItem: AppPasswordGuideView {
            onCloseRequested: guideSheet.close()
        }
    }
}
