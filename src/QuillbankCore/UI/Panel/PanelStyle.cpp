#include "PanelStyle.h"

#include <QCoreApplication>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QtMath>

#include <functional>
#include <optional>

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

// The rows stand out from the panel at this ratio, and their texts read at this one.
constexpr qreal rowContrast = 3.0;
constexpr qreal textContrast = 4.5;
constexpr int mixSteps = 20;

qreal relativeLuminance(const QColor& color) {
    const auto linear = [](qreal channel) {
        return channel <= 0.04045 ? channel / 12.92 : qPow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) +
           0.0722 * linear(color.blueF());
}

QColor mixed(const QColor& from, const QColor& toward, qreal share) {
    return QColor::fromRgbF(float(from.redF() + (toward.redF() - from.redF()) * share),
                            float(from.greenF() + (toward.greenF() - from.greenF()) * share),
                            float(from.blueF() + (toward.blueF() - from.blueF()) * share));
}

// The first of the colours from `from` to `toward`, in even steps, that is `good`.
std::optional<QColor> firstMix(const QColor& from, const QColor& toward,
                               const std::function<bool(const QColor&)>& good) {
    for (int step = 0; step <= mixSteps; ++step) {
        const QColor color = mixed(from, toward, qreal(step) / mixSteps);
        if (good(color))
            return color;
    }
    return std::nullopt;
}

// Black or white, whichever stands further from `color`.
QColor farthestExtreme(const QColor& color) {
    return PanelStyle::contrast(color, Qt::black) >= PanelStyle::contrast(color, Qt::white)
               ? QColor(Qt::black)
               : QColor(Qt::white);
}

QColor opaque(QColor color) {
    color.setAlpha(255);
    return color;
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

qreal PanelStyle::contrast(const QColor& first, const QColor& second) {
    const qreal a = relativeLuminance(first);
    const qreal b = relativeLuminance(second);
    return (qMax(a, b) + 0.05) / (qMin(a, b) + 0.05);
}

PanelStyle::Highlight PanelStyle::highlight(const QPalette& palette) {
    // The rows lie on the panel's own background.
    const QColor background = opaque(palette.color(QPalette::Active, QPalette::Window));
    const QColor away = farthestExtreme(background);
    const auto standsOut = [&](const QColor& fill) {
        return contrast(fill, background) >= rowContrast;
    };
    QColor fill = firstMix(opaque(palette.color(QPalette::Active, QPalette::Highlight)), away,
                           standsOut)
                      .value_or(away);
    QColor text = opaque(palette.color(QPalette::Active, QPalette::HighlightedText));
    if (contrast(text, fill) < textContrast) {
        // Further from the text, as long as the row still stands out; else another text colour.
        const std::optional<QColor> clearer =
            firstMix(fill, farthestExtreme(text), [&](const QColor& candidate) {
                return standsOut(candidate) && contrast(text, candidate) >= textContrast;
            });
        if (clearer)
            fill = *clearer;
        else
            text = farthestExtreme(fill);
    }
    QColor secondaryText = text;
    secondaryText.setAlphaF(0.75f);
    return {fill, text, secondaryText};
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
