#include "PanelStyle.h"

#include <QCoreApplication>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QPainter>

namespace {

constexpr qsizetype iconCacheLimit = 64;

// Our own cache rather than Qt's pixmap cache, which wakes the program up every half minute to trim
// itself for as long as it holds anything. A handful of small icons: the kinds and the panel's
// two, at the colours and pixel ratios in use.
QHash<QString, QPixmap>& iconCache() {
    static QHash<QString, QPixmap> cache;
    return cache;
}

void clearIconCache() {
    iconCache().clear();
}

void keepIcon(const QString& key, const QPixmap& pixmap) {
    QHash<QString, QPixmap>& cache = iconCache();
    // Colours only change with the palette; a cache this full holds those of earlier ones.
    if (cache.size() >= iconCacheLimit)
        cache.clear();
    // Pixmaps go with the application that made them, as those in Qt's cache do.
    if (cache.isEmpty())
        qAddPostRoutine(clearIconCache);
    cache.insert(key, pixmap);
}

} // namespace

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
    const QHash<QString, QPixmap>& cache = iconCache();
    if (const auto found = cache.constFind(key); found != cache.constEnd())
        return *found;

    // Read straight from the file at the pixels needed: QIcon would keep a copy in Qt's cache.
    QImageReader reader(QStringLiteral(":/icons/%1.svg").arg(name));
    const QSize pixels = QSizeF(size * devicePixelRatio, size * devicePixelRatio).toSize();
    QSize scaled = reader.size();
    if (scaled.isEmpty())
        return QPixmap();
    scaled.scale(pixels, Qt::KeepAspectRatio);
    reader.setScaledSize(scaled);
    QImage image = reader.read();
    if (image.isNull())
        return QPixmap();
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
    // The icons are drawn in black on transparent; keep their shape, take the colour.
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color);
    painter.end();
    QPixmap pixmap = QPixmap::fromImage(std::move(image));
    pixmap.setDevicePixelRatio(devicePixelRatio);
    keepIcon(key, pixmap);
    return pixmap;
}
