#pragma once

// A real Mossgate window for tests: the app's own MossgateApp and QML module over an AppState made
// by the test (StateFixture's stand-ins, or the real Dovecot and keyring), found by object names
// and driven with QTest key and mouse events. Any Qt warning (a QML error, an unknown icon name, a
// binding loop) is recorded, and UiTest fails the test on it.
//
//   UiTest (gtest fixture):
//     fixture.writeConfig(...);                  // what the app finds at start (StateFixture)
//     startApp();                                // window up, first frame drawn
//     click("getStartedButton");                 // mouse click in the middle of the item
//     ASSERT_TRUE(waitForScreen("signInView"));   // the fade finished
//     typeText("emailField", "a@b.c"); key(Qt::Key_Return);
//     EXPECT_EQ(text("heroTitle", "signInView"), "Sign in to iCloud");

#include <gtest/gtest.h>

#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QKeyEvent>
#include <QMutex>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QTest>
#include <QTextLayout>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/AppState.hpp"
#include "app/AppStateTestSupport.hpp"
#include "app/ui/MossgateApp.hpp"

namespace mossgate::testing {

// Collects every warning, critical and fatal message of the process while it exists.
class WarningTrap {
  public:
    WarningTrap() {
        self() = this;
        previous_ = qInstallMessageHandler(&WarningTrap::handle);
    }
    ~WarningTrap() {
        qInstallMessageHandler(previous_);
        self() = nullptr;
    }
    std::vector<std::string> take() {
        QMutexLocker lock(&mutex_);
        return std::exchange(messages_, {});
    }

  private:
    static WarningTrap*& self() {
        static WarningTrap* trap = nullptr;
        return trap;
    }
    static bool harmless(const QString& text) {
        // The platform's own remarks on a headless run, not faults of the app.
        return text.contains(u"XDG_RUNTIME_DIR") || text.contains(u"This plugin does not support") ||
               text.contains(u"propagateSizeHints");
    }
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        WarningTrap* trap = self();
        if (trap && type != QtDebugMsg && type != QtInfoMsg && !harmless(text)) {
            QMutexLocker lock(&trap->mutex_);
            trap->messages_.push_back(text.toStdString());
        }
        if (trap && trap->previous_) trap->previous_(type, context, text);
    }

    QtMessageHandler previous_ = nullptr;
    QMutex mutex_;
    std::vector<std::string> messages_;
};

// The lines of a text as Qt Quick's Text lays it out `width` wide; a paragraph's last line ends
// with a line separator. For an item: its text and font in the width inside its paddings.
inline QStringList laidOutLines(QString content, const QFont& font, qreal width,
                                QTextOption::WrapMode wrap = QTextOption::WrapAtWordBoundaryOrAnywhere,
                                bool designMetrics = true) {
    content.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(content, font);
    QTextOption option;
    option.setWrapMode(wrap);
    option.setUseDesignMetrics(designMetrics);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines << content.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    return lines;
}
inline QStringList laidOutLines(const QQuickItem* text) {
    return laidOutLines(
        text->property("text").toString(), text->property("font").value<QFont>(),
        text->width() - text->property("leftPadding").toReal() - text->property("rightPadding").toReal(),
        static_cast<QTextOption::WrapMode>(text->property("wrapMode").toInt()),
        text->property("renderType").toInt() == 0);  // Text.QtRendering
}
inline bool isJapanese(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x3040 && u <= 0x30FF) || (u >= 0x4E00 && u <= 0x9FFF);
}
inline bool isKatakana(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x30A1 && u <= 0x30FA) || (u >= 0x30FC && u <= 0x30FE) || (u >= 0xFF66 && u <= 0xFF9F);
}

// What is wrong with these lines of a Japanese text: each paragraph's last line of three
// characters or fewer, each katakana word split.
inline std::vector<std::string> breakFaults(const QStringList& lines) {
    std::vector<std::string> faults;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        const bool ends = i + 1 == lines.size() || lines[i].endsWith(QChar::LineSeparator);
        const bool starts = i == 0 || lines[i - 1].endsWith(QChar::LineSeparator);
        if (ends && !starts && line.toUcs4().size() <= 3)
            faults.push_back("last line \"" + line.toStdString() + "\" alone");
        if (!ends && !line.isEmpty() && !lines[i + 1].isEmpty() && isKatakana(line.back()) &&
            isKatakana(lines[i + 1].front()))
            faults.push_back("a katakana word split after \"" + line.toStdString() + "\"");
    }
    return faults;
}

// WCAG 2.1's relative luminance of an opaque sRGB colour, and the contrast ratio of two.
inline double relativeLuminance(const QColor& c) {
    auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}
inline double contrastRatio(const QColor& a, const QColor& b) {
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
// `top` drawn over the opaque `below` at its own opacity times `opacity`, blended as Qt Quick does.
inline QColor over(const QColor& top, const QColor& below, double opacity = 1) {
    const double a = top.alphaF() * opacity;
    auto mix = [a](double t, double b) { return static_cast<float>(t * a + b * (1 - a)); };
    return QColor::fromRgbF(mix(top.redF(), below.redF()), mix(top.greenF(), below.greenF()),
                            mix(top.blueF(), below.blueF()));
}
// WCAG's large text: 18 pt (24 px), or 14 pt (18.67 px) bold.
inline bool isLargeText(const QFont& font) {
    const double px = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96 / 72;
    return px >= 24 || (px >= 18.66 && font.weight() >= QFont::Bold);
}

class UiTest : public ::testing::Test {
  protected:
    StateFixture fixture;
    WarningTrap warnings;
    std::unique_ptr<MossgateApp> app;
    std::unique_ptr<QQmlApplicationEngine> engine;

    void TearDown() override {
        stopApp();
        for (const std::string& message : warnings.take()) ADD_FAILURE() << "Qt warning: " << message;
    }

    // Puts the window up over fixture.makeState() (or `makeState`) and waits for its first frame.
    void startApp(MossgateApp::StateFactory makeState = {}) {
        if (!makeState) makeState = [this] { return fixture.makeState(); };
        app = std::make_unique<MossgateApp>(std::move(makeState));
        engine = std::make_unique<QQmlApplicationEngine>();
        ASSERT_TRUE(app->load(*engine)) << "the window did not load";
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window()));
        settle();
    }

    void stopApp() {
        if (!engine) return;
        engine.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        app.reset();
    }

    AppState& state() { return app->state(); }
    QQuickWindow* window() const { return app->window(); }

    // Lets animations (the 0.25 s fade, a sheet opening) and the render thread catch up.
    void settle(int ms = 350) { QTest::qWait(ms); }

    // Every item and object under the window: the visual tree (screens, popups in the overlay) and
    // the object tree (dialogs, actions).
    std::vector<QObject*> everything() const {
        std::vector<QObject*> out;
        QSet<QObject*> seen;
        std::function<void(QObject*)> walk = [&](QObject* o) {
            if (!o || seen.contains(o)) return;
            seen.insert(o);
            out.push_back(o);
            if (auto* item = qobject_cast<QQuickItem*>(o))
                for (QQuickItem* child : item->childItems()) walk(child);
            for (QObject* child : o->children()) walk(child);
        };
        walk(window());
        walk(window()->contentItem());
        return out;
    }

    // The object named `name`, inside the one named `within` when given; visible items first.
    QObject* find(const QString& name, const QString& within = {}) const {
        QObject* scope = within.isEmpty() ? nullptr : find(within);
        QObject* fallback = nullptr;
        for (QObject* o : everything()) {
            if (o->objectName() != name) continue;
            if (scope && !isInside(o, scope)) continue;
            auto* item = qobject_cast<QQuickItem*>(o);
            if (!item || item->isVisible()) return o;
            if (!fallback) fallback = o;
        }
        return fallback;
    }
    QQuickItem* item(const QString& name, const QString& within = {}) const {
        return qobject_cast<QQuickItem*>(find(name, within));
    }
    static bool isInside(QObject* o, QObject* scope) {
        for (QObject* p = o; p; p = p->parent())
            if (p == scope) return true;
        for (auto* i = qobject_cast<QQuickItem*>(o); i; i = i->parentItem())
            if (i == scope) return true;
        return false;
    }

    // Shown: visible, fully opaque (not fading) and its window-level item on screen.
    bool shown(const QString& name) const {
        QQuickItem* i = item(name);
        if (!i || !i->isVisible()) return false;
        for (QQuickItem* p = i; p; p = p->parentItem())
            if (p->opacity() < 0.999) return false;
        return true;
    }
    bool waitForScreen(const QString& name, int timeoutMs = 5000) {
        const bool ok = waitUntil([&] { return shown(name); }, std::chrono::milliseconds(timeoutMs));
        settle(100);
        return ok;
    }

    QString text(const QString& name, const QString& within = {}) const {
        QObject* o = find(name, within);
        return o ? o->property("text").toString() : QStringLiteral("<no %1>").arg(name);
    }

    void click(const QString& name, const QString& within = {}) {
        QQuickItem* i = item(name, within);
        ASSERT_TRUE(i) << "no item " << name.toStdString();
        ASSERT_TRUE(i->isVisible()) << name.toStdString() << " is not visible";
        revealInScrollView(i);
        const QPointF centre = i->mapToScene(QPointF(i->width() / 2, i->height() / 2));
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        settle(50);
    }
    // Scrolls the enclosing scroll view (a Flickable) so the item is in sight before a click.
    static void revealInScrollView(QQuickItem* i) {
        for (QQuickItem* p = i->parentItem(); p; p = p->parentItem()) {
            if (!p->inherits("QQuickFlickable")) continue;
            QQuickItem* content = p->property("contentItem").value<QQuickItem*>();
            if (!content) return;
            const qreal top = i->mapToItem(content, QPointF(0, 0)).y();
            const qreal maxY = std::max(0.0, p->property("contentHeight").toReal() - p->height());
            p->setProperty("contentY", std::clamp(top - p->height() / 3, 0.0, maxY));
            QTest::qWait(30);
            return;
        }
    }

    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(window(), k, modifiers);
        QTest::qWait(20);
    }
    void typeText(const QString& fieldName, const QString& typed) {
        QQuickItem* field = item(fieldName);
        ASSERT_TRUE(field) << "no field " << fieldName.toStdString();
        field->forceActiveFocus();
        for (const QChar c : typed) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(window(), &press);
            QCoreApplication::sendEvent(window(), &release);
        }
        QTest::qWait(20);
    }
    QObject* focused() const { return window()->activeFocusItem(); }
    // The objectName of the focused control, or of the nearest named item around it.
    QString focusedName() const {
        for (QQuickItem* i = window()->activeFocusItem(); i; i = i->parentItem())
            if (!i->objectName().isEmpty()) return i->objectName();
        return {};
    }

    QImage grab() { return window()->grabWindow(); }

    // An item's rectangle in window coordinates; the window's content area (all but the menu bar).
    static QRectF sceneRect(const QQuickItem* i) { return i->mapRectToScene(QRectF(0, 0, i->width(), i->height())); }
    QRectF contentArea() const { return sceneRect(item(QStringLiteral("contentView"))); }
    // Where a sheet (a popup) is drawn, in window coordinates.
    static QRectF sheetRect(QObject* sheet) { return sceneRect(sheet->property("background").value<QQuickItem*>()); }

    // Visible and not faded out, up to the window.
    bool onScreen(const QQuickItem* i) const {
        const QQuickItem* p = i;
        for (; p && p != window()->contentItem(); p = p->parentItem())
            if (!p->isVisible() || p->opacity() <= 0.01) return false;
        return p != nullptr;
    }

    // The vertical scroll bars drawn inside `within`: shown, their handle not faded out.
    int drawnScrollBars(const QString& within) const {
        QObject* scope = find(within);
        int drawn = 0;
        for (QObject* o : everything()) {
            auto* bar = qobject_cast<QQuickItem*>(o);
            if (!bar || !bar->inherits("QQuickScrollBar") || !isInside(bar, scope) || !onScreen(bar)) continue;
            const auto* handle = bar->property("contentItem").value<QQuickItem*>();
            if (handle && handle->opacity() > 0.01) ++drawn;
        }
        return drawn;
    }

    // The scroll view of a screen: the outermost Flickable inside it.
    QQuickItem* scrollView(const QString& screen) const {
        QObject* scope = find(screen);
        for (QObject* o : everything()) {
            auto* view = qobject_cast<QQuickItem*>(o);
            if (view && view->inherits("QQuickFlickable") && isInside(view, scope) && onScreen(view)) return view;
        }
        return nullptr;
    }

    // The items on screen inside `within` that a layout holds taller than their content: a child of
    // a layout, neither filling the height nor given a height of its own, taller than its implicit
    // height (which the layout rounds up).
    std::vector<std::string> tallerThanContent(const QString& within) const {
        QObject* scope = find(within);
        std::vector<std::string> faults;
        for (QObject* o : everything()) {
            auto* i = qobject_cast<QQuickItem*>(o);
            if (!i || !i->parentItem() || !i->parentItem()->inherits("QQuickLayout") || !isInside(i, scope) ||
                !onScreen(i))
                continue;
            const auto children = i->children();
            const auto layout = std::find_if(children.begin(), children.end(),
                                             [](QObject* c) { return c->inherits("QQuickLayoutAttached"); });
            if (layout != children.end() &&
                ((*layout)->property("fillHeight").toBool() || (*layout)->property("preferredHeight").toReal() >= 0))
                continue;
            if (i->height() <= std::ceil(i->implicitHeight()) + 0.5) continue;
            QString what =
                i->objectName().isEmpty() ? QString::fromLatin1(i->metaObject()->className()) : i->objectName();
            QList<QQuickItem*> texts = i->findChildren<QQuickItem*>();
            texts.prepend(i);
            for (const QQuickItem* text : texts)
                if (text->inherits("QQuickText") && !text->property("text").toString().isEmpty()) {
                    what += QStringLiteral(" \"") + text->property("text").toString() + u'"';
                    break;
                }
            faults.push_back(QStringLiteral("%1 is %2 tall, its content %3")
                                 .arg(what)
                                 .arg(i->height())
                                 .arg(i->implicitHeight())
                                 .toStdString());
        }
        return faults;
    }

    // The texts on screen in `shot` whose colour does not stand out from what is drawn behind them
    // by WCAG 2.1 AA (4.5:1, large text 3:1); behind a text is the colour most of its box shows.
    // Disabled controls' texts are exempt, and so are texts that something drawn over them covers
    // (a popup; an item raised above its siblings, such as a screen's held button): while a modal
    // sheet is open only the popups count.
    std::vector<std::string> unreadableTexts(const QImage& shot) const {
        std::vector<QQuickItem*> popups, covers;
        bool modal = false;
        for (QObject* o : everything()) {
            if (auto* raised = qobject_cast<QQuickItem*>(o); raised && raised->z() > 0 && onScreen(raised))
                covers.push_back(raised);
            if (!o->inherits("QQuickPopup") || !o->property("opened").toBool()) continue;
            const auto* background = o->property("background").value<QQuickItem*>();
            if (background && background->parentItem()) popups.push_back(background->parentItem());
            modal = modal || o->property("modal").toBool();
        }
        covers.insert(covers.end(), popups.begin(), popups.end());
        // What an item covers: its own box and its children's (a raised button's ground).
        auto covered = [&](QQuickItem* cover) {
            QRectF area = sceneRect(cover);
            for (QQuickItem* child : cover->childItems())
                if (onScreen(child)) area |= sceneRect(child);
            return area;
        };
        const QRectF picture(QPointF(0, 0), shot.deviceIndependentSize());
        const qreal scale = shot.devicePixelRatio();
        std::vector<std::string> faults;
        for (QObject* o : everything()) {
            auto* text = qobject_cast<QQuickItem*>(o);
            if (!text || !(text->inherits("QQuickText") || text->inherits("QQuickTextInput") ||
                           text->inherits("QQuickTextEdit")))
                continue;
            if (!onScreen(text) || !text->isEnabled() || text->property("text").toString().trimmed().isEmpty())
                continue;
            if (modal && std::none_of(popups.begin(), popups.end(), [&](QObject* p) { return isInside(text, p); }))
                continue;
            QRectF box = sceneRect(text);
            for (const QQuickItem* p = text->parentItem(); p; p = p->parentItem())
                if (p->clip()) box &= sceneRect(p);
            box &= picture;
            if (std::any_of(covers.begin(), covers.end(),
                            [&](QQuickItem* c) { return !isInside(text, c) && covered(c).intersects(box); }))
                continue;
            if (box.width() < 2 || box.height() < 4) continue;
            const QRect pixels(QPoint(qRound(box.left() * scale), qRound(box.top() * scale)),
                               QPoint(qRound(box.right() * scale) - 1, qRound(box.bottom() * scale) - 1));
            QHash<QRgb, int> counts;
            for (int y = pixels.top(); y <= pixels.bottom(); ++y)
                for (int x = pixels.left(); x <= pixels.right(); ++x) ++counts[shot.pixel(x, y) | 0xff000000u];
            QRgb behind = 0;
            int most = -1;
            for (auto i = counts.cbegin(); i != counts.cend(); ++i)
                if (i.value() > most) most = i.value(), behind = i.key();
            // A selected text is drawn in its selected colour on its selection: an opaque one as it is,
            // a translucent one (a field's) as the box shows it.
            const bool selected = !text->property("selectedText").toString().isEmpty();
            const QColor selection = text->property("selectionColor").value<QColor>();
            const QColor background = selected && selection.alphaF() > 0.99 ? selection : QColor::fromRgb(behind);
            const QColor colour =
                over(text->property(selected ? "selectedTextColor" : "color").value<QColor>(), background);
            const bool large = isLargeText(text->property("font").value<QFont>());
            const double ratio = contrastRatio(colour, background);
            if (ratio < (large ? 3.0 : 4.5))
                faults.push_back(QStringLiteral("\"%1\" in %2 on %3: %4:1")
                                     .arg(text->property("text").toString().left(60), colour.name(), background.name())
                                     .arg(ratio, 0, 'f', 2)
                                     .toStdString());
        }
        return faults;
    }

    // Regions of at least 1500 connected pixels in `shot` that are light in a dark window (relative
    // luminance above 0.7) or dark in a light one (below 0.05); pictures (Image items) are left out.
    std::vector<std::string> islands(const QImage& shot, bool dark) const {
        const QImage image = shot.convertToFormat(QImage::Format_RGB32);
        const int w = image.width(), h = image.height();
        std::vector<char> odd(static_cast<std::size_t>(w) * h, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const double l = relativeLuminance(QColor::fromRgb(image.pixel(x, y)));
                odd[static_cast<std::size_t>(y) * w + x] = dark ? l > 0.7 : l < 0.05;
            }
        const qreal scale = shot.devicePixelRatio();
        for (QObject* o : everything()) {
            auto* picture = qobject_cast<QQuickItem*>(o);
            if (!picture || !picture->inherits("QQuickImage") || !onScreen(picture)) continue;
            const QRect r = QRectF(sceneRect(picture).topLeft() * scale, sceneRect(picture).size() * scale)
                                .toAlignedRect()
                                .intersected(image.rect());
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x) odd[static_cast<std::size_t>(y) * w + x] = 0;
        }
        std::vector<std::string> found;
        std::vector<int> stack;
        for (int start = 0; start < w * h; ++start) {
            if (!odd[static_cast<std::size_t>(start)]) continue;
            odd[static_cast<std::size_t>(start)] = 0;
            stack.assign(1, start);
            int area = 0;
            QRect bounds(start % w, start / w, 1, 1);
            while (!stack.empty()) {
                const int p = stack.back();
                stack.pop_back();
                ++area;
                const int x = p % w, y = p / w;
                bounds |= QRect(x, y, 1, 1);
                for (const int q :
                     {x > 0 ? p - 1 : -1, x + 1 < w ? p + 1 : -1, y > 0 ? p - w : -1, y + 1 < h ? p + w : -1})
                    if (q >= 0 && odd[static_cast<std::size_t>(q)]) {
                        odd[static_cast<std::size_t>(q)] = 0;
                        stack.push_back(q);
                    }
            }
            if (area >= 1500)
                found.push_back(QStringLiteral("%1 region of %2 px at %3,%4 (%5×%6)")
                                    .arg(dark ? u"a light" : u"a dark")
                                    .arg(area)
                                    .arg(bounds.x() / scale)
                                    .arg(bounds.y() / scale)
                                    .arg(bounds.width() / scale)
                                    .arg(bounds.height() / scale)
                                    .toStdString());
        }
        return found;
    }

    // The Japanese texts on screen that break badly: a paragraph of several lines whose last line
    // holds one to three characters, or a line break inside a katakana word.
    std::vector<std::string> unbalancedJapanese() const {
        std::vector<std::string> faults;
        for (QObject* o : everything()) {
            auto* text = qobject_cast<QQuickItem*>(o);
            if (!text || !text->inherits("QQuickText") || !onScreen(text)) continue;
            const QString content = text->property("text").toString();
            if (text->property("wrapMode").toInt() == 0 || std::none_of(content.begin(), content.end(), isJapanese))
                continue;
            const QStringList lines = laidOutLines(text);
            const std::string quoted = "\"" + content.toStdString() + "\"";
            if (lines.size() != text->property("lineCount").toInt()) {
                faults.push_back(quoted + ": measured " + std::to_string(lines.size()) + " lines, Qt shows " +
                                 std::to_string(text->property("lineCount").toInt()));
                continue;
            }
            for (const std::string& fault : breakFaults(lines)) faults.push_back(quoted + ": " + fault);
        }
        return faults;
    }
};

// The main of the UI test programs: a real Qt GUI application on the offscreen platform (no display
// needed) with the app's own style and fonts; `ready` sees the arguments gtest left over.
inline int runUiTests(int argc, char** argv, const std::function<void(int, char**)>& ready = {}) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
    ::testing::InitGoogleTest(&argc, argv);
    QGuiApplication app(argc, argv);
    MossgateApp::configureApplication();
    if (ready) ready(argc, argv);
    return RUN_ALL_TESTS();
}

}  // namespace mossgate::testing
