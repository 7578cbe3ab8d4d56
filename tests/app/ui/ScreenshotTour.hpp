#pragma once

// The screenshot tour: one test per screen, sheet and state, run in English and in Japanese; each
// writes <dir>/<name>-<en|ja>.png (dir: the tour's first argument, else ./screenshots) and checks
// that no text on screen is cut off and that Japanese paragraphs break in balance. Other files
// (*Shots.cpp) add their screens the same way:
//
//   class MyShots : public ShotTest {};
//   TEST_P(MyShots, Something) { startIn(GetParam()); ...; shoot("something"); }
//   INSTANTIATE_TEST_SUITE_P(Languages, MyShots, ::testing::Values("en", "ja"));

#include <QDir>
#include <QQuickItem>

#include "app/ui/UiTestSupport.hpp"

namespace mossgate::testing {

QString screenshotDir();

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
        expectNoCutText(name);
        for (const std::string& fault : unbalancedJapanese()) ADD_FAILURE() << name.toStdString() << ": " << fault;
        QDir().mkpath(screenshotDir());
        const QString file = screenshotDir() + u'/' + name + u'-' + language + QStringLiteral(".png");
        EXPECT_TRUE(grab().save(file)) << file.toStdString();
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
