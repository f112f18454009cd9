#pragma once

#include "Storage/ClipboardItem.h"

#include <QAbstractListModel>
#include <QList>
#include <QMetaType>
#include <QString>

#include <memory>
#include <optional>

class HistoryStore;
class RelativeTimeFormatter;

Q_DECLARE_METATYPE(ClipboardItem)

// What the history panel lists: the newest entries read from the store at each showing, the ones
// among them that match the search text, and the highlighted row. Also the Qt list model over
// `items()` for the panel's list view (one column, rows of uniform height).
//
// Every assignment of items, selectedIndex and query is announced by its signal, also when the
// value did not change. A signal is emitted only once the whole state is consistent, so a slot
// may read any property. Main thread only.
class PanelViewModel final : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        // The row's ClipboardItem.
        ItemRole = Qt::UserRole + 1,
        // Whether the row is the highlighted one (bool).
        IsSelectedRole,
    };

    // `store` may be null: reload() then does nothing. `loadLimit` is how many entries reload()
    // reads.
    PanelViewModel(std::shared_ptr<HistoryStore> store, qint64 loadLimit,
                   QObject* parent = nullptr);
    ~PanelViewModel() override;

    const QList<ClipboardItem>& items() const { return m_items; }
    qint64 selectedIndex() const { return m_selectedIndex; }
    QString query() const { return m_query; }

    // Stores the text and filters the loaded entries again, which puts the highlight on the first
    // row; also when the text equals the current one.
    void setQuery(const QString& query);

    // Reads the newest entries from the store and filters them. A failed read gives an empty
    // list.
    void reload();

    // Moves the highlight by `step` rows, wrapping at both ends; nothing on an empty list.
    void moveSelection(qint64 step);

    // Puts the highlight on `index`, which the caller keeps inside the list.
    void setSelectedIndex(qint64 index);

    // Takes the entry out of the list; the highlight stays at its place (on the new last row when
    // it was on the last).
    void removeItem(const QString& id);

    // The highlighted entry, none when the list is empty.
    std::optional<ClipboardItem> selectedItem() const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    // Emitted after the model reset that shows the new items.
    void itemsChanged();
    void selectedIndexChanged();
    // Emitted after the new query has been applied to the list.
    void queryChanged();

private:
    void applyFilter();
    const QList<QByteArray>& foldedTexts();
    // What a screen reader says for a row: its title, kind and age.
    QString spokenText(const ClipboardItem& item) const;

    QList<ClipboardItem> m_items;
    qint64 m_selectedIndex = 0;
    QString m_query;
    QList<ClipboardItem> m_allItems;
    // The folded UTF-8 text of each entry of m_allItems (empty for entries without text), made
    // by the first non-empty query after a reload and kept until the next, so that a keystroke
    // folds only the query. A showing without typing folds nothing.
    QList<QByteArray> m_foldedTexts;
    mutable std::unique_ptr<RelativeTimeFormatter> m_formatter;
    const std::shared_ptr<HistoryStore> m_store;
    const qint64 m_loadLimit;
};
