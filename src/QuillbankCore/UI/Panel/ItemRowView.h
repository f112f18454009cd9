#pragma once

#include "Storage/ClipboardItem.h"

#include <QDateTime>
#include <QHash>
#include <QPixmap>
#include <QSet>
#include <QStyledItemDelegate>

#include <memory>

class ThumbnailProvider;

// Paints one history entry as a row of the panel's list: a 28-point square with the entry's
// thumbnail or its kind's icon, the title on one line cut with an ellipsis, and under it the kind
// and the time since the entry was copied; the highlighted row sits on a rounded patch of the
// palette's highlight colour, in its highlighted-text colour.
//
// A delegate belongs to one panel view: the thumbnails it asked for live as long as it does, so
// every showing of the panel asks the provider (and its cache) again.
class ItemRowView final : public QStyledItemDelegate {
    Q_OBJECT

public:
    // Lengths of the row, in device-independent pixels.
    static constexpr int leadingSize = 28;
    static constexpr int thumbnailCornerRadius = 4;
    static constexpr int iconSize = 16;
    static constexpr int horizontalPadding = 10;
    static constexpr int verticalPadding = 6;
    static constexpr int leadingSpacing = 10;
    static constexpr int lineSpacing = 2;
    static constexpr qreal highlightCornerRadius = 8;

    // Without a provider no thumbnail is ever loaded: image rows keep the photo icon.
    explicit ItemRowView(ThumbnailProvider* thumbnailProvider, QObject* parent = nullptr);
    ~ItemRowView() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The second line: the kind's name, " · ", the detail when there is one ("9 lines") and " · ",
    // then the time from `item.createdAt` to `now` in the current interface language.
    QString subtitle(const ClipboardItem& item, const QDateTime& now,
                     const QString& detail = QString()) const;

    // The thumbnail this row view shows for the entry `id`, once it has arrived.
    bool hasThumbnail(const QString& id) const { return m_thumbnails.contains(id); }

    // The second line's text size against a 13-point body text (see DesktopFont); the title
    // is the body text.
    static constexpr qreal captionFontSize = 10;
    // The caption font of the second line, derived from the row's font.
    static QFont captionFont(const QFont& font);

signals:
    // A thumbnail arrived after its row was painted; the row must be painted again.
    void thumbnailArrived(const QString& id);

private:
    void requestThumbnail(const ClipboardItem& item, qreal devicePixelRatio) const;
    void paintLeading(QPainter* painter, const QRect& square, const ClipboardItem& item,
                      const QColor& iconColor) const;

    ThumbnailProvider* m_thumbnailProvider;
    // Rounded, scaled pictures by entry id, and the ids already asked for.
    mutable QHash<QString, QPixmap> m_thumbnails;
    mutable QSet<QString> m_requested;
};
