#pragma once

#include "Storage/ClipboardItemType.h"

#include <QColor>
#include <QPalette>
#include <QPixmap>
#include <QString>

// The panel's look beyond the palette: the secondary text colour, the highlight of the chosen row
// and the monochrome icons shipped in ":/icons/", tinted when painted so that they read on light
// and dark palettes alike.
class PanelStyle final {
public:
    PanelStyle() = delete;

    // Names of the shipped icons.
    static constexpr const char* magnifierIcon = "magnifier";
    static constexpr const char* clipboardIcon = "clipboard";

    // The icon of an entry's kind.
    static QString iconName(ClipboardItemType type);

    // Text of lesser weight: the palette's text colour, partly transparent.
    static QColor secondaryColor(const QPalette& palette);
    // Behind the highlighted row: the palette's highlight colour at 22 % opacity.
    static QColor rowHighlightColor(const QPalette& palette);

    // The icon `name` at `size` device-independent pixels, filled with `color`; kept once made
    // (main thread only). A null pixmap when no such icon is shipped.
    static QPixmap icon(const QString& name, int size, const QColor& color, qreal devicePixelRatio);
};
