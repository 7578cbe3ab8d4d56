import QtQuick
import QtQuick.Controls
import Mossgate

// The root view: the screen for the current onboarding step (fading from one to the next), the
// Advanced sheet and the toast.
Item {
    id: root
    objectName: "contentView"

    Rectangle {
        anchors.fill: parent
        color: Theme.windowBackground
    }

    // Screens load when first shown (by address, so start-up compiles only the first one's types).
    function screenFor(step) {
        switch (step) {
        case AppState.ChooseLanguage: return Qt.resolvedUrl("screens/LanguageView.qml")
        case AppState.Welcome: return Qt.resolvedUrl("screens/WelcomeView.qml")
        case AppState.SignIn: return Qt.resolvedUrl("screens/SignInView.qml")
        case AppState.ChooseMode: return Qt.resolvedUrl("screens/ModeView.qml")
        case AppState.Connect: return Qt.resolvedUrl("screens/ConnectAIView.qml")
        default: return Qt.resolvedUrl("screens/HomeView.qml")
        }
    }

    StackView {
        id: flow
        objectName: "flowStack"
        anchors.fill: parent
        focus: true
        replaceEnter: Transition {
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 250; easing.type: Easing.InOutQuad }
        }
        replaceExit: Transition {
            NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 250; easing.type: Easing.InOutQuad }
        }
    }

    // The first screen is made once the view has its size: text laid out at width 0 first would
    // leave Qt 6.4's layouts with stale heights.
    function showFirstScreen() {
        if (flow.depth === 0 && root.width > 0 && root.height > 0)
            flow.push(root.screenFor(AppState.flowStep), {}, StackView.Immediate)
    }
    onWidthChanged: showFirstScreen()
    onHeightChanged: showFirstScreen()


    Connections {
        target: AppState
        function onFlowStepChanged() {
            if (flow.depth === 0)
                root.showFirstScreen()
            else
                flow.replace(root.screenFor(AppState.flowStep))
        }
        function onShowAdvancedChanged() {
            root.advancedWanted = true  // once made, the sheet stays
            const holder = advancedSheetHolder.item
            if (!holder)
                return  // opened by onLoaded
            if (AppState.showAdvanced)
                holder.sheet.open()
            else
                holder.sheet.close()
        }
    }

    // Whether a password is stored is learnt once the window is up.
    Component.onCompleted: {
        showFirstScreen()
        AppState.loadKeychainState()
    }

    // The sheet is made the first time it is asked for, then kept.
    property bool advancedWanted: AppState.showAdvanced
    Loader {
        id: advancedSheetHolder
        active: root.advancedWanted
        sourceComponent: Component {
            Item {
                property alias sheet: advancedSheet
                Sheet {
                    id: advancedSheet
                    objectName: "advancedSheet"
                    title: qsTr("Advanced")
                    sheetWidth: 760
                    sheetHeight: 580
                    onClosed: AppState.showAdvanced = false
                    // Made when the sheet opens (each presentation starts afresh).
                    contentItem: Loader {
                        active: advancedSheet.visible
                        sourceComponent: Component {
                            AdvancedView {}
                        }
                    }
                }
            }
        }
        onLoaded: if (AppState.showAdvanced) item.sheet.open()
    }

    Toast {
        objectName: "toast"
        message: AppState.toast
    }
}
