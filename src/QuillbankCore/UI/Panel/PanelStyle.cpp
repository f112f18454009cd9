#include "PanelStyle.h"

#include <QIcon>
#include <QPainter>
#include <QPixmapCache>

QString PanelStyle::iconName(ClipboardItemType type) {
    switch (type) {
    case ClipboardItemType::text:
        return QStringLiteral("text");
    case ClipboardItemType::rtf:
        return QStringLiteral("richtext");
    case ClipboardItemType::image:
        return QStringLiteral("photo");
    case ClipboardItemType::file:
        return QStringLiteral("document");
    case ClipboardItemType::pdf:
        return QStringLiteral("pdf");
    }
    return QStringLiteral("document");
}

QColor PanelStyle::secondaryColor(const QPalette& palette) {
    QColor color = palette.color(QPalette::Active, QPalette::Text);
    color.setAlphaF(0.6f);
    return color;
}

QColor PanelStyle::rowHighlightColor(const QPalette& palette) {
    QColor color = palette.color(QPalette::Active, QPalette::Highlight);
    color.setAlphaF(0.22f);
    return color;
}

QPixmap PanelStyle::icon(const QString& name, int size, const QColor& color,
                         qreal devicePixelRatio) {
    const QString key = QStringLiteral("quillbank-icon:%1:%2:%3:%4")
                            .arg(name)
                            .arg(size)
                            .arg(color.rgba(), 8, 16, QLatin1Char('0'))
                            .arg(devicePixelRatio);
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;

    const QIcon source(QStringLiteral(":/icons/%1.svg").arg(name));
    pixmap = source.pixmap(QSize(size, size), devicePixelRatio);
    if (pixmap.isNull())
        return pixmap;
    // The icons are drawn in black on transparent; keep their shape, take the colour.
    QPainter painter(&pixmap);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRectF(QPointF(0, 0), pixmap.deviceIndependentSize()), color);
    painter.end();
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}
