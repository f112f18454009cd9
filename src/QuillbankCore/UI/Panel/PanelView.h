#pragma once

#include "Storage/ClipboardItem.h"

#include <QString>
#include <QWidget>

#include <functional>

class HistoryListView;
class ItemRowView;
class PanelViewModel;
class QLabel;
class QLineEdit;
class QStackedWidget;
class ThumbnailProvider;

// The whole content of the history panel: a search row whose field edits the list model's query,
// a divider, then either the empty state or the list of rows. A click on a row commits that row's
// entry; a new highlight scrolls its row to the middle, a new query scrolls back to the top. Keys
// are the panel controller's, except what goes into the search field, which has the keyboard
// focus once the view has been shown.
//
// Built anew for every showing of the panel, so focus and scroll position start afresh.
class PanelView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int minimumWidth = 480;
    static constexpr int minimumHeight = 360;
    // The search field's text size against a 13-point body text (see DesktopFont).
    static constexpr qreal searchFontSize = 15;
    static constexpr int searchIconSize = 16;
    static constexpr int emptyIconSize = 34;

    using CommitHandler = std::function<void(const ClipboardItem&)>;

    PanelView(PanelViewModel* viewModel, ThumbnailProvider* thumbnailProvider,
              CommitHandler onCommit, QWidget* parent = nullptr);
    ~PanelView() override;

    QLineEdit* searchField() const { return m_searchField; }
    HistoryListView* listView() const { return m_list; }
    QWidget* emptyState() const { return m_emptyState; }
    ItemRowView* rowView() const { return m_rowView; }
    // Whether the list (rather than the empty state) is shown.
    bool showsList() const;

    // Whether an input method or a dead key is composing text in the search field.
    bool hasMarkedText() const { return m_markedText || m_deadKeyPending; }

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* makeSearchRow();
    QWidget* makeEmptyState();
    void applyTexts();
    void onItemsChanged();
    // Hands the model's highlight to the list, where assistive technologies read it.
    void showHighlight();
    void onSelectedIndexChanged();
    void onQueryChanged();

    PanelViewModel* m_viewModel;
    CommitHandler m_onCommit;
    QLineEdit* m_searchField = nullptr;
    QLabel* m_emptyText = nullptr;
    QWidget* m_emptyState = nullptr;
    HistoryListView* m_list = nullptr;
    ItemRowView* m_rowView = nullptr;
    QStackedWidget* m_content = nullptr;
    // The values the scroll reactions last saw: they react to changes only.
    qint64 m_lastSelectedIndex = 0;
    QString m_lastQuery;
    bool m_markedText = false;
    bool m_deadKeyPending = false;
};
