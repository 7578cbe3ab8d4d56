#pragma once

// Even line breaks for Japanese paragraphs. Japanese may break between almost any two characters,
// so a paragraph laid out at the full width of its box often leaves a character or two alone on
// its last line, or splits a katakana word. `balancedWidth` chooses a narrower measure for such a
// paragraph: of the widths that keep its number of lines, one whose last line is not left with
// three characters or fewer and whose lines do not end inside a katakana word, with the most
// breaks at phrase boundaries (spaces, punctuation, brackets, the end of a particle), the narrowest
// of equals. Texts without Japanese keep their full width.
//
// It also keeps a paragraph's box as tall as its lines. Qt 6.4's layouts can keep a nested
// layout's arrangement from a pass made before its items' sizes were read again (at a narrower
// width, say), leaving a paragraph, or the box around it, the height of lines it no longer has; so
// each change of the paragraph's height has every layout around it lay out again.
//
// In QML, on a wrapping Text or Label:
//   LineBalance.enabled: true        // the box comes from the layout: the side paddings narrow the measure
//   LineBalance.maximumWidth: 460    // the box follows the text: bind its width to LineBalance.fittedWidth

#include <QFont>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>

class QQuickItem;

namespace mossgate {

class LineBalance : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_ATTACHED(LineBalance)
    QML_UNCREATABLE("LineBalance is an attached property of a Text.")
    // Balances the text inside the width its layout gives it, through its left and right paddings
    // (which it then owns).
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
    // For a text whose box is as wide as the text needs, up to this width: `fittedWidth` is that
    // width, balanced, paddings included.
    Q_PROPERTY(qreal maximumWidth READ maximumWidth WRITE setMaximumWidth NOTIFY maximumWidthChanged)
    Q_PROPERTY(qreal fittedWidth READ fittedWidth NOTIFY fittedWidthChanged)

  public:
    explicit LineBalance(QObject* attachee);
    static LineBalance* qmlAttachedProperties(QObject* attachee);

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    qreal maximumWidth() const { return maximumWidth_; }
    void setMaximumWidth(qreal width);
    qreal fittedWidth() const { return fittedWidth_; }

    // The measure for `text` in `font` wrapped at most `width` wide (Qt Quick's Text.Wrap with its
    // default rendering): `width` itself unless the text holds Japanese and wraps.
    static qreal balancedWidth(const QString& text, const QFont& font, qreal width);
    // Whether `text` holds kana or kanji.
    static bool hasJapanese(const QString& text);

  signals:
    void enabledChanged();
    void maximumWidthChanged();
    void fittedWidthChanged();

  private:
    void watch();
    Q_SLOT void update();
    Q_SLOT void relayoutAround();

    QPointer<QQuickItem> text_;
    bool enabled_ = false;
    qreal maximumWidth_ = 0;
    qreal fittedWidth_ = 0;
    bool watching_ = false;
    bool updating_ = false;
    // The last measure, so a relayout with the same inputs costs nothing.
    QString lastText_;
    QFont lastFont_;
    qreal lastWidth_ = -1;
    qreal lastMeasure_ = 0;
};

}  // namespace mossgate
