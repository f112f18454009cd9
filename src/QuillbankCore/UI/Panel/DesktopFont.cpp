#include "DesktopFont.h"

#include <QtMath>

QFont DesktopFont::scaled(const QFont& base, qreal designSize) {
    const qreal ratio = designSize / designBodySize;
    QFont font = base;
    if (base.pixelSize() > 0)
        font.setPixelSize(qMax(1, qRound(base.pixelSize() * ratio)));
    else if (base.pointSizeF() > 0)
        font.setPointSizeF(base.pointSizeF() * ratio);
    return font;
}
