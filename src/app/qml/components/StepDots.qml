import QtQuick
import QtQuick.Layouts
import Mossgate

// Where the user is in the onboarding: one capsule per step, the current one long and blue.
Row {
    id: dots
    property int current: 1
    property int total: 3

    spacing: 8
    Layout.alignment: Qt.AlignHCenter
    Accessible.ignored: true

    Repeater {
        model: Math.max(0, dots.total)
        Rectangle {
            required property int index
            width: index + 1 === dots.current ? 22 : 8
            height: 8
            radius: 4
            color: index + 1 === dots.current ? Theme.tint : Theme.faded(Theme.secondary, 0.25)
            Behavior on width {
                NumberAnimation { duration: 250; easing.type: Easing.InOutQuad }
            }
        }
    }
}
