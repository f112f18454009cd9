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

    // The highlighted row: its background, and the colours of its texts.
    struct Highlight {
        QColor fill;
        QColor text;
        QColor secondaryText;
    };
    // The palette's highlight and highlighted-text colours, changed only as far as the row must
    // stand out from the others (on the window's colour) at 3:1 and its text read on it at
    // 4.5:1: the highlight is made lighter on a dark background and darker on a light one; a
    // text colour that still does not read gives way to black or white.
    static Highlight highlight(const QPalette& palette);

    // The contrast ratio of two opaque colours, from 1 (the same) to 21 (black and white).
    static qreal contrast(const QColor& first, const QColor& second);

    // The icon `name` at `size` device-independent pixels, filled with `color`; kept once made
    // (main thread only). A null pixmap when no such icon is shipped.
    static QPixmap icon(const QString& name, int size, const QColor& color, qreal devicePixelRatio);
};
