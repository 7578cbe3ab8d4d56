#include "app/ThemePalette.hpp"

namespace mossgate {
namespace {
QColor withAlpha(QColor colour, double alpha) {
    colour.setAlphaF(static_cast<float>(alpha));
    return colour;
}
// A colour drawn over `below` at its own opacity, for palette roles that Qt expects opaque.
QColor flattened(const QColor& colour, const QColor& below) {
    const double a = colour.alphaF();
    return QColor::fromRgbF(static_cast<float>(colour.redF() * a + below.redF() * (1 - a)),
                            static_cast<float>(colour.greenF() * a + below.greenF() * (1 - a)),
                            static_cast<float>(colour.blueF() * a + below.blueF() * (1 - a)));
}
}  // namespace

// GTK 3's Adwaita: its window colour, with the app's blue and status colours dark enough for 4.5:1
// on every tinted background of the screens.
ThemePalette ThemePalette::light() {
    ThemePalette p;
    p.windowBackground = QColor(0xf6, 0xf5, 0xf4);
    p.label = QColor(0x1f, 0x1f, 0x1f);
    p.secondary = QColor(0x4f, 0x4f, 0x4f);
    p.tertiary = QColor(0x5f, 0x5f, 0x5f);
    p.placeholder = QColor(0x6a, 0x6a, 0x6a);
    p.separator = withAlpha(p.label, 0.14);
    p.textBackground = QColor(0xff, 0xff, 0xff);
    p.barBackground = QColor(0xec, 0xeb, 0xea);
    p.controlBackground = QColor(0xff, 0xff, 0xff);
    p.controlPressed = QColor(0xe4, 0xe3, 0xe2);
    p.controlBorder = QColor(0x7a, 0x7a, 0x7a);
    p.segmentTrack = withAlpha(p.label, 0.08);
    p.hoverOverlay = withAlpha(p.label, 0.06);
    p.pressedOverlay = withAlpha(p.label, 0.12);
    p.accent = QColor(0x19, 0x57, 0xc2);
    p.textOnAccent = QColor(0xff, 0xff, 0xff);
    p.tint = p.accent;
    p.selectedOutline = withAlpha(p.tint, 0.8);
    p.green = QColor(0x14, 0x60, 0x27);
    p.orange = QColor(0x9a, 0x46, 0x00);
    p.red = QColor(0xab, 0x1d, 0x19);
    p.focusRing = p.accent;
    p.dimming = QColor::fromRgbF(0, 0, 0, 0.28f);
    p.toastBackground = QColor(0xfa, 0xfa, 0xfa);
    p.shadow = QColor::fromRgbF(0, 0, 0, 0.33f);
    return p;
}

// GTK 3's Adwaita-dark where it names the colour (window #353535, text #eeeeec, fields #2d2d2d,
// header bar #2b2b2b, selection #15539e with white text); its blue, green, orange and red are too
// dark on that window, so the foreground ones here are lighter, chosen for 4.5:1.
ThemePalette ThemePalette::dark() {
    ThemePalette p;
    p.windowBackground = QColor(0x35, 0x35, 0x35);
    p.label = QColor(0xee, 0xee, 0xec);
    p.secondary = QColor(0xcb, 0xcb, 0xc8);
    p.tertiary = QColor(0xb3, 0xb3, 0xb0);
    p.placeholder = QColor(0xa0, 0xa0, 0x9e);
    p.separator = withAlpha(p.label, 0.14);
    p.textBackground = QColor(0x2d, 0x2d, 0x2d);
    p.barBackground = QColor(0x2b, 0x2b, 0x2b);
    p.controlBackground = QColor(0x45, 0x45, 0x45);
    p.controlPressed = QColor(0x28, 0x28, 0x28);
    p.controlBorder = QColor(0x98, 0x98, 0x96);
    // The track sinks below what it lies on, so the open segment, in the control colour, stands
    // above it. A card or row lightens under the pointer and darkens while pressed.
    p.segmentTrack = QColor::fromRgbF(0, 0, 0, 0.22f);
    p.hoverOverlay = withAlpha(p.label, 0.07);
    p.pressedOverlay = QColor::fromRgbF(0, 0, 0, 0.16f);
    p.accent = QColor(0x15, 0x53, 0x9e);
    p.textOnAccent = QColor(0xff, 0xff, 0xff);
    p.tint = QColor(0x8e, 0xbc, 0xf3);
    p.selectedOutline = withAlpha(p.tint, 0.8);
    p.green = QColor(0x96, 0xe8, 0xae);
    p.orange = QColor(0xf7, 0xa9, 0x5f);
    p.red = QColor(0xff, 0xa6, 0x99);
    p.focusRing = p.tint;
    p.dimming = QColor::fromRgbF(0, 0, 0, 0.5f);
    // Lighter than the window and the bordered buttons it may cover: a shadow hardly shows on a
    // dark window, so the lighter surface is what lifts it.
    p.toastBackground = QColor(0x5d, 0x5d, 0x5d);
    p.shadow = QColor::fromRgbF(0, 0, 0, 0.33f);
    return p;
}

QPalette ThemePalette::toQPalette() const {
    QPalette palette;
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        const QColor text = disabled ? tertiary : label;
        palette.setColor(group, QPalette::Window, windowBackground);
        palette.setColor(group, QPalette::WindowText, text);
        palette.setColor(group, QPalette::Base, textBackground);
        palette.setColor(group, QPalette::AlternateBase, barBackground);
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::PlaceholderText, disabled ? tertiary : placeholder);
        palette.setColor(group, QPalette::Button, controlBackground);
        palette.setColor(group, QPalette::ButtonText, text);
        palette.setColor(group, QPalette::BrightText, textOnAccent);
        palette.setColor(group, QPalette::Highlight, accent);
        palette.setColor(group, QPalette::HighlightedText, textOnAccent);
        palette.setColor(group, QPalette::Link, tint);
        palette.setColor(group, QPalette::LinkVisited, tint);
        palette.setColor(group, QPalette::ToolTipBase, flattened(toastBackground, windowBackground));
        palette.setColor(group, QPalette::ToolTipText, label);
        // The shades around Button as Qt derives them from a button colour: Light lighter (as far as
        // white leaves room), Midlight between the two, Mid and Dark darker, Shadow black. Fusion
        // draws scroll bars in Mid and Dark; the app's own scroll bars take the Theme's colours.
        const QColor light = controlBackground.lighter(150);
        palette.setColor(group, QPalette::Light, light);
        palette.setColor(group, QPalette::Midlight, flattened(withAlpha(light, 0.5), controlBackground));
        palette.setColor(group, QPalette::Mid, controlBackground.darker(150));
        palette.setColor(group, QPalette::Dark, controlBackground.darker(200));
        palette.setColor(group, QPalette::Shadow, QColor(0, 0, 0));
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
        palette.setColor(group, QPalette::Accent, accent);
#endif
    }
    return palette;
}

}  // namespace mossgate
