#include "PanelGeometry.h"

#include <QRectF>

#include <algorithm>

namespace {

// The start of a span of `length` placed at `preferred`, moved back inside [start, start + room)
// as far as it fits; a span longer than the room starts where the room does.
int keptInside(int preferred, int length, int start, int room) {
    return std::max(start, std::min(preferred, start + room - length));
}

} // namespace

QRect PanelGeometry::within(const QRect& available, const QSize& wanted, const QSize& minimum,
                            int lift) {
    const QSize size = wanted.boundedTo(available.size()).expandedTo(minimum);
    const QRectF area(available);
    const QPoint centred =
        QPointF(area.center().x() - size.width() * 0.5,
                area.center().y() - size.height() * 0.5 - lift)
            .toPoint();
    return QRect(QPoint(keptInside(centred.x(), size.width(), available.left(), available.width()),
                        keptInside(centred.y(), size.height(), available.top(),
                                   available.height())),
                 size);
}
