#pragma once

// Appearance: whether the app is drawn light or dark, and the colours of that palette (the QML
// singleton `Appearance`, which Theme reads). It follows the desktop as a whole:
//   1. the freedesktop appearance setting through the desktop portal (org.freedesktop.portal.Settings,
//      namespace org.freedesktop.appearance, key color-scheme: 1 dark, 2 light), read at start and
//      followed through its SettingChanged signal;
//   2. with no portal, or no preference (0) in it: the desktop's own palette, dark when its window
//      is darker than its text, read from the platform theme at start and again whenever the
//      platform tells the window its theme changed;
//   3. else light.
// The first frame waits for the portal no longer than `portalTimeout`, the connection to the bus
// included (startUp); an answer that comes later, as from a portal that D-Bus starts on demand, is
// applied when it comes.

#include <QColor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QPalette>
#include <QString>
#include <QVariant>
#include <QWindow>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "app/ThemePalette.hpp"

namespace mossgate {

class Appearance : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool dark READ dark NOTIFY darkChanged)
    // The current palette's colours (ThemePalette).
    Q_PROPERTY(QColor windowBackground READ windowBackground NOTIFY darkChanged)
    Q_PROPERTY(QColor label READ label NOTIFY darkChanged)
    Q_PROPERTY(QColor secondary READ secondary NOTIFY darkChanged)
    Q_PROPERTY(QColor tertiary READ tertiary NOTIFY darkChanged)
    Q_PROPERTY(QColor placeholder READ placeholder NOTIFY darkChanged)
    Q_PROPERTY(QColor separator READ separator NOTIFY darkChanged)
    Q_PROPERTY(QColor textBackground READ textBackground NOTIFY darkChanged)
    Q_PROPERTY(QColor barBackground READ barBackground NOTIFY darkChanged)
    Q_PROPERTY(QColor controlBackground READ controlBackground NOTIFY darkChanged)
    Q_PROPERTY(QColor controlPressed READ controlPressed NOTIFY darkChanged)
    Q_PROPERTY(QColor controlBorder READ controlBorder NOTIFY darkChanged)
    Q_PROPERTY(QColor segmentTrack READ segmentTrack NOTIFY darkChanged)
    Q_PROPERTY(QColor hoverOverlay READ hoverOverlay NOTIFY darkChanged)
    Q_PROPERTY(QColor pressedOverlay READ pressedOverlay NOTIFY darkChanged)
    Q_PROPERTY(QColor accent READ accent NOTIFY darkChanged)
    Q_PROPERTY(QColor textOnAccent READ textOnAccent NOTIFY darkChanged)
    Q_PROPERTY(QColor tint READ tint NOTIFY darkChanged)
    Q_PROPERTY(QColor selectedOutline READ selectedOutline NOTIFY darkChanged)
    Q_PROPERTY(QColor green READ green NOTIFY darkChanged)
    Q_PROPERTY(QColor orange READ orange NOTIFY darkChanged)
    Q_PROPERTY(QColor red READ red NOTIFY darkChanged)
    Q_PROPERTY(QColor focusRing READ focusRing NOTIFY darkChanged)
    Q_PROPERTY(QColor dimming READ dimming NOTIFY darkChanged)
    Q_PROPERTY(QColor toastBackground READ toastBackground NOTIFY darkChanged)
    Q_PROPERTY(QColor shadow READ shadow NOTIFY darkChanged)

  public:
    static constexpr std::chrono::milliseconds portalTimeout{250};

    // Decided by the desktop's own palette (platformPalette) until the portal's answer comes in
    // setColorScheme.
    explicit Appearance(const QPalette& desktopPalette, QObject* parent = nullptr);
    ~Appearance() override;

    // The start-up around `makeWindow`, which makes the window and returns it (or null):
    //   1. with `askPortal` (a session bus is announced), the bus is connected to and the portal
    //      asked on a thread of the global pool while the window is made;
    //   2. before the window's first frame, that answer is waited for until `portalTimeout` after
    //      step 1 at most, however long the bus takes to connect; a later answer is applied when it
    //      comes;
    //   3. once connected, the portal's SettingChanged is followed, and the portal asked again,
    //      waiting as long as D-Bus lets a call wait: for a change since the first answer, and for
    //      a portal too slow for the first frame. The desktop's palette is followed from the window.
    // The portal is asked at the first start-up only. Returns the window.
    QWindow* startUp(bool askPortal, const std::function<QWindow*()>& makeWindow);

    // The desktop's own palette as the platform theme gives it now (Qt's own grey one when it gives
    // none). The application palette stops telling it once the app sets its own.
    static QPalette platformPalette();
    // The desktop's palette changed: decided again, a preference of the portal's still first.
    void setDesktopPalette(const QPalette& desktopPalette);
    // From now on follows the desktop's own palette: read again whenever the platform tells `window`
    // that its theme changed.
    void followDesktop(QWindow* window);

    // What the portal on `bus` says: nothing when there is no portal, it has no such setting, or it
    // does not answer within `timeout`. Blocks; any thread.
    static std::optional<uint> readColorScheme(const QDBusConnection& bus,
                                               std::chrono::milliseconds timeout = portalTimeout);
    // The portal's answer (nothing: none, or no usable value).
    void setColorScheme(std::optional<uint> colorScheme);

    bool dark() const { return dark_; }
    const ThemePalette& palette() const { return palette_; }

    // The decision from what the portal said (nothing: no portal, no answer, or no usable value)
    // and the desktop's palette.
    static bool prefersDark(std::optional<uint> colorScheme, const QPalette& desktopPalette);
    // The color-scheme number inside a portal value: one variant deep from ReadOne and SettingChanged,
    // two from the older Read.
    static std::optional<uint> colorSchemeOf(const QVariant& value);

    QColor windowBackground() const { return palette_.windowBackground; }
    QColor label() const { return palette_.label; }
    QColor secondary() const { return palette_.secondary; }
    QColor tertiary() const { return palette_.tertiary; }
    QColor placeholder() const { return palette_.placeholder; }
    QColor separator() const { return palette_.separator; }
    QColor textBackground() const { return palette_.textBackground; }
    QColor barBackground() const { return palette_.barBackground; }
    QColor controlBackground() const { return palette_.controlBackground; }
    QColor controlPressed() const { return palette_.controlPressed; }
    QColor controlBorder() const { return palette_.controlBorder; }
    QColor segmentTrack() const { return palette_.segmentTrack; }
    QColor hoverOverlay() const { return palette_.hoverOverlay; }
    QColor pressedOverlay() const { return palette_.pressedOverlay; }
    QColor accent() const { return palette_.accent; }
    QColor textOnAccent() const { return palette_.textOnAccent; }
    QColor tint() const { return palette_.tint; }
    QColor selectedOutline() const { return palette_.selectedOutline; }
    QColor green() const { return palette_.green; }
    QColor orange() const { return palette_.orange; }
    QColor red() const { return palette_.red; }
    QColor focusRing() const { return palette_.focusRing; }
    QColor dimming() const { return palette_.dimming; }
    QColor toastBackground() const { return palette_.toastBackground; }
    QColor shadow() const { return palette_.shadow; }

  signals:
    void darkChanged();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private slots:
    // SettingChanged(namespace, key, value).
    void onSettingChanged(const QDBusMessage& message);

  private:
    // What the portal reader hands over. Shared with it: a bus that takes the connection and never
    // answers holds the reader for good, past the Appearance's life.
    struct PortalReading;

    // Steps 1 and 3 of startUp, on the reader's thread.
    static void readPortal(const std::shared_ptr<PortalReading>& reading);
    // The reader's first answer, waited for until `until`; applied once.
    void takeFirstAnswer(std::chrono::steady_clock::time_point until);
    void askAgain(const QString& method);
    void decide();

    std::shared_ptr<PortalReading> portalReading_;
    QDBusConnection bus_;
    QPalette desktopPalette_;
    std::optional<uint> colorScheme_;
    bool subscribed_ = false;
    bool dark_ = false;
    ThemePalette palette_ = ThemePalette::light();
};

}  // namespace mossgate
