import QtQuick
import QtQuick.Controls
import Mossgate

// Fusion's scroll bar, its handle in the Theme's outline colour (the secondary colour while
// dragged): Fusion takes the palette's Mid and Dark shades, darker than the buttons, which would
// all but vanish on a dark window.
ScrollBar {
    palette.mid: Theme.controlBorder
    palette.dark: Theme.secondary
}
