#pragma once

// The screenshot tour: one test per screen, sheet and state, run in English and in Japanese; each
// writes <dir>/<name>-<en|ja>.png (dir: the tour's first argument, else ./screenshots) and checks
// that no text on screen is cut off, that Japanese paragraphs break in balance, that every text
// stands out from what is behind it, and that the window is all in one palette. With a second
// argument "dark" the tour runs on a desktop that asks for dark, expects the window dark, and
// writes <name>-<en|ja>-dark.png. Other files (*Shots.cpp) add their screens the same way:
//
//   class MyShots : public ShotTest {};
//   TEST_P(MyShots, Something) { startIn(GetParam()); ...; shoot("something"); }
//   INSTANTIATE_TEST_SUITE_P(Languages, MyShots, ::testing::Values("en", "ja"));

#include <QDir>
#include <QQuickItem>

#include "app/ui/UiTestSupport.hpp"

namespace mossgate::testing {

QString screenshotDir();
// Whether this run of the tour is the one on a dark desktop.
bool darkTour();

class ShotTest : public UiTest, public ::testing::WithParamInterface<const char*> {
  protected:
    QString language;

    // The configuration gets the language; the window starts.
    void startIn(const char* code, AppConfig config = {}) {
        language = QString::fromLatin1(code);
        config.language = language == u"ja" ? AppLanguage::japanese : AppLanguage::english;
        fixture.writeConfig(config);
        startApp();
    }

    void shoot(const QString& name) {
        settle(400);
        settleToast();
        expectNoCutText(name);
        for (const std::string& fault : unbalancedJapanese()) ADD_FAILURE() << name.toStdString() << ": " << fault;
        save(name, grab());
    }

    // The notice all in or all out, as the state has it: its slide takes longer than its 0.22 s on
    // a busy machine.
    void settleToast() {
        QObject* toast = find(QStringLiteral("toast"));
        if (!toast) return;
        const bool shown = !state().toast().isEmpty();
        EXPECT_TRUE(waitUntil([&] {
            return shown ? toast->property("opened").toBool() : !toast->property("visible").toBool();
        })) << "the notice did not settle";
    }

    // Checks what `shot` shows (the tour's palette, every text readable, no region of the other
    // palette) and writes it.
    void save(const QString& name, const QImage& shot) {
        const std::string what = name.toStdString();
        const QColor background = window()->color();
        EXPECT_EQ(relativeLuminance(background) < 0.2, darkTour())
            << what << ": the window is " << background.name().toStdString() << " in the "
            << (darkTour() ? "dark" : "light") << " tour";
        for (const std::string& fault : unreadableTexts(shot)) ADD_FAILURE() << what << ": unreadable " << fault;
        for (const std::string& fault : islands(shot, darkTour())) ADD_FAILURE() << what << ": " << fault;
        QDir().mkpath(screenshotDir());
        const QString file = screenshotDir() + u'/' + name + u'-' + language +
                             (darkTour() ? QStringLiteral("-dark.png") : QStringLiteral(".png"));
        EXPECT_TRUE(shot.save(file)) << file.toStdString();
    }

    // Every visible text fits: none elided, none wider than its box.
    void expectNoCutText(const QString& shot) {
        for (QObject* o : everything()) {
            auto* text = qobject_cast<QQuickItem*>(o);
            if (!text || !text->inherits("QQuickText") || !isShown(text)) continue;
            const QString content = text->property("text").toString();
            if (content.isEmpty()) continue;
            EXPECT_FALSE(text->property("truncated").toBool())
                << shot.toStdString() << ": cut text \"" << content.toStdString() << "\"";
            const bool wraps = text->property("wrapMode").toInt() != 0;
            if (!wraps) {
                EXPECT_LE(text->implicitWidth(), text->width() + 1)
                    << shot.toStdString() << ": text wider than its box \"" << content.toStdString() << "\"";
            }
        }
    }
    bool isShown(QQuickItem* item) const {
        QQuickItem* p = item;
        for (; p && p != window()->contentItem(); p = p->parentItem())
            if (!p->isVisible() || p->opacity() <= 0.01) return false;
        if (!p) return false;  // not in the window (an unused header, say)
        return true;
    }
};

}  // namespace mossgate::testing
