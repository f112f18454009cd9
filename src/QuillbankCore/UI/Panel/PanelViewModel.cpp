#include "PanelViewModel.h"

#include "ClipboardItemDisplay.h"
#include "Localization/LocalizationManager.h"
#include "PanelHistoryReader.h"
#include "SearchFolding.h"
#include "Storage/HistoryStore.h"

#include <QDateTime>

#include <algorithm>
#include <array>
#include <exception>

namespace {

// The query finds a kind by its name when it begins one of the name's words: "imag" finds the
// images, while the letters typed first into a search ("e", "te") do not list every text.
bool beginsWordOf(QByteArrayView foldedLabel, QByteArrayView foldedQuery) {
    for (qsizetype at = 0; at <= foldedLabel.size() - foldedQuery.size();) {
        if (foldedLabel.sliced(at).startsWith(foldedQuery))
            return true;
        const qsizetype space = foldedLabel.indexOf(' ', at);
        if (space < 0)
            break;
        at = space + 1;
    }
    return false;
}

} // namespace

PanelViewModel::PanelViewModel(std::shared_ptr<HistoryStore> store, qint64 loadLimit,
                               QObject* parent)
    : QAbstractListModel(parent)
    , m_store(std::move(store))
    , m_loadLimit(loadLimit) {
    if (m_store) {
        m_reader = new PanelHistoryReader(m_store, this);
        m_reader->onListRead = [this](const QList<PanelEntry>& entries) {
            applyList(entries);
        };
        m_reader->onCounts = [this](const QString& id, qint64 lines, qint64 files) {
            updateCounts(id, lines, files);
        };
        m_reader->onPixelSize = [this](const QString& id, QSize pixels) {
            updatePixelSize(id, pixels);
        };
        m_reader->onMatch = [this](const QString& id) { addMatch(id); };
        m_reader->onSearchFinished = [this] { m_searching = false; };
        m_reader->onReadFailed = [this] {
            m_reading = false;
            m_readFailed = true;
            announceListState();
            emit readFailed();
        };
    }
    connect(&LocalizationManager::shared(), &LocalizationManager::languageChanged, this, [this] {
        std::fill(m_titles.begin(), m_titles.end(), std::nullopt);
        std::fill(m_foldedTitles.begin(), m_foldedTitles.end(), std::nullopt);
    });
}

PanelViewModel::~PanelViewModel() = default;

void PanelViewModel::setQuery(const QString& query) {
    m_followFirstRow = false;
    m_query = query;
    applyFilter();
    emit queryChanged();
}

void PanelViewModel::followFirstRow() {
    m_followFirstRow = true;
}

void PanelViewModel::reload(std::chrono::milliseconds wait) {
    if (!m_reader)
        return;
    m_reading = true;
    if (std::optional<QList<PanelEntry>> entries = m_reader->read(m_loadLimit, wait))
        applyList(*std::move(entries));
    else if (!m_reader->isAnswerPending())
        m_reading = false;
    announceListState();
}

void PanelViewModel::setCatchingUp(bool catchingUp) {
    m_catchingUp = catchingUp;
    announceListState();
}

void PanelViewModel::announceListState() {
    const std::pair<bool, bool> state{isListPending(), isListSettled()};
    if (state == m_listState)
        return;
    m_listState = state;
    emit listStateChanged();
}

void PanelViewModel::setWithheld(QSet<QString> ids) {
    m_withheld = std::move(ids);
}

void PanelViewModel::setWithholdingAll(bool withholding) {
    m_withholdingAll = withholding;
    if (withholding && !m_entries.isEmpty())
        applyList({});
}

void PanelViewModel::applyList(QList<PanelEntry> entries) {
    if (m_withholdingAll)
        entries.clear();
    // A list read before a removal reached the store, or answered late, still holds the entry.
    if (!m_withheld.isEmpty())
        entries.removeIf([&](const PanelEntry& e) { return m_withheld.contains(e.item().id); });
    // A list that arrives after the user moved the highlight or searched keeps the entry they
    // chose.
    const std::optional<ClipboardItem> highlighted =
        m_followFirstRow ? std::nullopt : selectedItem();
    m_entries = std::move(entries);
    m_entryById.clear();
    QSet<QString> ids;
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        m_entryById.insert(m_entries.at(i).item().id, i);
        ids.insert(m_entries.at(i).item().id);
    }
    m_titles = QList<std::optional<QString>>(m_entries.size());
    m_foldedTitles = QList<std::optional<QByteArray>>(m_entries.size());
    m_hasRead = true;
    m_readFailed = false;
    m_reading = false;
    applyFilter();
    if (highlighted) {
        const auto at = std::find_if(m_items.cbegin(), m_items.cend(), [&](const ClipboardItem& i) {
            return i.id == highlighted->id;
        });
        if (at != m_items.cend() && at != m_items.cbegin())
            highlightRow(at - m_items.cbegin());
    }
    announceListState();
    emit historyRead(ids);
}

const QString& PanelViewModel::title(qsizetype entry) const {
    std::optional<QString>& title = m_titles[entry];
    if (!title) {
        const PanelEntry& e = m_entries.at(entry);
        title = e.hasText() ? ClipboardItemDisplay::displayTitle(e.item().type, e.titleText(),
                                                                 !e.preview.isComplete)
                            : ClipboardItemDisplay::displayTitle(e.item());
    }
    return *title;
}

const QByteArray& PanelViewModel::foldedTitle(qsizetype entry) const {
    std::optional<QByteArray>& folded = m_foldedTitles[entry];
    if (!folded)
        folded = SearchFolding::foldToUtf8(title(entry));
    return *folded;
}

bool PanelViewModel::titleMatches(qsizetype entry, const QByteArray& foldedQuery) const {
    const PanelEntry& e = m_entries.at(entry);
    switch (e.item().type) {
    case ClipboardItemType::file:
        // The names joined as the row shows them, not the paths the text holds.
        return SearchFolding::contains(foldedTitle(entry), foldedQuery);
    case ClipboardItemType::text:
    case ClipboardItemType::rtf:
        // The title of a text is a part of it; only the one shown for a blank text is not.
        return title(entry) == LocalizationManager::shared().string(QStringLiteral("item.empty")) &&
               beginsWordOf(foldedTitle(entry), foldedQuery);
    case ClipboardItemType::image:
    case ClipboardItemType::pdf:
        // Their title is the kind's name.
        return false;
    }
    return false;
}

void PanelViewModel::applyFilter() {
    const QByteArray folded = SearchFolding::foldToUtf8(m_query);
    QList<qsizetype> rows;
    QStringList unsearched;
    if (folded.isEmpty()) {
        rows.reserve(m_entries.size());
        for (qsizetype i = 0; i < m_entries.size(); ++i)
            rows.append(i);
    } else {
        std::array<bool, ClipboardItemTypes::all.size()> kindMatches{};
        for (size_t k = 0; k < ClipboardItemTypes::all.size(); ++k) {
            kindMatches[k] = beginsWordOf(SearchFolding::foldToUtf8(ClipboardItemDisplay::typeLabel(
                                              ClipboardItemTypes::all[k])),
                                          folded);
        }
        for (qsizetype i = 0; i < m_entries.size(); ++i) {
            const PanelEntry& entry = m_entries.at(i);
            const bool matches =
                kindMatches[size_t(entry.item().type)] ||
                (entry.hasText() && SearchFolding::contains(entry.foldedText, folded)) ||
                titleMatches(i, folded);
            if (matches)
                rows.append(i);
            else if (!entry.preview.isComplete)
                unsearched.append(entry.item().id);
        }
    }

    beginResetModel();
    m_rows = std::move(rows);
    m_items.clear();
    m_items.reserve(m_rows.size());
    for (const qsizetype i : std::as_const(m_rows))
        m_items.append(m_entries.at(i).item());
    m_selectedIndex = 0;
    endResetModel();

    if (m_reader) {
        m_searching = !unsearched.isEmpty();
        if (m_searching)
            m_reader->search(folded, unsearched);
        else
            m_reader->cancelSearch();
    }
    emit itemsChanged();
    emit selectedIndexChanged();
}

void PanelViewModel::addMatch(const QString& id) {
    const auto found = m_entryById.constFind(id);
    if (found == m_entryById.cend())
        return;
    const qsizetype entry = *found;
    const auto at = std::lower_bound(m_rows.begin(), m_rows.end(), entry);
    if (at != m_rows.end() && *at == entry)
        return;
    const int row = int(at - m_rows.begin());
    const bool hadRows = !m_rows.isEmpty();
    beginInsertRows(QModelIndex(), row, row);
    m_rows.insert(row, entry);
    m_items.insert(row, m_entries.at(entry).item());
    endInsertRows();
    emit itemsChanged();
    // The highlight stays on its entry.
    if (hadRows && row <= m_selectedIndex)
        highlightRow(m_selectedIndex + 1);
}

void PanelViewModel::updateCounts(const QString& id, qint64 lines, qint64 files) {
    updateEntry(id, [&](PanelEntry& entry) {
        entry.lines = lines;
        entry.files = files;
        entry.countsKnown = true;
    });
}

void PanelViewModel::updatePixelSize(const QString& id, QSize pixels) {
    updateEntry(id, [&](PanelEntry& entry) { entry.pixelSize = pixels; });
}

void PanelViewModel::updateEntry(const QString& id, const std::function<void(PanelEntry&)>& change) {
    const auto found = m_entryById.constFind(id);
    if (found == m_entryById.cend())
        return;
    change(m_entries[*found]);
    const auto at = std::lower_bound(m_rows.cbegin(), m_rows.cend(), *found);
    if (at != m_rows.cend() && *at == *found) {
        const QModelIndex changed = index(int(at - m_rows.cbegin()));
        emit dataChanged(changed, changed, {DetailRole, SubtitleRole});
    }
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
    m_followFirstRow = false;
    highlightRow(index);
}

void PanelViewModel::highlightRow(qint64 index) {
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
    const auto found = m_entryById.constFind(id);
    if (found == m_entryById.cend())
        return;
    const qsizetype entry = *found;
    const auto shown = std::lower_bound(m_rows.cbegin(), m_rows.cend(), entry);
    const bool listed = shown != m_rows.cend() && *shown == entry;
    const int row = int(shown - m_rows.cbegin());
    if (listed)
        beginRemoveRows(QModelIndex(), row, row);
    m_entries.removeAt(entry);
    m_titles.removeAt(entry);
    m_foldedTitles.removeAt(entry);
    if (listed) {
        m_rows.removeAt(row);
        m_items.removeAt(row);
    }
    for (qsizetype& r : m_rows) {
        if (r > entry)
            --r;
    }
    m_entryById.clear();
    for (qsizetype i = 0; i < m_entries.size(); ++i)
        m_entryById.insert(m_entries.at(i).item().id, i);
    if (!listed)
        return;
    endRemoveRows();
    emit itemsChanged();
    highlightRow(std::clamp<qint64>(m_selectedIndex, 0, std::max<qint64>(m_items.size() - 1, 0)));
}

QString PanelViewModel::spokenText(qsizetype entry) const {
    const ClipboardItem& item = m_entries.at(entry).item();
    return title(entry) + QStringLiteral(", ") + ClipboardItemDisplay::typeLabel(item) +
           QStringLiteral(", ") +
           ClipboardItemDisplay::age(item.createdAt, QDateTime::currentDateTimeUtc());
}

std::optional<ClipboardItem> PanelViewModel::selectedItem() const {
    if (m_selectedIndex < 0 || m_selectedIndex >= m_items.size())
        return std::nullopt;
    return m_items.at(m_selectedIndex);
}

std::optional<ClipboardItem> PanelViewModel::completeItem(const ClipboardItem& item) const {
    const auto found = m_entryById.constFind(item.id);
    if (found == m_entryById.cend() || m_entries.at(*found).preview.isComplete)
        return item;
    if (!m_store)
        return std::nullopt;
    try {
        return m_store->item(item.id);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

QString PanelViewModel::detail(const PanelEntry& entry) const {
    return ClipboardItemDisplay::detail(entry.item().type, entry.countsKnown ? entry.lines : 0,
                                        entry.countsKnown ? entry.files : 0, entry.pixelSize);
}

int PanelViewModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant PanelViewModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    const qsizetype entryIndex = m_rows.at(index.row());
    const PanelEntry& entry = m_entries.at(entryIndex);
    switch (role) {
    case Qt::DisplayRole:
        return title(entryIndex);
    case Qt::AccessibleTextRole:
        return spokenText(entryIndex);
    case ItemRole:
        return QVariant::fromValue(m_items.at(index.row()));
    case IsSelectedRole:
        return index.row() == m_selectedIndex;
    case TypeLabelRole:
        return ClipboardItemDisplay::typeLabel(entry.item());
    case DetailRole:
        return detail(entry);
    case AgeRole:
        return ClipboardItemDisplay::age(entry.item().createdAt, QDateTime::currentDateTimeUtc());
    case SubtitleRole:
        return ClipboardItemDisplay::subtitle(
            ClipboardItemDisplay::typeLabel(entry.item()), detail(entry),
            ClipboardItemDisplay::age(entry.item().createdAt, QDateTime::currentDateTimeUtc()));
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> PanelViewModel::roleNames() const {
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(ItemRole, "item");
    names.insert(IsSelectedRole, "isSelected");
    names.insert(TypeLabelRole, "typeLabel");
    names.insert(DetailRole, "detail");
    names.insert(AgeRole, "age");
    names.insert(SubtitleRole, "subtitle");
    return names;
}
