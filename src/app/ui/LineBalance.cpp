#include "app/ui/LineBalance.hpp"

#include <QFontInfo>
#include <QMetaMethod>
#include <QQuickItem>
#include <QScopedValueRollback>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <vector>

namespace mossgate {
namespace {

// Where a laid-out line starts in the text and how many characters it holds.
struct Line {
    int start;
    int length;
};

// Whether `line` is the last of its paragraph (it ends the text or with a line separator).
bool endsParagraph(const QString& text, const Line& line) {
    const int end = line.start + line.length;
    return line.length == 0 || end >= text.size() || text[end - 1] == QChar::LineSeparator;
}

// Qt Quick's Text turns line feeds into line separators before laying out.
QString asLaidOut(const QString& text) {
    QString out = text;
    out.replace(u'\n', QChar::LineSeparator);
    return out;
}

QTextOption wrapOption(QTextOption::WrapMode mode) {
    QTextOption option;
    option.setWrapMode(mode);
    option.setUseDesignMetrics(true);  // as Qt Quick draws text by default
    return option;
}

// The lines of one text wrapped at any width, as Qt Quick's Text.Wrap breaks them; the text is
// shaped once for all widths.
class Wrapper {
  public:
    Wrapper(const QString& text, const QFont& font) : layout_(text, font) {
        layout_.setTextOption(wrapOption(QTextOption::WrapAtWordBoundaryOrAnywhere));
        layout_.setCacheEnabled(true);
    }
    std::vector<Line> linesAt(qreal width) {
        std::vector<Line> lines;
        layout_.beginLayout();
        for (QTextLine line = layout_.createLine(); line.isValid(); line = layout_.createLine()) {
            line.setLineWidth(width);
            lines.push_back({line.textStart(), line.textLength()});
        }
        layout_.endLayout();
        return lines;
    }

  private:
    QTextLayout layout_;
};

// The width of the widest paragraph of `text` on one line.
qreal naturalWidth(const QString& text, const QFont& font) {
    QTextLayout layout(text, font);
    layout.setTextOption(wrapOption(QTextOption::NoWrap));
    qreal widest = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(1e6);
        widest = std::max(widest, line.naturalTextWidth());
    }
    layout.endLayout();
    return widest;
}

bool isKatakana(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x30A1 && u <= 0x30FA) || (u >= 0x30FC && u <= 0x30FE) || (u >= 0xFF66 && u <= 0xFF9F);
}
bool isHiragana(QChar c) {
    return c.unicode() >= 0x3041 && c.unicode() <= 0x309F;
}

// How good a place the break between `before` and `after` is: 2 at a space, after a comma or a
// full stop, before an opening bracket or after a closing one (unless a particle follows it); 1
// where a run of hiragana (a particle, an ending) meets the next word; 0 inside a word.
int breakQuality(QChar before, QChar after) {
    static const QString stops = QStringLiteral("、。，．！？：；,.!?:;");
    static const QString closing = QStringLiteral("」』）】〉》)");
    static const QString opening = QStringLiteral("「『（【〈《(");
    if (before.isSpace() || stops.contains(before) || opening.contains(after)) return 2;
    if (closing.contains(before)) return isHiragana(after) ? 0 : 2;
    if (isHiragana(before) && !isHiragana(after) && !stops.contains(after) && !closing.contains(after)) return 1;
    return 0;
}

// The worth of a layout: the sum of its breaks' qualities, or -1 when a paragraph of several lines
// ends in a line of three characters or fewer, or a line ends inside a katakana word.
int judge(const QString& text, const std::vector<Line>& lines) {
    int worth = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        const QString shown = text.mid(line.start, line.length).trimmed();
        const bool startsParagraph = i == 0 || endsParagraph(text, lines[i - 1]);
        if (i + 1 == lines.size() || endsParagraph(text, line)) {
            if (!startsParagraph && shown.toUcs4().size() <= 3) return -1;
            continue;
        }
        if (shown.isEmpty()) continue;
        const QChar before = shown.back(), after = text[lines[i + 1].start];
        if (isKatakana(before) && isKatakana(after)) return -1;
        worth += breakQuality(text[line.start + line.length - 1], after);
    }
    return worth;
}

}  // namespace

LineBalance::LineBalance(QObject* attachee) : QObject(attachee), text_(qobject_cast<QQuickItem*>(attachee)) {}

LineBalance* LineBalance::qmlAttachedProperties(QObject* attachee) {
    return new LineBalance(attachee);
}

bool LineBalance::hasJapanese(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= 0x3040 && u <= 0x30FF) || (u >= 0x3400 && u <= 0x4DBF) || (u >= 0x4E00 && u <= 0x9FFF);
    });
}

qreal LineBalance::balancedWidth(const QString& plain, const QFont& font, qreal width) {
    if (!std::isfinite(width) || width <= 0 || !hasJapanese(plain)) return width;
    const QString text = asLaidOut(plain);
    Wrapper wrapper(text, font);
    const std::vector<Line> full = wrapper.linesAt(width);
    const std::size_t count = full.size();
    // Nothing wraps: every line ends a paragraph.
    if (std::all_of(full.begin(), full.end(), [&](const Line& line) { return endsParagraph(text, line); }))
        return width;

    // The narrowest width with no more lines than at full width.
    qreal tooNarrow = 0, fits = width;
    while (fits - tooNarrow > 0.25) {
        const qreal middle = (tooNarrow + fits) / 2;
        (wrapper.linesAt(middle).size() <= count ? fits : tooNarrow) = middle;
    }

    // From there to the full width (a quarter of an em apart), the layout with the best breaks
    // among those as many lines long; the narrowest of equals. No good one: the narrowest.
    const qreal step = std::max({1.0, QFontInfo(font).pixelSize() / 4.0, (width - fits) / 200});
    qreal best = fits;
    int bestWorth = -1;
    for (qreal measure = fits;; measure = std::min(width, measure + step)) {
        const std::vector<Line> lines = wrapper.linesAt(measure);
        const int worth = lines.size() == count ? judge(text, lines) : -1;
        if (worth > bestWorth) {
            best = measure;
            bestWorth = worth;
        }
        if (measure >= width) break;
    }
    return best;
}

void LineBalance::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    watch();
    update();
    emit enabledChanged();
}

void LineBalance::setMaximumWidth(qreal width) {
    if (maximumWidth_ == width) return;
    maximumWidth_ = width;
    watch();
    update();
    emit maximumWidthChanged();
}

// Follows what the measure depends on: the text, its font, its box and how it wraps.
void LineBalance::watch() {
    if (watching_ || !text_) return;
    watching_ = true;
    const QMetaMethod onChange = metaObject()->method(metaObject()->indexOfSlot("update()"));
    const QMetaObject* type = text_->metaObject();
    for (const char* name :
         {"text", "font", "width", "wrapMode", "leftPadding", "rightPadding", "effectiveHorizontalAlignment"}) {
        const QMetaProperty property = type->property(type->indexOfProperty(name));
        if (property.hasNotifySignal()) connect(text_, property.notifySignal(), this, onChange);
    }
    connect(text_, &QQuickItem::implicitHeightChanged, this, &LineBalance::relayoutAround);
}

// A layout polished lays its items out again at its present size, from their present sizes.
void LineBalance::relayoutAround() {
    for (QQuickItem* around = text_ ? text_->parentItem() : nullptr; around; around = around->parentItem())
        if (around->inherits("QQuickLayout")) around->polish();
}

void LineBalance::update() {
    if (!text_ || updating_) return;
    const QScopedValueRollback guard(updating_, true);
    const QString content = text_->property("text").toString();
    const QFont font = text_->property("font").value<QFont>();
    const bool wraps = text_->property("wrapMode").toInt() != QTextOption::NoWrap;

    if (maximumWidth_ > 0) {
        const qreal sides = text_->property("leftPadding").toReal() + text_->property("rightPadding").toReal();
        const qreal room = maximumWidth_ - sides;
        const qreal natural = std::ceil(naturalWidth(asLaidOut(content), font));
        const qreal fitted =
            sides + (natural <= room || !wraps ? std::min(natural, room) : balancedWidth(content, font, room));
        if (fitted != fittedWidth_) {
            fittedWidth_ = fitted;
            emit fittedWidthChanged();
        }
    }

    if (!enabled_) return;
    const qreal width = text_->width();
    if (content != lastText_ || font != lastFont_ || width != lastWidth_) {
        lastText_ = content;
        lastFont_ = font;
        lastWidth_ = width;
        lastMeasure_ = wraps ? balancedWidth(content, font, width) : width;
    }
    // Rounded down to Qt's text units, so the measure is never narrower than the one chosen.
    const qreal spare = std::max(0.0, std::floor((width - lastMeasure_) * 64) / 64);
    qreal left = 0;
    switch (text_->property("effectiveHorizontalAlignment").toInt()) {
        case Qt::AlignHCenter:
            left = std::floor(spare * 32) / 64;
            break;
        case Qt::AlignRight:
            left = spare;
            break;
        default:
            break;
    }
    if (text_->property("leftPadding").toReal() != left) text_->setProperty("leftPadding", left);
    if (text_->property("rightPadding").toReal() != spare - left) text_->setProperty("rightPadding", spare - left);
}

}  // namespace mossgate
