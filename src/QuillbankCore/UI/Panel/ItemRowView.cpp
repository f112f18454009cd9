#include "ItemRowView.h"

#include "Localization/LocalizationManager.h"
#include "ClipboardItemDisplay.h"
#include "DesktopFont.h"
#include "PanelStyle.h"
#include "PanelViewModel.h"
#include "ThumbnailProvider.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// Eliding lays out the whole text; a title can be a megabyte long. No row is wide enough to show
// more than this many characters, so the text is cut here first.
constexpr qsizetype elisionLimit = 1000;

QString elidedTitle(const QString& title, const QFontMetrics& metrics, int width) {
    // Shown as text, a directional control inside the title could reorder the ellipsis and
    // everything after it: they are made visible before anything is measured.
    QString text = ClipboardItemDisplay::isolated(title);
    text = text.sliced(1, text.size() - 2);
    if (text.size() > elisionLimit) {
        qsizetype cut = elisionLimit;
        if (text.at(cut - 1).isHighSurrogate())
            --cut;
        text = text.left(cut) + QChar(0x2026);
    }
    return metrics.elidedText(text, Qt::ElideRight, width, Qt::TextSingleLine);
}

// The picture scaled to fit the square whole, with rounded corners.
QPixmap roundedThumbnail(const QImage& image, qreal devicePixelRatio) {
    const QSize fitted = image.size().scaled(ItemRowView::leadingSize, ItemRowView::leadingSize,
                                             Qt::KeepAspectRatio);
    const QSize pixels = (QSizeF(fitted) * devicePixelRatio).toSize().expandedTo(QSize(1, 1));
    const QImage scaled = image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPixmap pixmap(pixels);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QBrush(scaled));
    const qreal radius = ItemRowView::thumbnailCornerRadius * devicePixelRatio;
    painter.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(pixels)), radius, radius);
    painter.end();
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

} // namespace

ItemRowView::ItemRowView(ThumbnailProvider* thumbnailProvider, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_thumbnailProvider(thumbnailProvider) {}

ItemRowView::~ItemRowView() = default;

QFont ItemRowView::captionFont(const QFont& font) {
    return DesktopFont::scaled(font, captionFontSize);
}

QString ItemRowView::subtitle(const ClipboardItem& item, const QDateTime& now,
                              const QString& detail) const {
    return ClipboardItemDisplay::subtitle(ClipboardItemDisplay::typeLabel(item), detail,
                                          ClipboardItemDisplay::age(item.createdAt, now));
}

QSize ItemRowView::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    const QFontMetrics title(option.font);
    const QFontMetrics caption(captionFont(option.font));
    const int texts = title.height() + lineSpacing + caption.height();
    return QSize(horizontalPadding * 2 + leadingSize + leadingSpacing,
                 verticalPadding * 2 + qMax(leadingSize, texts));
}

void ItemRowView::paint(QPainter* painter, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const {
    const auto item = index.data(PanelViewModel::ItemRole).value<ClipboardItem>();
    // The model's title is made from a bounded start of the text; a bare item makes its own.
    const QVariant shownTitle = index.data(Qt::DisplayRole);
    const QString title = shownTitle.isValid() ? shownTitle.toString()
                                               : ClipboardItemDisplay::displayTitle(item);
    const QString detail = index.data(PanelViewModel::DetailRole).toString();
    const bool selected = index.data(PanelViewModel::IsSelectedRole).toBool();
    const QRect row = option.rect;

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QColor textColor = option.palette.color(QPalette::Active, QPalette::Text);
    QColor secondaryColor = PanelStyle::secondaryColor(option.palette);
    if (selected) {
        const PanelStyle::Highlight highlight = PanelStyle::highlight(option.palette);
        painter->setPen(Qt::NoPen);
        painter->setBrush(highlight.fill);
        painter->drawRoundedRect(QRectF(row), highlightCornerRadius, highlightCornerRadius);
        textColor = highlight.text;
        secondaryColor = highlight.secondaryText;
    }

    const QRect content =
        row.adjusted(horizontalPadding, verticalPadding, -horizontalPadding, -verticalPadding);
    const QRect square(content.left(), content.center().y() - leadingSize / 2 + 1, leadingSize,
                       leadingSize);
    paintLeading(painter, square, item, secondaryColor);

    const QFont captionFont = ItemRowView::captionFont(option.font);
    const QFontMetrics titleMetrics(option.font);
    const QFontMetrics captionMetrics(captionFont);
    const int textLeft = square.right() + 1 + leadingSpacing;
    const int textWidth = qMax(0, content.right() + 1 - textLeft);
    const int textsHeight = titleMetrics.height() + lineSpacing + captionMetrics.height();
    const int top = content.top() + (content.height() - textsHeight) / 2;

    painter->setFont(option.font);
    painter->setPen(textColor);
    painter->drawText(
        QRect(textLeft, top, textWidth, titleMetrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        ClipboardItemDisplay::isolated(elidedTitle(title, titleMetrics, textWidth)));

    painter->setFont(captionFont);
    painter->setPen(secondaryColor);
    painter->drawText(
        QRect(textLeft, top + titleMetrics.height() + lineSpacing, textWidth,
              captionMetrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        elidedTitle(subtitle(item, QDateTime::currentDateTimeUtc(), detail), captionMetrics,
                    textWidth));
    painter->restore();
}

void ItemRowView::paintLeading(QPainter* painter, const QRect& square, const ClipboardItem& item,
                               const QColor& iconColor) const {
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    if (item.type == ClipboardItemType::image && m_thumbnailProvider) {
        // A row painted ahead, off screen, may have been painted at another pixel ratio.
        if (const auto made = m_thumbnails.constFind(item.id);
            made != m_thumbnails.cend() && made->devicePixelRatio() != dpr) {
            m_thumbnails.erase(made);
            m_requested.remove(item.id);
        }
        requestThumbnail(item, dpr);
        if (const auto found = m_thumbnails.constFind(item.id); found != m_thumbnails.cend()) {
            const QSizeF size = found->deviceIndependentSize();
            const QPointF origin(square.left() + (square.width() - size.width()) / 2,
                                 square.top() + (square.height() - size.height()) / 2);
            painter->drawPixmap(origin, *found);
            return;
        }
    }
    const QPixmap icon = PanelStyle::icon(PanelStyle::iconName(item.type), iconSize, iconColor, dpr);
    painter->drawPixmap(QPointF(square.left() + (leadingSize - iconSize) / 2.0,
                                square.top() + (leadingSize - iconSize) / 2.0),
                        icon);
}

void ItemRowView::requestThumbnail(const ClipboardItem& item, qreal devicePixelRatio) const {
    if (m_requested.contains(item.id))
        return;
    m_requested.insert(item.id);
    auto* self = const_cast<ItemRowView*>(this);
    // A cached thumbnail comes back at once, inside this paint; a decoded one later, and then its
    // row has to be painted again.
    const auto inCall = std::make_shared<bool>(true);
    m_thumbnailProvider->thumbnail(
        item, self, [self, id = item.id, devicePixelRatio, inCall](const QImage& image) {
            if (image.isNull())
                return;
            self->m_thumbnails.insert(id, roundedThumbnail(image, devicePixelRatio));
            if (!*inCall)
                emit self->thumbnailArrived(id);
        });
    *inCall = false;
}
