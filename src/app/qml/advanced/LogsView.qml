import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mossgate

// The Logs tab: every mirrored log line, oldest at the top, following the newest as lines arrive;
// "Clear" empties the buffer and the list.
ColumnLayout {
    id: view
    objectName: "logsView"
    spacing: 0

    RowLayout {
        Layout.fillWidth: true
        Layout.leftMargin: 20
        Layout.rightMargin: 20
        Layout.topMargin: 14
        Layout.bottomMargin: 8

        Label {
            text: qsTr("Activity log")
            font.pixelSize: Theme.headline
            font.weight: Font.DemiBold
            color: Theme.secondary
            Accessible.role: Accessible.Heading
        }
        Item {
            Layout.fillWidth: true
        }
        PushButton {
            objectName: "clearButton"
            text: qsTr("Clear")
            onClicked: AppState.clearLogs()
        }
    }

    Divider {}

    Item {
        Layout.fillWidth: true
        Layout.fillHeight: true

        ListView {
            id: list
            objectName: "logList"
            anchors.fill: parent
            visible: count > 0
            clip: true
            model: AppState.logs
            spacing: 2
            topMargin: 12
            bottomMargin: 12
            leftMargin: 18
            rightMargin: 18
            boundsBehavior: Flickable.StopAtBounds
            reuseItems: true
            // One Tab stop: the current line takes the focus, Up and Down move to the next one.
            activeFocusOnTab: true
            keyNavigationEnabled: true
            onActiveFocusChanged: {
                if (activeFocus)
                    focusShownLine()
            }
            ScrollBar.vertical: AppScrollBar {
                policy: ScrollBar.AsNeeded
            }

            delegate: LogRow {
                width: ListView.view.width - ListView.view.leftMargin - ListView.view.rightMargin
            }

            // Taking the focus lands on a line in sight: the current one, else the first one shown.
            function focusShownLine() {
                const shown = item => item && item.y >= contentY && item.y + item.height <= contentY + height
                if (count === 0 || shown(currentItem))
                    return
                let first = indexAt(1, contentY + 1)
                if (first < 0)
                    first = indexAt(1, contentY + spacing + 1)
                if (first >= 0 && itemAtIndex(first) && itemAtIndex(first).y < contentY && first + 1 < count)
                    ++first
                if (first >= 0)
                    currentIndex = first
            }

            // Opening the tab shows the oldest lines; each new line then brings the newest into view,
            // its bottom edge at the bottom of the list. Rows not built yet are placed by an estimate
            // of their height, so the view is placed again once the rows have their wrapped heights.
            function showNewest() {
                if (count === 0)
                    return
                positionViewAtIndex(count - 1, ListView.End)
                Qt.callLater(() => list.positionViewAtIndex(list.count - 1, ListView.End))
            }
            Connections {
                target: AppState.logs
                function onRowsInserted() {
                    list.showNewest()
                }
                function onCountChanged() {
                    list.showNewest()
                }
            }
        }

        Label {
            objectName: "emptyLogs"
            anchors.centerIn: parent
            width: parent.width
            visible: list.count === 0
            text: qsTr("No log entries yet.")
            font.pixelSize: Theme.body
            color: Theme.secondary
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            LineBalance.enabled: true
        }
    }

    Divider {}

    Label {
        Layout.fillWidth: true
        Layout.leftMargin: 20
        Layout.rightMargin: 20
        Layout.topMargin: 8
        Layout.bottomMargin: 8
        text: qsTr("Bodies, passwords, and auth codes are never logged.")
        font.pixelSize: Theme.caption
        color: Theme.secondary
        wrapMode: Text.Wrap
        LineBalance.enabled: true
    }
}
