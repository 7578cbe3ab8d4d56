import QtQuick
import QtQuick.Controls
import Mossgate

// The transient notice at the bottom of the window, above any sheet: a capsule that slides in
// from the bottom edge and fades, and keeps its last text while it leaves.
Popup {
    id: toast
    property string message
    property string shownText

    parent: Overlay.overlay
    x: Math.round((parent.width - width) / 2)
    y: parent.height - height - 22
    z: 100
    modal: false
    focus: false
    closePolicy: Popup.NoAutoClose
    padding: 0
    // As wide as its text needs, at most 460; Japanese lines come out even.
    width: label.LineBalance.fittedWidth

    onMessageChanged: {
        if (message !== "") {
            shownText = message
            open()
        } else {
            close()
        }
    }
    Component.onCompleted: if (message !== "") { shownText = message; open() }

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 220; easing.type: Easing.InOutQuad }
        NumberAnimation { property: "y"; from: toast.parent.height; to: toast.parent.height - toast.height - 22; duration: 220; easing.type: Easing.InOutQuad }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 220; easing.type: Easing.InOutQuad }
        NumberAnimation { property: "y"; to: toast.parent.height; duration: 220; easing.type: Easing.InOutQuad }
    }

    background: Item {
        // A soft shadow a little below the capsule.
        Repeater {
            model: 4
            Rectangle {
                required property int index
                anchors.fill: parent
                anchors.margins: -index * 2
                anchors.topMargin: 2 - index * 2
                anchors.bottomMargin: -2 - index * 2
                radius: height / 2
                color: Theme.faded(Theme.shadow, 1 / (3 + index * 3))
            }
        }
        Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: Theme.toastBackground
            border.width: 1
            border.color: Theme.separator
        }
    }

    contentItem: Label {
        id: label
        objectName: "toastText"
        text: toast.shownText
        font.pixelSize: Theme.callout
        font.weight: Theme.medium
        wrapMode: Text.Wrap
        LineBalance.maximumWidth: 460
        horizontalAlignment: Text.AlignHCenter
        leftPadding: 18
        rightPadding: 18
        topPadding: 12
        bottomPadding: 12
    }
}
