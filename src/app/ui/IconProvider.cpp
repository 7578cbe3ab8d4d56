/*
 * Renders a bundled SVG icon centred, keeping its aspect ratio, into a transparent image at the
 * requested size, then repaints every drawn pixel in the colour named in the id.
 */
#include "app/ui/IconProvider.hpp"

#include <QPainter>
#include <QSvgRenderer>
#include <QtDebug>

#include "app/ui/IconTable.hpp"

namespace mossgate {

IconProvider::IconProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

QImage IconProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize) {
    // The text after the last slash is the colour: "key.fill/1957c2" gives symbol "key.fill" and
    // colour "#1957c2"; with no slash the whole id is the symbol, drawn black.
    const qsizetype slash = id.lastIndexOf(u'/');
    const QString symbol = slash < 0 ? id : id.left(slash);
    const QColor colour = slash < 0 ? QColor(Qt::black) : QColor(u'#' + id.mid(slash + 1));
    // A missing or non-positive requested dimension becomes 16 pixels.
    const QSize target(requestedSize.width() > 0 ? requestedSize.width() : 16,
                       requestedSize.height() > 0 ? requestedSize.height() : 16);
    QImage image(target, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (size) *size = target;

    const QString path = IconTable::resourcePath(symbol);
    QSvgRenderer renderer(path);
    if (path.isEmpty() || !renderer.isValid()) {
        qWarning("Unknown icon name: %s", qPrintable(symbol));
        return image;
    }
    QSizeF drawn = renderer.defaultSize();
    drawn.scale(target, Qt::KeepAspectRatio);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(QPointF((target.width() - drawn.width()) / 2, (target.height() - drawn.height()) / 2), drawn));
    // SourceIn keeps the icon's alpha and replaces its colour; an unparsable colour falls back to
    // black.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), colour.isValid() ? colour : QColor(Qt::black));
    return image;
}

}  // namespace mossgate
