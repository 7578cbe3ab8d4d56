// Light or dark, in a real window: the desktop portal's appearance setting (a stand-in on this
// test's own session bus) and the desktop's palette (a stand-in platform theme's) decide at start
// and whenever either changes; the window, its sheets and menus and Qt's own controls are all in the one palette, from
// the first frame on; every text stands out from what it is drawn on in both palettes, and every
// outline that tells a choice, a check or a control's edge from both its sides; and no QML file
// names a colour of its own.
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QPalette>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <map>
#include <ostream>
#include <vector>

#include "app/ui/PlatformThemeStandIn.hpp"
#include "app/ui/PortalStandInProcess.hpp"
#include "app/ui/UiTestSupport.hpp"

namespace mossgate::testing {
namespace {

enum class Desktop { light, dark };

// The palette that Qt's GTK platform theme (6.4) hands an app under GTK's Adwaita:dark.
QPalette gtkDarkPalette() {
    QPalette p;
    const std::pair<QPalette::ColorRole, const char*> roles[] = {
        {QPalette::Window, "#323232"},
        {QPalette::WindowText, "#f0f0f0"},
        {QPalette::Base, "#242424"},
        {QPalette::AlternateBase, "#2b2b2b"},
        {QPalette::Text, "#f0f0f0"},
        {QPalette::Button, "#323232"},
        {QPalette::ButtonText, "#f0f0f0"},
        {QPalette::Highlight, "#308cc6"},
        {QPalette::HighlightedText, "#f0f0f0"},
        {QPalette::PlaceholderText, "#80f0f0f0"},
        {QPalette::Light, "#4b4b4b"},
        {QPalette::Midlight, "#2a2a2a"},
        {QPalette::Mid, "#262626"},
        {QPalette::Dark, "#212121"},
        {QPalette::Shadow, "#191919"},
        {QPalette::BrightText, "#4b4b4b"},
        {QPalette::Link, "#308cc6"},
        {QPalette::ToolTipBase, "#ffffdc"},
        {QPalette::ToolTipText, "#000000"},
    };
    for (const auto& [role, colour] : roles) p.setColor(role, QColor(QString::fromLatin1(colour)));
    return p;
}

bool isDark(const QColor& c) {
    return relativeLuminance(c) < 0.2;
}

class DesktopAppearance : public UiTest {
  protected:
    PortalStandInProcess portal;
    std::unique_ptr<PlatformThemeStandIn> desktopTheme = std::make_unique<PlatformThemeStandIn>();
    const QPalette before = QGuiApplication::palette();
    QColor firstFrame;

    void TearDown() override {
        UiTest::TearDown();
        portal.stop();
        // The platform's own theme first: the application palette is resolved against it.
        desktopTheme.reset();
        QGuiApplication::setPalette(before);
    }

    QPalette desktopPalette(Desktop desktop) const {
        return desktop == Desktop::dark ? gtkDarkPalette() : desktopTheme->platformPalette();
    }
    // The desktop's own palette, as its platform theme gives it before the app starts.
    void onDesktop(Desktop desktop) { desktopTheme->setPalette(desktopPalette(desktop)); }

    // The window up over `config`; `firstFrame` is the window's colour when its first frame was drawn.
    void start(const AppConfig& config = {}) {
        fixture.writeConfig(config);
        app = std::make_unique<MossgateApp>([this] { return fixture.makeState(); });
        engine = std::make_unique<QQmlApplicationEngine>();
        ASSERT_TRUE(app->load(*engine)) << "the window did not load";
        firstFrame = QColor();
        QObject::connect(
            window(), &QQuickWindow::frameSwapped, window(),
            [this] {
                if (!firstFrame.isValid()) firstFrame = window()->color();
            },
            Qt::DirectConnection);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window()));
        ASSERT_TRUE(
            waitUntil([&] { return find("helpMenu") != nullptr; }));  // the menu bar is made off the first frame
        settle();
    }

    // The window, what Qt's own controls take (the application palette) and everything on screen
    // all light or all dark, and every text readable.
    void expectOnePalette(bool dark, const std::string& when) {
        const QColor background = window()->color();
        EXPECT_EQ(isDark(background), dark) << when << ": the window is " << background.name().toStdString();
        const QPalette qt = QGuiApplication::palette();
        EXPECT_EQ(qt.color(QPalette::Window).rgb(), background.rgb())
            << when << ": Qt's controls take " << qt.color(QPalette::Window).name().toStdString();
        for (const auto& [text, behind] : {std::pair{QPalette::WindowText, QPalette::Window},
                                           {QPalette::Text, QPalette::Base},
                                           {QPalette::ButtonText, QPalette::Button},
                                           {QPalette::HighlightedText, QPalette::Highlight}})
            EXPECT_GE(contrastRatio(qt.color(text), qt.color(behind)), 4.5)
                << when << ": Qt's " << qt.color(text).name().toStdString() << " on "
                << qt.color(behind).name().toStdString();
        const QImage shot = grab();
        for (const std::string& fault : unreadableTexts(shot)) ADD_FAILURE() << when << ": unreadable " << fault;
        for (const std::string& fault : islands(shot, dark)) ADD_FAILURE() << when << ": " << fault;
    }

    // The bundled icons on screen, by their image://icon/<name>/<colour> address.
    QStringList iconSources() const {
        QStringList sources;
        for (QObject* o : everything()) {
            auto* image = qobject_cast<QQuickItem*>(o);
            if (!image || !image->inherits("QQuickImage") || !onScreen(image)) continue;
            const QString source = image->property("source").toUrl().toString();
            if (source.startsWith(u"image://icon/")) sources << source;
        }
        return sources;
    }

    bool waitForDark(bool dark) {
        return waitUntil([&] { return isDark(window()->color()) == dark; }, std::chrono::seconds(1));
    }

    // The window's background as drawn, at its bottom left corner.
    QColor drawnBackground() {
        const QImage shot = grab();
        return shot.pixelColor(1, shot.height() - 2);
    }
};

struct Decision {
    const char* name;
    QStringList portal;  // the stand-in's arguments; none: no portal
    Desktop desktop;
    bool dark;
};

void PrintTo(const Decision& d, std::ostream* out) {
    *out << d.name;
}

class AppearanceDecision : public DesktopAppearance, public ::testing::WithParamInterface<Decision> {};

TEST_P(AppearanceDecision, TheFirstFrameAndEverythingOnScreenAreInTheDecidedPalette) {
    const Decision& d = GetParam();
    if (!d.portal.isEmpty()) {
        ASSERT_TRUE(portal.start(d.portal)) << "the stand-in portal did not start";
    }
    onDesktop(d.desktop);
    ASSERT_NO_FATAL_FAILURE(start());  // a first start: the language screen
    ASSERT_TRUE(firstFrame.isValid());
    EXPECT_EQ(isDark(firstFrame), d.dark) << "the first frame was " << firstFrame.name().toStdString();
    expectOnePalette(d.dark, d.name);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AppearanceDecision,
    ::testing::Values(Decision{"NoPortalLightDesktop", {}, Desktop::light, false},
                      Decision{"NoPortalDarkDesktop", {}, Desktop::dark, true},
                      Decision{"NoPreferenceDarkDesktop", {"0"}, Desktop::dark, true},
                      Decision{"NoPreferenceLightDesktop", {"0"}, Desktop::light, false},
                      Decision{"UnknownValueDarkDesktop", {"7"}, Desktop::dark, true},
                      Decision{"PortalPrefersDarkOnALightDesktop", {"1"}, Desktop::light, true},
                      Decision{"PortalPrefersLightOnADarkDesktop", {"2"}, Desktop::dark, false},
                      Decision{"OlderPortalWithReadOnlyPrefersDark", {"--old", "1"}, Desktop::light, true}),
    [](const ::testing::TestParamInfo<Decision>& info) { return std::string(info.param.name); });

// A portal that D-Bus starts on demand can answer seconds late: the first frame does not wait for
// it and is the desktop's (light), and the window turns dark when the answer comes, with no restart.
TEST_F(DesktopAppearance, APortalThatAnswersLateTurnsTheWindowWhenItsAnswerComes) {
    ASSERT_TRUE(portal.start({"--late", "3000", "1"}));
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(firstFrame.isValid());
    EXPECT_FALSE(isDark(firstFrame)) << "the first frame waited for the late answer: "
                                     << firstFrame.name().toStdString();
    ASSERT_TRUE(waitUntil([&] { return isDark(drawnBackground()); }, std::chrono::seconds(15)))
        << "the window is still drawn " << drawnBackground().name().toStdString()
        << " 15 s after start; the portal answered dark 3 s after it was asked";
    settle();
    expectOnePalette(true, "after the portal's late answer");
}

// A session bus that takes the connection and then never answers, not even its greeting: D-Bus
// waits on such a bus for good, and the app started on it draws its first frame without it.
TEST(SilentSessionBus, TheFirstFrameDoesNotWaitForTheBus) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QLocalServer bus;
    ASSERT_TRUE(bus.listen(home.filePath(QStringLiteral("silent-bus")))) << bus.errorString().toStdString();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + bus.fullServerName());
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    for (const char* folder : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        environment.insert(QString::fromLatin1(folder), home.filePath(QString::fromLatin1(folder)));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("MOSSGATE_REPORT_FIRST_FRAME"), QStringLiteral("1"));
    QProcess app;
    app.setProcessEnvironment(environment);
    QElapsedTimer clock;
    clock.start();
    app.start(QStringLiteral(MOSSGATE_APP_PATH), {});
    QByteArray said;
    const auto drawn = [&] {
        said += app.readAllStandardError();
        return said.contains("first-frame\n");
    };
    // Well within the 25 s D-Bus waits for an answer elsewhere; the app alone starts in one to two
    // seconds here (under the sanitizers, on a busy machine), and waits 250 ms at most for the bus.
    waitUntil([&] { return drawn() || app.state() == QProcess::NotRunning; }, std::chrono::seconds(10));
    const qint64 elapsed = clock.elapsed();
    app.kill();
    app.waitForFinished();
    EXPECT_TRUE(drawn()) << "no first frame " << elapsed
                         << " ms after start on a bus that never answers; the app said: " << said.toStdString();
    EXPECT_TRUE(bus.hasPendingConnections()) << "the app did not connect to the bus";
}

// The setting changed while the window is open: the screen, the open sheet, the open menu and the
// icons turn within a second, and back again, with no restart.
TEST_F(DesktopAppearance, AChangeOfTheSettingRepaintsTheOpenSheetAndMenuWithinASecond) {
    ASSERT_TRUE(portal.start({"2"}));
    fixture.registerWithClaude();
    ASSERT_NO_FATAL_FAILURE(start(signedInConfig()));
    ASSERT_TRUE(waitForScreen("homeView"));
    state().setShowAdvanced(true);
    ASSERT_TRUE(waitForScreen("statusView"));
    click("segment3", "tabPicker");  // the Manage tab: rows with icons
    ASSERT_TRUE(waitForScreen("manageView"));
    expectOnePalette(false, "the sheet open, before");
    const QStringList lightIcons = iconSources();
    ASSERT_FALSE(lightIcons.isEmpty());

    portal.set(1);
    ASSERT_TRUE(waitForDark(true)) << "the window is still " << window()->color().name().toStdString()
                                   << " a second after the setting asked for dark";
    settle();
    QObject* sheet = find("advancedSheet");
    ASSERT_TRUE(sheet && sheet->property("opened").toBool());
    EXPECT_TRUE(isDark(sheet->property("background").value<QQuickItem*>()->property("color").value<QColor>()));
    expectOnePalette(true, "the sheet open, after the change to dark");
    const QStringList darkIcons = iconSources();
    ASSERT_EQ(darkIcons.size(), lightIcons.size());
    for (qsizetype i = 0; i < darkIcons.size(); ++i)
        EXPECT_NE(darkIcons[i], lightIcons[i]) << "an icon kept its light colour: " << darkIcons[i].toStdString();

    state().setShowAdvanced(false);
    settle();
    expectOnePalette(true, "the sheet closed again, dark");
    key(Qt::Key_F10);
    QObject* menu = find("appMenu");
    ASSERT_TRUE(waitUntil([&] { return menu->property("opened").toBool(); }));
    settle();
    expectOnePalette(true, "the menu open, dark");
    portal.set(0);  // no preference: the desktop's own palette, light here
    ASSERT_TRUE(waitForDark(false)) << "the window is still " << window()->color().name().toStdString()
                                    << " a second after the setting went back to the desktop's";
    settle();
    ASSERT_TRUE(menu->property("opened").toBool());
    EXPECT_FALSE(isDark(menu->property("background").value<QQuickItem*>()->property("color").value<QColor>()));
    expectOnePalette(false, "the menu open, after the change to light");
    key(Qt::Key_Escape);
}

struct DesktopChange {
    const char* name;
    QStringList portal;  // the stand-in's arguments; none: no portal
    bool followed;       // whether the window follows the desktop's palette
};

void PrintTo(const DesktopChange& c, std::ostream* out) {
    *out << c.name;
}

class DesktopPaletteChange : public DesktopAppearance, public ::testing::WithParamInterface<DesktopChange> {};

// The desktop changes its own palette while the window is open, as its platform theme tells Qt:
// with no preference in the portal the window, Qt's controls and everything on screen turn dark and
// back, with no restart. A preference still wins, and the desktop's new palette counts once the
// preference is gone.
TEST_P(DesktopPaletteChange, TheWindowFollowsTheDesktopsPaletteUnlessThePortalPrefersOne) {
    const DesktopChange& c = GetParam();
    if (!c.portal.isEmpty()) {
        ASSERT_TRUE(portal.start(c.portal)) << "the stand-in portal did not start";
    }
    ASSERT_NO_FATAL_FAILURE(start());
    expectOnePalette(false, "on a light desktop");

    desktopTheme->change(desktopPalette(Desktop::dark));
    EXPECT_EQ(isDark(window()->color()), c.followed)
        << "the window is " << window()->color().name().toStdString() << " after the desktop's palette turned dark";
    settle();
    expectOnePalette(c.followed, "after the desktop's palette turned dark");
    if (!c.followed) {
        portal.set(0);  // no preference any more: the desktop's palette, dark now
        ASSERT_TRUE(waitForDark(true)) << "the window is still " << window()->color().name().toStdString()
                                       << " a second after the portal's preference went";
        settle();
        expectOnePalette(true, "the portal's preference gone, on the dark desktop");
    }

    desktopTheme->change(desktopPalette(Desktop::light));
    EXPECT_FALSE(isDark(window()->color()))
        << "the window is " << window()->color().name().toStdString() << " after the desktop's palette turned light";
    settle();
    expectOnePalette(false, "after the desktop's palette turned light again");
}

INSTANTIATE_TEST_SUITE_P(Cases, DesktopPaletteChange,
                         ::testing::Values(DesktopChange{"NoPortal", {}, true},
                                           DesktopChange{"NoPreference", {"0"}, true},
                                           DesktopChange{"PortalPrefersLight", {"2"}, false}),
                         [](const ::testing::TestParamInfo<DesktopChange>& info) {
                             return std::string(info.param.name);
                         });

// Every colour role of the Theme, in each palette; a layer of a surface: a role (or the group box's
// own shade) at an opacity, optionally made lighter or darker as the screens do for a state.
struct Layer {
    const char* role;
    double opacity = 1;
    int lighter = 100;
    int darker = 100;
};
const QStringList roles =
    QStringLiteral(
        "windowBackground label secondary tertiary separator accent textOnAccent tint selectedOutline green "
        "orange red "
        "textBackground barBackground controlBackground controlPressed controlBorder focusRing dimming "
        "toastBackground shadow placeholder segmentTrack hoverOverlay pressedOverlay")
        .split(u' ');

// What the screens draw texts and symbols on, from the bottom layer up.
const std::map<std::string, std::vector<Layer>>& surfaces() {
    static const std::map<std::string, std::vector<Layer>> all = {
        {"window", {{"windowBackground"}}},  // also every sheet and the menu bar
        {"group box", {{"windowBackground"}, {"groupBox", 3.0 / 255}}},
        {"bar", {{"barBackground"}}},
        {"field", {{"textBackground"}}},  // also the menus and the command line
        {"control", {{"controlBackground"}}},
        {"control pressed", {{"controlPressed"}}},
        {"accent", {{"accent"}}},
        {"accent hovered", {{"accent", 1, 108}}},
        {"accent pressed", {{"accent", 1, 100, 115}}},
        {"toast", {{"windowBackground"}, {"toastBackground"}}},
        {"language row", {{"windowBackground"}, {"secondary", 0.08}}},
        {"language row hovered", {{"windowBackground"}, {"secondary", 0.08}, {"hoverOverlay"}}},
        {"language row pressed", {{"windowBackground"}, {"secondary", 0.08}, {"pressedOverlay"}}},
        {"card", {{"windowBackground"}, {"secondary", 0.06}}},
        {"card hovered", {{"windowBackground"}, {"secondary", 0.06}, {"hoverOverlay"}}},
        {"card pressed", {{"windowBackground"}, {"secondary", 0.06}, {"pressedOverlay"}}},
        {"manage row hovered", {{"windowBackground"}, {"secondary", 0.06}, {"hoverOverlay"}}},
        {"manage row pressed", {{"windowBackground"}, {"secondary", 0.06}, {"pressedOverlay"}}},
        {"accent card", {{"windowBackground"}, {"tint", 0.08}}},
        {"selected mode card", {{"windowBackground"}, {"tint", 0.10}}},
        {"selected mode card hovered", {{"windowBackground"}, {"tint", 0.10}, {"hoverOverlay"}}},
        {"selected mode card pressed", {{"windowBackground"}, {"tint", 0.10}, {"pressedOverlay"}}},
        {"sample bubble", {{"windowBackground"}, {"tint", 0.07}}},
        {"success banner", {{"windowBackground"}, {"green", 0.10}}},
        {"failure banner", {{"windowBackground"}, {"red", 0.10}}},
        {"badge", {{"windowBackground"}, {"green", 0.18}}},  // on its own ground, whatever the card's state
        {"borderless hovered", {{"windowBackground"}, {"tint", 0.07}}},
        {"borderless pressed", {{"windowBackground"}, {"tint", 0.14}}},
        {"bar button hovered", {{"barBackground"}, {"tint", 0.07}}},
        {"bar button pressed", {{"barBackground"}, {"tint", 0.14}}},
        {"segment track", {{"windowBackground"}, {"segmentTrack"}}},
        {"segment track in a section", {{"windowBackground"}, {"secondary", 0.06}, {"segmentTrack"}}},
        {"segment pressed", {{"windowBackground"}, {"segmentTrack"}, {"pressedOverlay"}}},
        {"selected command", {{"textBackground"}, {"tint", 0.35}}},
        {"check box", {{"textBackground"}}},  // also the stepper's box
        // Outlines and marks as drawn: a border over what lies under its rectangle, not over its fill.
        {"selected outline", {{"windowBackground"}, {"selectedOutline"}}},
        {"selected outline hovered", {{"windowBackground"}, {"selectedOutline"}, {"hoverOverlay"}}},
        {"selected outline pressed", {{"windowBackground"}, {"selectedOutline"}, {"pressedOverlay"}}},
        {"check mark", {{"textBackground"}, {"label", 210.0 / 255, 100, 120}}},  // Fusion's, from the text colour
    };
    return all;
}

struct Pair {
    const char* role;
    std::vector<const char*> on;
    double minimum;  // 4.5 text, 3 symbols, outlines and focus rings
};
const std::vector<Pair>& pairs() {
    static const std::vector<Pair> all = {
        {"label",
         {"window",
          "group box",
          "bar",
          "field",
          "control",
          "control pressed",
          "toast",
          "language row",
          "language row hovered",
          "language row pressed",
          "card",
          "card hovered",
          "card pressed",
          "manage row hovered",
          "manage row pressed",
          "accent card",
          "selected mode card",
          "selected mode card hovered",
          "selected mode card pressed",
          "sample bubble",
          "success banner",
          "failure banner",
          "segment track",
          "segment track in a section",
          "segment pressed",
          "selected command"},
         4.5},
        {"secondary",
         {"window", "group box", "field", "card", "card hovered", "card pressed", "manage row hovered",
          "manage row pressed", "control pressed", "accent card", "selected mode card", "selected mode card hovered",
          "selected mode card pressed"},
         4.5},
        {"placeholder", {"field"}, 4.5},
        {"tertiary", {"window", "language row", "card"}, 4.5},
        {"tint",
         {"window", "group box", "bar", "borderless hovered", "borderless pressed", "bar button hovered",
          "bar button pressed"},
         4.5},
        {"textOnAccent", {"accent", "accent hovered", "accent pressed"}, 4.5},
        {"green", {"window", "group box", "card", "accent card", "badge"}, 4.5},
        {"orange", {"window", "group box", "card"}, 4.5},
        {"red", {"window", "group box", "card", "manage row hovered", "manage row pressed", "control pressed"}, 4.5},
        // Symbols.
        {"tint",
         {"accent card", "selected mode card", "selected mode card hovered", "selected mode card pressed",
          "sample bubble", "card", "manage row hovered", "manage row pressed", "control pressed"},
         3},
        {"tertiary",
         {"language row hovered", "language row pressed", "manage row hovered", "manage row pressed",
          "control pressed"},
         3},
        {"green", {"success banner"}, 3},
        {"red", {"failure banner"}, 3},
        // Focus rings; the outlines of fields, check boxes, steppers and the selected segment.
        {"focusRing",
         {"window", "group box", "bar", "field", "check box", "control", "segment track", "segment track in a section",
          "language row", "card", "accent card", "selected mode card"},
         3},
        {"controlBorder",
         {"window", "group box", "field", "check box", "control", "segment track", "segment track in a section"},
         3},
    };
    return all;
}

// Outlines and marks that alone tell which one is chosen or checked, as drawn, against what lies on
// either side of them: 3:1. The chosen language row and mode card are outlined in selectedOutline;
// the shade of a hovered or pressed card lies over its outline as over its fill.
const std::vector<std::pair<const char*, std::vector<const char*>>>& edges() {
    static const std::vector<std::pair<const char*, std::vector<const char*>>> all = {
        {"selected outline", {"window", "language row", "selected mode card"}},
        {"selected outline hovered", {"window", "language row hovered", "selected mode card hovered"}},
        {"selected outline pressed", {"window", "language row pressed", "selected mode card pressed"}},
        {"check mark", {"check box"}},
    };
    return all;
}

class ThemeContrast : public DesktopAppearance, public ::testing::WithParamInterface<bool> {
  protected:
    std::unique_ptr<QObject> themeHolder;
    // The Theme singleton of the app's engine, as the screens see it.
    QObject* theme() {
        if (!themeHolder) {
            QQmlComponent reader(engine.get());
            reader.setData("import QtQuick\nimport Mossgate\nQtObject { readonly property QtObject theme: Theme }",
                           QUrl(QStringLiteral("qrc:/appearance-tests/ThemeReader.qml")));
            themeHolder.reset(reader.create());
            if (!themeHolder) ADD_FAILURE() << reader.errorString().toStdString();
        }
        return themeHolder ? themeHolder->property("theme").value<QObject*>() : nullptr;
    }
    void TearDown() override {
        themeHolder.reset();
        DesktopAppearance::TearDown();
    }
    QColor role(const char* name) {
        if (std::string_view(name) == "groupBox") return QColor(0, 0, 0);  // Fusion's shade of a group box
        return theme()->property(name).value<QColor>();
    }
    QColor surface(const std::string& name) {
        QColor colour;
        for (const Layer& layer : surfaces().at(name)) {
            const QColor c = role(layer.role).lighter(layer.lighter).darker(layer.darker);
            colour = colour.isValid() ? over(c, colour, layer.opacity) : c;
        }
        return colour;
    }
};

TEST_P(ThemeContrast, EveryTextAndSymbolStandsOutFromWhatItIsDrawnOn) {
    const bool dark = GetParam();
    ASSERT_TRUE(portal.start({dark ? "1" : "2"}));
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(theme());
    for (const QString& name : roles)
        EXPECT_TRUE(role(name.toLatin1().constData()).isValid()) << "Theme has no colour " << name.toStdString();
    EXPECT_EQ(isDark(role("windowBackground")), dark) << "the " << (dark ? "dark" : "light") << " palette's window is "
                                                      << role("windowBackground").name().toStdString();
    EXPECT_EQ(relativeLuminance(role("windowBackground")) < relativeLuminance(role("label")), dark);
    for (const Pair& pair : pairs())
        for (const char* on : pair.on) {
            const QColor behind = surface(on);
            const QColor colour = over(role(pair.role), behind);
            EXPECT_GE(contrastRatio(colour, behind), pair.minimum)
                << pair.role << " " << colour.name().toStdString() << " on " << on << " "
                << behind.name().toStdString();
        }
    for (const auto& [edge, neighbours] : edges())
        for (const char* neighbour : neighbours) {
            const QColor colour = surface(edge), beside = surface(neighbour);
            EXPECT_GE(contrastRatio(colour, beside), 3) << edge << " " << colour.name().toStdString() << " beside "
                                                        << neighbour << " " << beside.name().toStdString();
        }
}

INSTANTIATE_TEST_SUITE_P(Palettes, ThemeContrast, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Dark" : "Light"; });

// The outlines as the window draws them: the line at the middle of a box's left edge against the
// pixel just outside it and the box's own fill just inside.
class OutlinesOnScreen : public DesktopAppearance, public ::testing::WithParamInterface<bool> {
  protected:
    // `part` of the control named `name` ("background", "indicator") is a Rectangle with a border.
    void expectOutline(const char* what, const QString& name, const char* part, const QString& within = {}) {
        QQuickItem* control = item(name, within);
        ASSERT_TRUE(control) << what << ": no " << name.toStdString();
        auto* box = control->property(part).value<QQuickItem*>();
        ASSERT_TRUE(box) << what << ": no " << part;
        settle();
        const QImage shot = grab().convertToFormat(QImage::Format_RGB32);
        const qreal scale = shot.devicePixelRatio();
        const QRectF r = sceneRect(box);
        const int line = qRound(box->property("border").value<QObject*>()->property("width").toReal() * scale);
        const int x = qRound(r.left() * scale), y = qRound(r.center().y() * scale);
        const QColor outside = QColor::fromRgb(shot.pixel(x - 1, y)), edge = QColor::fromRgb(shot.pixel(x, y)),
                     inside = QColor::fromRgb(shot.pixel(x + line + 1, y));
        EXPECT_GE(contrastRatio(edge, outside), 3) << what << ": its outline " << edge.name().toStdString()
                                                   << " beside " << outside.name().toStdString() << " outside";
        EXPECT_GE(contrastRatio(edge, inside), 3) << what << ": its outline " << edge.name().toStdString() << " beside "
                                                  << inside.name().toStdString() << " inside";
    }
};

TEST_P(OutlinesOnScreen, TheChosenRowAndCardTheSelectedTabACheckBoxAndAStepperStandOut) {
    const bool dark = GetParam();
    ASSERT_TRUE(portal.start({dark ? "1" : "2"}));
    ASSERT_NO_FATAL_FAILURE(start(signedInConfig()));
    state().setLanguage(QStringLiteral("en"));
    state().goTo(AppState::FlowStep::ChooseLanguage);
    ASSERT_TRUE(waitForScreen("languageView"));
    expectOutline("the chosen language's row", "languageRow_en", "background");
    state().goTo(AppState::FlowStep::ChooseMode);
    ASSERT_TRUE(waitForScreen("modeView"));
    expectOutline("the chosen mode's card", "readOnlyCard", "background");
    state().setShowAdvanced(true);
    ASSERT_TRUE(waitForScreen("statusView"));
    expectOutline("the open tab's segment", "segment0", "background", "tabPicker");
    click("segment1", "tabPicker");
    ASSERT_TRUE(waitForScreen("safetyView"));
    expectOutline("a check box", "allowTrashToggle", "indicator");
    QQuickItem* stepper = item("stepper", "maxBodyCharsStepper");
    ASSERT_TRUE(stepper);
    revealInScrollView(stepper);
    expectOutline("a stepper", "stepper", "background", "maxBodyCharsStepper");
}

INSTANTIATE_TEST_SUITE_P(Palettes, OutlinesOnScreen, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Dark" : "Light"; });

// Colours come from the Theme only, so both palettes reach every screen.
TEST(ThemeColours, NoQmlFileButThemeNamesAColourOfItsOwn) {
    const QRegularExpression literal(QStringLiteral(
        R"re("#[0-9a-fA-F]{3,8}"|Qt\.(rgba|hsla|hsva)\(\s*[0-9.]|"(white|black|gray|grey|red|green|blue|yellow|orange|silver|lightgray|darkgray)")re"));
    int files = 0;
    QDirIterator qml(QStringLiteral(MOSSGATE_SOURCE_DIR "/src/app/qml"), {QStringLiteral("*.qml")}, QDir::Files,
                     QDirIterator::Subdirectories);
    while (qml.hasNext()) {
        const QString path = qml.next();
        ++files;
        if (path.endsWith(u"/Theme.qml")) continue;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        int line = 0;
        for (const QByteArray& text : file.readAll().split('\n')) {
            ++line;
            const auto match = literal.match(QString::fromUtf8(text));
            EXPECT_FALSE(match.hasMatch())
                << path.toStdString() << ":" << line << " names " << match.captured().toStdString();
        }
    }
    EXPECT_GT(files, 10);
}

}  // namespace
}  // namespace mossgate::testing
