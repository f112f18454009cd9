#include "PanelViewModel.h"

#include "ClipboardItemDisplay.h"
#include "Localization/LocalizationManager.h"
#include "RelativeTimeFormatter.h"
#include "SearchFolding.h"
#include "Storage/HistoryStore.h"

#include <algorithm>
#include <exception>

PanelViewModel::PanelViewModel(std::shared_ptr<HistoryStore> store, qint64 loadLimit,
                               QObject* parent)
    : QAbstractListModel(parent)
    , m_store(std::move(store))
    , m_loadLimit(loadLimit) {}

PanelViewModel::~PanelViewModel() = default;

void PanelViewModel::setQuery(const QString& query) {
    m_query = query;
    applyFilter();
    emit queryChanged();
}

void PanelViewModel::reload() {
    if (!m_store)
        return;
    QList<ClipboardItem> loaded;
    try {
        loaded = m_store->recentItems(m_loadLimit);
    } catch (const std::exception&) {
        // The panel then shows its empty state; an old list would offer entries that may be gone.
        loaded.clear();
    }
    m_allItems = std::move(loaded);
    m_foldedTexts.clear();
    applyFilter();
}

const QList<QByteArray>& PanelViewModel::foldedTexts() {
    // reload() empties the list; an empty history has nothing to fold.
    if (m_foldedTexts.size() != m_allItems.size()) {
        m_foldedTexts.clear();
        m_foldedTexts.reserve(m_allItems.size());
        for (const ClipboardItem& item : m_allItems) {
            m_foldedTexts.append(item.textContent ? SearchFolding::foldToUtf8(*item.textContent)
                                                  : QByteArray());
        }
    }
    return m_foldedTexts;
}

void PanelViewModel::applyFilter() {
    const QByteArray folded = SearchFolding::foldToUtf8(m_query);
    QList<ClipboardItem> matches;
    if (folded.isEmpty()) {
        matches = m_allItems;
    } else {
        const QList<QByteArray>& texts = foldedTexts();
        for (qsizetype i = 0; i < m_allItems.size(); ++i) {
            if (m_allItems.at(i).textContent && SearchFolding::contains(texts.at(i), folded))
                matches.append(m_allItems.at(i));
        }
    }

    beginResetModel();
    m_items = std::move(matches);
    m_selectedIndex = 0;
    endResetModel();
    emit itemsChanged();
    emit selectedIndexChanged();
}

void PanelViewModel::moveSelection(qint64 step) {
    const qint64 count = m_items.size();
    if (count == 0)
        return;
    // A step of any size lands inside the list.
    qint64 next = (m_selectedIndex + step % count + count) % count;
    setSelectedIndex(next);
}

void PanelViewModel::setSelectedIndex(qint64 index) {
    const qint64 previous = m_selectedIndex;
    m_selectedIndex = index;
    const QList<int> roles{IsSelectedRole};
    if (previous >= 0 && previous < m_items.size())
        emit dataChanged(this->index(int(previous)), this->index(int(previous)), roles);
    if (index != previous)
        emit dataChanged(this->index(int(index)), this->index(int(index)), roles);
    emit selectedIndexChanged();
}

void PanelViewModel::removeItem(const QString& id) {
    const auto sameId = [&](const ClipboardItem& item) { return item.id == id; };
    const auto loaded = std::find_if(m_allItems.cbegin(), m_allItems.cend(), sameId);
    if (loaded != m_allItems.cend()) {
        const qsizetype at = loaded - m_allItems.cbegin();
        if (m_foldedTexts.size() == m_allItems.size())
            m_foldedTexts.removeAt(at);
        m_allItems.removeAt(at);
    }
    const auto shown = std::find_if(m_items.cbegin(), m_items.cend(), sameId);
    if (shown == m_items.cend())
        return;
    const int row = int(shown - m_items.cbegin());
    beginRemoveRows(QModelIndex(), row, row);
    m_items.removeAt(row);
    endRemoveRows();
    emit itemsChanged();
    setSelectedIndex(std::clamp<qint64>(m_selectedIndex, 0, std::max<qint64>(m_items.size() - 1, 0)));
}

QString PanelViewModel::spokenText(const ClipboardItem& item) const {
    const QString locale = AppLanguages::rawValue(LocalizationManager::shared().language());
    if (!m_formatter || m_formatter->localeIdentifier() != locale)
        m_formatter = std::make_unique<RelativeTimeFormatter>(locale);
    return ClipboardItemDisplay::displayTitle(item) + QStringLiteral(", ") +
           ClipboardItemDisplay::typeLabel(item) + QStringLiteral(", ") +
           m_formatter->format(item.createdAt, QDateTime::currentDateTimeUtc());
}

std::optional<ClipboardItem> PanelViewModel::selectedItem() const {
    if (m_selectedIndex < 0 || m_selectedIndex >= m_items.size())
        return std::nullopt;
    return m_items.at(m_selectedIndex);
}

int PanelViewModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant PanelViewModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    const ClipboardItem& item = m_items.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return ClipboardItemDisplay::displayTitle(item);
    case Qt::AccessibleTextRole:
        return spokenText(item);
    case ItemRole:
        return QVariant::fromValue(item);
    case IsSelectedRole:
        return index.row() == m_selectedIndex;
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> PanelViewModel::roleNames() const {
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(ItemRole, "item");
    names.insert(IsSelectedRole, "isSelected");
    return names;
}
