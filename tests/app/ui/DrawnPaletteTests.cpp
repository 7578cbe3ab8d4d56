// Both palettes as a person reads them, measured on the pixels a real window draws: a field's hint
// beside typed text, the open tab on its track, the keyboard focus on check boxes and steppers,
// hover and press on cards and rows, one look for every push button, the notice over what it
// covers, the menus' separators, and the shades that Qt's own controls take from the palette.
#include <QGuiApplication>
#include <QPalette>
#include <QtMath>
#include <ostream>
#include <string_view>

#include "app/ThemePalette.hpp"
#include "app/ui/PortalStandInProcess.hpp"
#include "app/ui/UiTestSupport.hpp"

namespace mossgate::testing {
namespace {

using Step = AppState::FlowStep;

// Apart enough that a person sees the change: rest to hover, and press from both.
constexpr double visibleChange = 1.1;

class DrawnPalette : public UiTest {
  protected:
    PortalStandInProcess portal;
    bool dark = false;

    void TearDown() override {
        UiTest::TearDown();
        portal.stop();
    }

    // The window up over `config`, dark or light as the desktop's appearance setting asks.
    void startIn(bool inDark, const AppConfig& config = {}) {
        dark = inDark;
        ASSERT_TRUE(portal.start({dark ? "1" : "2"})) << "the stand-in portal did not start";
        fixture.writeConfig(config);
        ASSERT_NO_FATAL_FAILURE(startApp());
        ASSERT_EQ(relativeLuminance(window()->color()) < 0.2, dark) << "the window is " << paletteName();
    }
    std::string paletteName() const { return dark ? "dark" : "light"; }

    // The window as drawn now.
    QImage shot() { return grab().convertToFormat(QImage::Format_RGB32); }
    static QColor at(const QImage& image, QPointF point) {
        const qreal scale = image.devicePixelRatio();
        return QColor::fromRgb(image.pixel(qFloor(point.x() * scale), qFloor(point.y() * scale)));
    }
    // The colour a text's glyphs are drawn in: the pixel of `box` that stands out most from `ground`.
    static QColor ink(const QImage& image, const QRectF& box, const QColor& ground) {
        const qreal scale = image.devicePixelRatio();
        const QRect pixels = QRectF(box.topLeft() * scale, box.size() * scale).toAlignedRect() & image.rect();
        QColor found = ground;
        for (int y = pixels.top(); y <= pixels.bottom(); ++y)
            for (int x = pixels.left(); x <= pixels.right(); ++x) {
                const QColor c = QColor::fromRgb(image.pixel(x, y));
                if (contrastRatio(c, ground) > contrastRatio(found, ground)) found = c;
            }
        return found;
    }
    // A point of a control's own fill: inside its left edge (past any outline), clear of its content.
    static QPointF fillPoint(const QQuickItem* control) {
        const QRectF r = sceneRect(control);
        return {r.left() + 5, r.center().y()};
    }

    // Keyboard focus moved to `target` with Tab, as a person does.
    bool tabTo(const QQuickItem* target) {
        for (int i = 0; i < 60 && window()->activeFocusItem() != target; ++i) key(Qt::Key_Tab);
        return window()->activeFocusItem() == target;
    }
    void pointerAway() {
        QTest::mouseMove(window(), QPoint(2, window()->height() - 2));
        QTest::qWait(20);
    }

    void openAdvancedTab(int index, const char* view) {
        if (!shown(QStringLiteral("advancedView"))) {
            state().setShowAdvanced(true);
            ASSERT_TRUE(waitForScreen("statusView"));
        }
        if (index > 0) {
            click(QStringLiteral("segment%1").arg(index), "tabPicker");
            ASSERT_TRUE(waitForScreen(view));
        }
    }
    void expectReadable(const QImage& image, const std::string& when) {
        for (const std::string& fault : unreadableTexts(image)) ADD_FAILURE() << when << ": unreadable " << fault;
    }
};

class InBothPalettes : public DrawnPalette, public ::testing::WithParamInterface<bool> {};

struct Look {
    bool dark;
    const char* language;
};
void PrintTo(const Look& look, std::ostream* out) {
    *out << (look.dark ? "dark, " : "light, ") << look.language;
}
class InBothPalettesAndLanguages : public DrawnPalette, public ::testing::WithParamInterface<Look> {
  protected:
    void startIn(const AppConfig& base = {}) {
        AppConfig config = base;
        config.language = std::string_view(GetParam().language) == "ja" ? AppLanguage::japanese : AppLanguage::english;
        DrawnPalette::startIn(GetParam().dark, config);
    }
    bool japanese() const { return std::string_view(GetParam().language) == "ja"; }
};

// A field's placeholder is a hint: readable on the field (4.5:1) and apart from typed text (1.8:1).
class Hints : public InBothPalettesAndLanguages {};
TEST_P(Hints, APlaceholderReadsAsAHintAndNotAsTypedText) {
    ASSERT_NO_FATAL_FAILURE(startIn());
    state().goTo(Step::SignIn);
    ASSERT_TRUE(waitForScreen("signInView"));
    QQuickItem* email = item("emailField");
    QQuickItem* password = item("passwordField");
    ASSERT_TRUE(email && password);
    // The hint is the field's own text item that shows the placeholder.
    const auto hintOf = [](QQuickItem* field) -> QQuickItem* {
        for (QQuickItem* child : field->childItems())
            if (child->inherits("QQuickText") && child->isVisible() &&
                child->property("text") == field->property("placeholderText"))
                return child;
        return nullptr;
    };
    const auto textBox = [](QQuickItem* field) {
        return sceneRect(field).adjusted(
            field->property("leftPadding").toReal(), field->property("topPadding").toReal(),
            -field->property("rightPadding").toReal(), -field->property("bottomPadding").toReal());
    };
    // No cursor in either field.
    window()->contentItem()->forceActiveFocus();
    settle(100);
    QImage image = shot();
    // The field itself, right of its short hint.
    const QColor field = at(image, {sceneRect(email).right() - 6, sceneRect(email).center().y()});
    struct Hint {
        std::string what;
        QColor colour;
    };
    std::vector<Hint> hints;
    for (QQuickItem* f : {email, password}) {
        QQuickItem* hint = hintOf(f);
        ASSERT_TRUE(hint) << f->objectName().toStdString() << " shows no placeholder";
        hints.push_back(
            {"\"" + hint->property("text").toString().toStdString() + "\"", ink(image, sceneRect(hint), field)});
    }

    typeText("emailField", "someone@icloud.com");
    fixture.keychain().save("abcd-efgh-ijkl-mnop", "someone@icloud.com");
    state().loadKeychainState();
    ASSERT_TRUE(waitUntil([&] { return state().hasSavedPassword(); }));
    window()->contentItem()->forceActiveFocus();
    settle(100);
    image = shot();
    QQuickItem* saved = hintOf(password);
    ASSERT_TRUE(saved) << "no placeholder for a saved password";
    hints.push_back(
        {"\"" + saved->property("text").toString().toStdString() + "\"", ink(image, sceneRect(saved), field)});
    const QColor typed = ink(image, textBox(email), field);

    for (const Hint& hint : hints) {
        EXPECT_GE(contrastRatio(hint.colour, field), 4.5)
            << "the hint " << hint.what << " in " << hint.colour.name().toStdString() << " on the field "
            << field.name().toStdString();
        EXPECT_GE(contrastRatio(hint.colour, typed), 1.8)
            << "the hint " << hint.what << " in " << hint.colour.name().toStdString() << " beside typed text in "
            << typed.name().toStdString() << ": " << contrastRatio(hint.colour, typed) << ":1";
    }
}

// The open tab has a fill of its own, 1.2:1 from the track, also where the keyboard focus is on
// another tab: the Advanced sheet's tab bar and the Manage tab's language picker.
class OpenTab : public InBothPalettesAndLanguages {};
TEST_P(OpenTab, TheOpenSegmentHasAFillThatStandsApartFromTheTrack) {
    fixture.registerWithClaude();
    ASSERT_NO_FATAL_FAILURE(startIn(signedInConfig()));
    ASSERT_TRUE(waitForScreen("homeView"));
    const auto expectFilled = [&](const char* what, const char* picker, int open) {
        QQuickItem* opened = item(QStringLiteral("segment%1").arg(open), picker);
        QQuickItem* other = item(QStringLiteral("segment%1").arg(1 - open), picker);
        ASSERT_TRUE(opened && other);
        ASSERT_TRUE(tabTo(other));  // the focus ring on the other segment
        settle(100);
        const QImage image = shot();
        const QColor fill = at(image, fillPoint(opened)), track = at(image, fillPoint(other));
        EXPECT_GE(contrastRatio(fill, track), 1.2)
            << what << ": the open segment " << fill.name().toStdString() << " on the track "
            << track.name().toStdString() << ", " << contrastRatio(fill, track) << ":1";
        expectReadable(image, what);
    };
    ASSERT_NO_FATAL_FAILURE(openAdvancedTab(0, "statusView"));
    expectFilled("the tab bar", "tabPicker", 0);
    ASSERT_NO_FATAL_FAILURE(openAdvancedTab(3, "manageView"));
    expectFilled("the language picker", "languagePicker", japanese() ? 1 : 0);
}

// The keyboard focus on a check box and on a stepper is the 2-pixel ring that cards, rows and
// fields have, 3:1 from what is around it.
class FocusRing : public InBothPalettes {};
TEST_P(FocusRing, CheckBoxesAndSteppersShowTheRingOfTheOtherControls) {
    ASSERT_NO_FATAL_FAILURE(startIn(GetParam(), signedInConfig()));
    ASSERT_NO_FATAL_FAILURE(openAdvancedTab(1, "safetyView"));
    const struct {
        const char* what;
        const char* name;
        const char* within;
        const char* box;
    } controls[] = {
        {"a check box", "allowMoveToggle", "", "indicator"},
        {"a stepper", "stepper", "maxBodyCharsStepper", "background"},
    };
    for (const auto& c : controls) {
        QQuickItem* control = item(c.name, c.within);
        ASSERT_TRUE(control) << c.what;
        auto* box = control->property(c.box).value<QQuickItem*>();
        ASSERT_TRUE(box) << c.what;
        revealInScrollView(control);
        settle(100);
        const QImage before = shot();
        ASSERT_TRUE(tabTo(control)) << c.what << " takes no keyboard focus";
        settle(100);
        const QImage after = shot();
        const QRectF r = sceneRect(box);
        // Across the box's left edge: the ring 2 to 3 px outside it, the ground 6 px outside.
        const qreal y = r.center().y();
        const QPointF middle(r.left() - 2, y), ground(r.left() - 6, y);
        EXPECT_GE(contrastRatio(at(after, middle), at(after, ground)), 3)
            << c.what << " with the focus: " << at(after, middle).name().toStdString() << " beside "
            << at(after, ground).name().toStdString() << " around it";
        EXPECT_GE(contrastRatio(at(after, middle), at(before, middle)), 3)
            << c.what << ": " << at(before, middle).name().toStdString() << " without the focus, "
            << at(after, middle).name().toStdString() << " with it";
    }
}

// A card or row under the pointer, and pressed, looks so: each state 1.1:1 from the others, every
// text on it still readable.
class HoverAndPress : public InBothPalettes {};
TEST_P(HoverAndPress, CardsAndRowsShowHoverAndPress) {
    fixture.registerWithClaude();
    ASSERT_NO_FATAL_FAILURE(startIn(GetParam(), signedInConfig()));
    const auto expectStates = [&](const char* name) {
        QQuickItem* control = item(name);
        ASSERT_TRUE(control) << name;
        revealInScrollView(control);
        pointerAway();
        ASSERT_TRUE(waitUntil([&] { return !control->property("hovered").toBool(); }));
        const QPointF point = fillPoint(control);
        const QPoint centre = sceneRect(control).center().toPoint();
        const QColor rest = at(shot(), point);
        QTest::mouseMove(window(), centre);
        ASSERT_TRUE(waitUntil([&] { return control->property("hovered").toBool(); })) << name << " not hovered";
        const QImage hoverShot = shot();
        QTest::mousePress(window(), Qt::LeftButton, Qt::NoModifier, centre);
        ASSERT_TRUE(waitUntil([&] { return control->property("down").toBool(); })) << name << " not down";
        const QImage pressShot = shot();
        // Let go elsewhere: no click.
        pointerAway();
        QTest::mouseRelease(window(), Qt::LeftButton, Qt::NoModifier, QPoint(2, window()->height() - 2));
        ASSERT_TRUE(waitUntil([&] { return !control->property("down").toBool(); }));
        const QColor hover = at(hoverShot, point), pressed = at(pressShot, point);
        const std::string looks = std::string(name) + ": at rest " + rest.name().toStdString() + ", hovered " +
                                  hover.name().toStdString() + ", pressed " + pressed.name().toStdString();
        EXPECT_GE(contrastRatio(hover, rest), visibleChange) << looks;
        EXPECT_GE(contrastRatio(pressed, rest), visibleChange) << looks;
        EXPECT_GE(contrastRatio(pressed, hover), visibleChange) << looks;
        expectReadable(hoverShot, std::string(name) + " hovered");
        expectReadable(pressShot, std::string(name) + " pressed");
    };
    state().goTo(Step::ChooseLanguage);
    ASSERT_TRUE(waitForScreen("languageView"));
    for (const char* row : {"languageRow_en", "languageRow_ja"}) expectStates(row);
    state().goTo(Step::ChooseMode);
    ASSERT_TRUE(waitForScreen("modeView"));
    for (const char* card : {"readOnlyCard", "allowChangesCard"}) expectStates(card);
    state().goTo(Step::Home);
    ASSERT_TRUE(waitForScreen("homeView"));
    ASSERT_NO_FATAL_FAILURE(openAdvancedTab(3, "manageView"));
    for (const char* row : {"testConnectionRow", "deletePasswordRow"}) expectStates(row);
}

// The sheet's Close and the log's Clear are the app's flat push button, as every other button:
// one fill, the control colour, from top to bottom.
class OneButtonLook : public InBothPalettes {};
TEST_P(OneButtonLook, CloseAndClearAreDrawnAsTheAppsOtherButtons) {
    ASSERT_NO_FATAL_FAILURE(startIn(GetParam(), signedInConfig()));
    const QColor control = (dark ? ThemePalette::dark() : ThemePalette::light()).controlBackground;
    const auto expectFlat = [&](const char* name) {
        QQuickItem* button = item(name);
        ASSERT_TRUE(button) << name;
        auto* background = button->property("background").value<QQuickItem*>();
        ASSERT_TRUE(background) << name;
        pointerAway();
        settle(100);
        const QImage image = shot();
        const QRectF r = sceneRect(background);
        for (const QPointF point : {QPointF(r.left() + 5, r.top() + 3), QPointF(r.left() + 5, r.center().y()),
                                    QPointF(r.left() + 5, r.bottom() - 4)})
            EXPECT_EQ(at(image, point).name().toStdString(), control.name().toStdString())
                << name << " at " << point.y() - r.top() << " px of " << r.height();
    };
    ASSERT_NO_FATAL_FAILURE(openAdvancedTab(0, "statusView"));
    expectFlat("closeButton");
    ASSERT_NO_FATAL_FAILURE(openAdvancedTab(2, "logsView"));
    expectFlat("clearButton");
}

// The notice over the connect screen's last button: it hides what lies under it (the capsule looks
// the same with or without the button beneath), and it stands apart from it by its fill or by its
// shadow (1.3:1).
class Notice : public InBothPalettes {};
TEST_P(Notice, TheNoticeHidesWhatIsUnderItAndStandsApartFromIt) {
    fixture.settings.toastDuration = std::chrono::minutes(1);
    ASSERT_NO_FATAL_FAILURE(startIn(GetParam(), signedInConfig()));
    ASSERT_TRUE(waitForScreen("connectAIView"));
    click("otherAppsDisclosure");
    // Scrolled as the click on Copy scrolls it, so the notice lies where it will.
    revealInScrollView(item("copyCommandButton"));
    settle();
    const QImage under = shot();
    click("copyCommandButton");
    QObject* toast = find("toast");
    ASSERT_TRUE(waitUntil([&] { return toast->property("opened").toBool(); })) << "no notice";
    settle();
    const QImage over = shot();
    expectReadable(over, "the notice");
    QQuickItem* button = item("finishButton");
    ASSERT_TRUE(button);
    button->setOpacity(0);  // out of sight, its place kept
    settle(100);
    const QImage without = shot();

    const QRectF capsule = sceneRect(toast->property("background").value<QQuickItem*>());
    ASSERT_TRUE(capsule.intersects(sceneRect(button))) << "the notice is not over the button";
    // The capsule's straight middle part, inside its outline.
    const qreal end = capsule.height() / 2;
    int differing = 0;
    for (qreal y = capsule.top() + 2; y < capsule.bottom() - 2; ++y)
        for (qreal x = capsule.left() + end; x < capsule.right() - end; ++x)
            differing += at(over, {x, y}) != at(without, {x, y});
    EXPECT_EQ(differing, 0) << "pixels of the notice show what lies under it";

    // Along its upper edge, where the button's text runs under it.
    double fillApart = 100;
    std::string fills;
    for (const qreal x : {capsule.left() + end, capsule.center().x(), capsule.right() - end}) {
        const QPointF point(x, capsule.top() + 5);
        fillApart = std::min(fillApart, contrastRatio(at(over, point), at(under, point)));
        fills += " " + at(over, point).name().toStdString() + " over " + at(under, point).name().toStdString();
    }
    const QPointF below(capsule.center().x(), capsule.bottom() + 1);
    const double shadowApart = contrastRatio(at(over, below), at(under, below));
    EXPECT_GE(std::max(fillApart, shadowApart), 1.3)
        << "the capsule" << fills << " (" << fillApart << ":1); its shadow " << at(over, below).name().toStdString()
        << " over " << at(under, below).name().toStdString() << " (" << shadowApart << ":1)";
}

// A menu's separator shows on the menu as it does in the light palette (1.7:1).
class MenuSeparators : public InBothPalettes {};
TEST_P(MenuSeparators, ASeparatorStandsOutFromItsMenu) {
    ASSERT_NO_FATAL_FAILURE(startIn(GetParam()));
    ASSERT_TRUE(waitUntil([&] { return find("helpMenu") != nullptr; }));
    key(Qt::Key_F10);
    QObject* menu = find("appMenu");
    ASSERT_TRUE(waitUntil([&] { return menu->property("opened").toBool(); }));
    settle();
    QQuickItem* separator = nullptr;
    for (QObject* o : everything())
        if (auto* i = qobject_cast<QQuickItem*>(o); i && i->inherits("QQuickMenuSeparator") && onScreen(i))
            separator = i;
    ASSERT_TRUE(separator) << "no separator in the open menu";
    auto* line = separator->property("contentItem").value<QQuickItem*>();
    ASSERT_TRUE(line);
    const QImage image = shot();
    const QRectF r = sceneRect(line);
    // Below the separator lies the next item, not the current (highlighted) first one.
    const QColor drawn = at(image, {r.center().x(), r.top() + 0.5}),
                 menuGround = at(image, {r.center().x(), r.bottom() + 2});
    EXPECT_GE(contrastRatio(drawn, menuGround), 1.7)
        << "the separator " << drawn.name().toStdString() << " on the menu " << menuGround.name().toStdString() << ": "
        << contrastRatio(drawn, menuGround) << ":1";
    key(Qt::Key_Escape);
}

// The palette that Qt's own controls take: Light lighter than Button (as far as Button leaves
// room), Midlight between them, Mid between Button and Dark, Dark darker than Button, Shadow the
// darkest. The scroll bars, which Fusion draws in Mid, still show.
class Shades : public InBothPalettes {};
TEST_P(Shades, TheShadeRolesRunInQtsDocumentedOrder) {
    ASSERT_NO_FATAL_FAILURE(startIn(GetParam()));
    const QPalette qt = QGuiApplication::palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const auto l = [&](QPalette::ColorRole role) { return relativeLuminance(qt.color(group, role)); };
        const auto name = [&](QPalette::ColorRole role) { return qt.color(group, role).name().toStdString(); };
        const std::string shades = "group " + std::to_string(group) + ": Light " + name(QPalette::Light) +
                                   ", Midlight " + name(QPalette::Midlight) + ", Button " + name(QPalette::Button) +
                                   ", Mid " + name(QPalette::Mid) + ", Dark " + name(QPalette::Dark) + ", Shadow " +
                                   name(QPalette::Shadow);
        EXPECT_GE(l(QPalette::Light), l(QPalette::Midlight)) << shades;
        EXPECT_GE(l(QPalette::Midlight), l(QPalette::Button)) << shades;
        if (qt.color(group, QPalette::Button) != QColor(Qt::white)) {
            EXPECT_GT(l(QPalette::Light), l(QPalette::Button)) << shades;
        }
        EXPECT_GT(l(QPalette::Button), l(QPalette::Mid)) << shades;
        EXPECT_GT(l(QPalette::Mid), l(QPalette::Dark)) << shades;
        EXPECT_GE(l(QPalette::Dark), l(QPalette::Shadow)) << shades;
    }

    state().goTo(Step::SignIn);
    ASSERT_TRUE(waitForScreen("signInView"));
    click("guideButton");
    ASSERT_TRUE(waitUntil([&] { return find("guideSheet")->property("opened").toBool(); }));
    settle();
    QQuickItem* handle = nullptr;
    for (QObject* o : everything())
        if (auto* bar = qobject_cast<QQuickItem*>(o);
            bar && bar->inherits("QQuickScrollBar") && onScreen(bar) && isInside(bar, find("guideSheet")))
            handle = bar->property("contentItem").value<QQuickItem*>();
    ASSERT_TRUE(handle) << "the guide shows no scroll bar";
    const QImage image = shot();
    const QRectF r = sceneRect(handle);
    const QColor drawn = at(image, r.center()), beside = at(image, {r.left() - 4, r.center().y()});
    EXPECT_GE(contrastRatio(drawn, beside), 2)
        << "the scroll bar's handle " << drawn.name().toStdString() << " beside " << beside.name().toStdString();
}

std::string paletteName(const ::testing::TestParamInfo<bool>& info) {
    return info.param ? "Dark" : "Light";
}
std::string lookName(const ::testing::TestParamInfo<Look>& info) {
    return std::string(info.param.dark ? "Dark" : "Light") +
           (std::string_view(info.param.language) == "ja" ? "Japanese" : "English");
}
const auto palettes = ::testing::Values(false, true);
const auto looks = ::testing::Values(Look{false, "en"}, Look{false, "ja"}, Look{true, "en"}, Look{true, "ja"});
INSTANTIATE_TEST_SUITE_P(Looks, Hints, looks, lookName);
INSTANTIATE_TEST_SUITE_P(Looks, OpenTab, looks, lookName);
INSTANTIATE_TEST_SUITE_P(Palettes, FocusRing, palettes, paletteName);
INSTANTIATE_TEST_SUITE_P(Palettes, HoverAndPress, palettes, paletteName);
INSTANTIATE_TEST_SUITE_P(Palettes, OneButtonLook, palettes, paletteName);
INSTANTIATE_TEST_SUITE_P(Palettes, Notice, palettes, paletteName);
INSTANTIATE_TEST_SUITE_P(Palettes, MenuSeparators, palettes, paletteName);
INSTANTIATE_TEST_SUITE_P(Palettes, Shades, palettes, paletteName);

}  // namespace
}  // namespace mossgate::testing
