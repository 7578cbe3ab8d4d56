#pragma once

// Draws the bundled symbolic icons in one colour for `image://icon/<symbol>/<rrggbb|aarrggbb>`,
// at the size the Image asks for, so icons stay sharp and take the palette's colours (Qt 6.4
// Quick has no colour effect of its own).

#include <QQuickImageProvider>

namespace mossgate {

class IconProvider : public QQuickImageProvider {
  public:
    IconProvider();
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};

}  // namespace mossgate
