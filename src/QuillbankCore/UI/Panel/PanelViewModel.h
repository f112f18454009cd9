#pragma once

#include "PanelEntry.h"
#include "Storage/ClipboardItem.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class HistoryStore;
class PanelHistoryReader;

Q_DECLARE_METATYPE(ClipboardItem)

// What the history panel lists: the newest entries read from the store at each showing, the ones
// among them that match the search text, and the highlighted row. Also the Qt list model over
// `items()` for the panel's list view (one column, rows of uniform height).
//
// The panel holds only what its rows show and its filter needs: a text longer than
// PanelHistoryReader::completeTextBytes is held by its start alone (its entry in `items()` has no
// textContent, and completeItem() reads it whole when it is chosen). The store is read on a worker:
// reload() waits for it a few milliseconds at most and otherwise keeps the list it read last
// until the new one arrives, also when the read fails. The filter searches what it holds at once
// and the rest of the long texts on the worker; their matches join the list as they are found.
//
// Every assignment of items, selectedIndex and query is announced by its signal, also when the
// value did not change. A signal is emitted only once the whole state is consistent, so a slot
// may read any property. Main thread only.
class PanelViewModel final : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        // The row's ClipboardItem, without the text of a long text.
        ItemRole = Qt::UserRole + 1,
        // Whether the row is the highlighted one (bool).
        IsSelectedRole,
        // The name of the row's kind ("Text").
        TypeLabelRole,
        // What tells the entry apart from others of its kind ("9 lines"), may be empty.
        DetailRole,
        // How long ago the entry was copied, as of now ("2 min. ago").
        AgeRole,
        // The row's second line: kind, detail and age.
        SubtitleRole,
    };

    // The longest the main thread waits for a read before it shows the list it has.
    static constexpr std::chrono::milliseconds readWait{8};

    // `store` may be null: reload() then does nothing. `loadLimit` is how many entries reload()
    // reads.
    PanelViewModel(std::shared_ptr<HistoryStore> store, qint64 loadLimit,
                   QObject* parent = nullptr);
    ~PanelViewModel() override;

    const QList<ClipboardItem>& items() const { return m_items; }
    qint64 selectedIndex() const { return m_selectedIndex; }
    QString query() const { return m_query; }

    // Stores the text and filters the loaded entries again, which puts the highlight on the first
    // row; also when the text equals the current one. The highlight then keeps to its entry when a
    // list arrives late (see followFirstRow()).
    void setQuery(const QString& query);

    // Until the highlight is moved or a query is set, a list that arrives late is highlighted on
    // its first row, as a list read at once would be: the entry the user means by Return is the
    // newest, and a copy made just before the showing may come only with the late list.
    void followFirstRow();
    bool followsFirstRow() const { return m_followFirstRow; }

    // Reads the newest entries from the store and filters them, waiting `wait` at most; a read
    // that takes longer, or fails, leaves the list read last in place until it is answered. The
    // new list is highlighted on its first row, or on the entry chosen since followFirstRow().
    void reload(std::chrono::milliseconds wait = readWait);

    // Whether a read has succeeded: until then an empty list says nothing about the history.
    bool hasReadHistory() const { return m_hasRead; }
    // Whether the answer of the last reload() is still to come.
    bool isReading() const { return m_reading; }
    // Copies announced before the showing may still be on their way to the store; the owner
    // reloads once they are in, and then clears this.
    void setCatchingUp(bool catchingUp);
    // Whether the list may still change for this showing: a read is awaited or copies are.
    bool isListPending() const { return m_reading || m_catchingUp; }
    // Whether the list is what the history holds now: the last read was answered and nothing more
    // is awaited. Only then does an empty list mean that nothing is there (or matches).
    bool isListSettled() const { return m_hasRead && !m_readFailed && !isListPending(); }
    // Whether the whole texts of long entries are still being searched for the query.
    bool isSearching() const { return m_searching; }

    // Moves the highlight by `step` rows, wrapping at both ends; nothing on an empty list. The
    // highlight then keeps to its entry when a list arrives late.
    void moveSelection(qint64 step);

    // Puts the highlight on `index`, which the caller keeps inside the list. The highlight then
    // keeps to its entry when a list arrives late.
    void setSelectedIndex(qint64 index);

    // Takes the entry out of the list; the highlight stays at its place (on the new last row when
    // it was on the last).
    void removeItem(const QString& id);
    // Entries every list read from now on leaves out (removals still on their way to the store).
    void setWithheld(QSet<QString> ids);
    // While set, every list read, the one shown included, leaves out every entry (a Clear
    // History still on its way to the store).
    void setWithholdingAll(bool withholding);

    // The highlighted entry, none when the list is empty. Its text may be absent (a long text).
    std::optional<ClipboardItem> selectedItem() const;

    // The entry as stored, whole: `item` itself when the panel holds all of it, else read from
    // the store (none when that fails or the entry has gone).
    std::optional<ClipboardItem> completeItem(const ClipboardItem& item) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    // Emitted after the model reset that shows the new items, and after rows found late joined.
    void itemsChanged();
    void selectedIndexChanged();
    // Emitted after the new query has been applied to the list.
    void queryChanged();
    // A read gave the entries with these ids: the whole of what the panel can show now.
    void historyRead(const QSet<QString>& ids);
    // A read failed: the list read before stays.
    void readFailed();
    // isListPending() or isListSettled() changed.
    void listStateChanged();

private:
    void applyList(QList<PanelEntry> entries);
    void highlightRow(qint64 index);
    void announceListState();
    void applyFilter();
    void addMatch(const QString& id);
    void updateCounts(const QString& id, qint64 lines, qint64 files);
    void updatePixelSize(const QString& id, QSize pixels);
    void updateEntry(const QString& id, const std::function<void(PanelEntry&)>& change);
    // What a screen reader says for a row: its title, kind and age.
    QString spokenText(qsizetype entry) const;
    const QString& title(qsizetype entry) const;
    const QByteArray& foldedTitle(qsizetype entry) const;
    bool titleMatches(qsizetype entry, const QByteArray& foldedQuery) const;
    QString detail(const PanelEntry& entry) const;

    QList<ClipboardItem> m_items;
    qint64 m_selectedIndex = 0;
    QString m_query;
    // Every entry of the last read, newest first; `m_rows` the ones listed, by index.
    QList<PanelEntry> m_entries;
    QList<qsizetype> m_rows;
    QHash<QString, qsizetype> m_entryById;
    // Titles by entry, made on first use in the current language.
    mutable QList<std::optional<QString>> m_titles;
    mutable QList<std::optional<QByteArray>> m_foldedTitles;
    const std::shared_ptr<HistoryStore> m_store;
    const qint64 m_loadLimit;
    PanelHistoryReader* m_reader = nullptr;
    bool m_hasRead = false;
    bool m_searching = false;
    bool m_reading = false;
    bool m_readFailed = false;
    bool m_catchingUp = false;
    // As last announced: pending, settled.
    std::pair<bool, bool> m_listState{false, false};
    bool m_followFirstRow = true;
    QSet<QString> m_withheld;
    bool m_withholdingAll = false;
};
