// The measure LineBalance chooses, in the app's own font: English and one-line texts keep their
// full width; a Japanese paragraph keeps its number of lines, leaves no short last line, splits no
// katakana word and breaks where a reader would.
#include "app/ui/LineBalance.hpp"

#include <QGuiApplication>
#include <cmath>

#include "app/ui/UiTestSupport.hpp"

namespace mossgate::testing {
namespace {

QFont appFont(int pixelSize) {
    QFont font = QGuiApplication::font();
    font.setPixelSize(pixelSize);
    return font;
}

struct BalanceCase {
    const char* text;
    int pixelSize;
    qreal width;
    bool keepsFullWidth;
    const char* firstLineEndsWith;  // empty: not checked
};

class Balance : public ::testing::TestWithParam<BalanceCase> {};

TEST_P(Balance, ChoosesAnEvenMeasure) {
    const BalanceCase c = GetParam();
    const QString text = QString::fromUtf8(c.text);
    const QFont font = appFont(c.pixelSize);
    const qreal measure = LineBalance::balancedWidth(text, font, c.width);
    if (c.keepsFullWidth) {
        EXPECT_EQ(measure, c.width);
        return;
    }
    EXPECT_LT(measure, c.width);
    const QStringList full = laidOutLines(text, font, c.width);
    const QStringList lines = laidOutLines(text, font, measure);
    EXPECT_EQ(lines.size(), full.size()) << lines.join(u'|').toStdString();
    for (const std::string& fault : breakFaults(lines)) ADD_FAILURE() << fault;
    if (*c.firstLineEndsWith) {
        EXPECT_TRUE(lines[0].trimmed().endsWith(QString::fromUtf8(c.firstLineEndsWith)))
            << lines.join(u'|').toStdString();
    }
}

TEST(BalanceLimits, AWidthThatIsNoNumberOrInfiniteIsKept) {
    const QString text =
        QString::fromUtf8("最初は「読むだけ」。あなたが許可するまで、メールを動かしたり消したりしません。");
    EXPECT_TRUE(std::isnan(LineBalance::balancedWidth(text, appFont(13), std::nan(""))));
    EXPECT_EQ(LineBalance::balancedWidth(text, appFont(13), INFINITY), INFINITY);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Balance,
    ::testing::Values(
        // English, however it wraps, and texts on one line keep the whole width.
        BalanceCase{"Let Claude and other AI assistants safely search, summarize, and sort your iCloud Mail inbox.", 17,
                    300, true, ""},
        BalanceCase{"AI に話しかけるだけで、受信トレイを手伝ってもらえます。", 17, 540, true, ""},
        BalanceCase{"最初は「読むだけ」。", 13, 0, true, ""},
        // Lines that end only where the text breaks them.
        BalanceCase{"連携できました。最後に Claude Desktop を再起動すれば使えます。\nこのアプリは設定用なので、閉じて"
                    "も連携はそのまま動きます。",
                    13, 480, true, ""},
        // "ん。" alone at full width; the even measure breaks after the comma.
        BalanceCase{"最初は「読むだけ」。あなたが許可するまで、メールを動かしたり消したりしません。", 13, 496, false,
                    "、"},
        // "い。" alone; the particle stays with the quotation.
        BalanceCase{"メールアドレスと「Apple アプリ用パスワード」を入力してください。", 17, 540, false, "を"},
        // "受信トレ|イ" at full width.
        BalanceCase{
            "Claude などの AI アシスタントが、あなたの iCloud メールの受信トレイを安全に検索・要約・分類できるよう"
            "になります。",
            17, 540, false, ""},
        // Two paragraphs: each keeps its lines.
        BalanceCase{
            "用意するもの：iCloud のメールアドレスと「Apple アプリ用パスワード」（次の画面で作り方を案内します）。"
            "\n連携できました。",
            11, 540, false, "」"}));

}  // namespace
}  // namespace mossgate::testing
