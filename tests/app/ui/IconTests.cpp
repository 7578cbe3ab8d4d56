// Every symbol name the QML uses is in the icon table, and every entry of the table draws.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSet>

#include "app/ui/IconProvider.hpp"
#include "app/ui/IconTable.hpp"

namespace mossgate {
namespace {

// Icon names appear in QML as literals given to a property named icon or iconName (the building
// blocks and the screens' own rows) or name (Icon itself), ternaries and step lists included.
QSet<QString> iconNamesInQML() {
    QSet<QString> names;
    const QRegularExpression assignment(QStringLiteral(R"(\b(?:icon|iconName|name)\s*:\s*([^\n]*))"));
    const QRegularExpression translated(QStringLiteral(R"re(qsTr\("(?:[^"\\]|\\.)*"\))re"));
    const QRegularExpression literal(QStringLiteral(R"re("([^"\\]*)")re"));
    QDirIterator files(QStringLiteral(MOSSGATE_SOURCE_DIR "/src/app/qml"), {QStringLiteral("*.qml")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const QString source = QString::fromUtf8(file.readAll());
        for (QString line : source.split(u'\n')) {
            line.remove(translated);  // texts are not names
            auto match = assignment.match(line);
            if (!match.hasMatch() || line.contains(u"Accessible.")) continue;
            for (const auto& lit : literal.globalMatch(match.captured(1)))
                if (!lit.captured(1).isEmpty()) names.insert(lit.captured(1));  // "": no icon
        }
    }
    return names;
}

TEST(IconTable, EveryNameUsedInTheScreensResolves) {
    const QSet<QString> names = iconNamesInQML();
    ASSERT_GT(names.size(), 20);  // the scan found the screens
    for (const QString& name : names)
        EXPECT_FALSE(IconTable::resourcePath(name).isEmpty()) << "no icon for \"" << name.toStdString() << "\"";
}

TEST(IconTable, EveryEntryDrawsInTheAskedColourAndSize) {
    IconProvider provider;
    for (const auto& entry : IconTable::entries()) {
        const QString symbol = entry.symbol.toString();
        ASSERT_TRUE(QFile::exists(IconTable::resourcePath(symbol))) << symbol.toStdString();
        QSize size;
        const QImage image = provider.requestImage(symbol + QStringLiteral("/2f6fde"), &size, QSize(32, 32));
        ASSERT_EQ(image.size(), QSize(32, 32)) << symbol.toStdString();
        int inked = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (pixel.alpha() < 255) continue;  // edges blend
                ++inked;
                EXPECT_EQ(pixel.rgb(), QColor("#2f6fde").rgb()) << symbol.toStdString();
                if (pixel.rgb() != QColor("#2f6fde").rgb()) return;
            }
        EXPECT_GT(inked, 20) << symbol.toStdString() << " draws nothing";
    }
}

TEST(IconTable, UnknownNamesAreNotFound) {
    EXPECT_TRUE(IconTable::resourcePath(u"no.such.symbol").isEmpty());
    EXPECT_TRUE(IconTable::resourcePath(u"").isEmpty());
}

}  // namespace
}  // namespace mossgate
