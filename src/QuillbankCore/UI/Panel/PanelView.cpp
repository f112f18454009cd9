#include "PanelView.h"

#include "Localization/LocalizationManager.h"
#include "DesktopFont.h"
#include "HistoryListView.h"
#include "ItemRowView.h"
#include "PanelStyle.h"
#include "PanelViewModel.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A label that shows only what it is given and lets clicks through to the background.
QLabel* iconLabel(const QString& name, int size, const QWidget* context) {
    auto* label = new QLabel;
    label->setPixmap(PanelStyle::icon(name, size, PanelStyle::secondaryColor(context->palette()),
                                      context->devicePixelRatioF()));
    label->setFixedSize(size, size);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

bool isDeadKey(int key) {
    return key >= Qt::Key_Dead_Grave && key <= Qt::Key_Dead_Longsolidusoverlay;
}

bool isModifierKey(int key) {
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_Mode_switch:
        return true;
    default:
        return false;
    }
}

} // namespace

PanelView::PanelView(PanelViewModel* viewModel, ThumbnailProvider* thumbnailProvider,
                     CommitHandler onCommit, QWidget* parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
    , m_onCommit(std::move(onCommit))
    , m_lastSelectedIndex(viewModel->selectedIndex())
    , m_lastQuery(viewModel->query()) {
    setMinimumSize(minimumWidth, minimumHeight);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makeSearchRow());

    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);
    divider->setFixedHeight(1);
    layout->addWidget(divider);

    m_list = new HistoryListView;
    m_rowView = new ItemRowView(thumbnailProvider, m_list);
    m_list->setItemDelegate(m_rowView);
    m_list->setModel(viewModel);
    connect(m_rowView, &ItemRowView::thumbnailArrived, m_list->viewport(),
            qOverload<>(&QWidget::update));
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex& index) {
        const auto item = index.data(PanelViewModel::ItemRole);
        if (item.isValid() && m_onCommit)
            m_onCommit(item.value<ClipboardItem>());
    });

    m_content = new QStackedWidget;
    m_content->addWidget(makeEmptyState());
    m_content->addWidget(m_list);
    layout->addWidget(m_content, 1);

    connect(viewModel, &PanelViewModel::itemsChanged, this, &PanelView::onItemsChanged);
    connect(viewModel, &PanelViewModel::listStateChanged, this, &PanelView::onItemsChanged);
    connect(viewModel, &PanelViewModel::selectedIndexChanged, this,
            &PanelView::onSelectedIndexChanged);
    connect(viewModel, &PanelViewModel::queryChanged, this, &PanelView::onQueryChanged);
    connect(&LocalizationManager::shared(), &LocalizationManager::languageChanged, this,
            &PanelView::applyTexts);

    applyTexts();
    onItemsChanged();
}

PanelView::~PanelView() = default;

QWidget* PanelView::makeSearchRow() {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(8);
    layout->addWidget(iconLabel(PanelStyle::magnifierIcon, searchIconSize, this));

    m_searchField = new QLineEdit;
    m_searchField->setFrame(false);
    QPalette palette = m_searchField->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    m_searchField->setPalette(palette);
    m_searchField->setFont(DesktopFont::scaled(m_searchField->font(), searchFontSize));
    m_searchField->setText(m_viewModel->query());
    m_searchField->installEventFilter(this);
    // Every edit hands the whole text to the model, which filters at once.
    connect(m_searchField, &QLineEdit::textEdited, m_viewModel, &PanelViewModel::setQuery);
    layout->addWidget(m_searchField, 1);
    return row;
}

QWidget* PanelView::makeEmptyState() {
    m_emptyState = new QWidget;
    auto* layout = new QVBoxLayout(m_emptyState);
    layout->setSpacing(10);
    layout->addStretch(1);
    layout->addWidget(iconLabel(PanelStyle::clipboardIcon, emptyIconSize, this), 0,
                      Qt::AlignHCenter);
    m_emptyText = new QLabel;
    m_emptyText->setAlignment(Qt::AlignCenter);
    m_emptyText->setWordWrap(true);
    QPalette palette = m_emptyText->palette();
    palette.setColor(QPalette::WindowText, PanelStyle::secondaryColor(palette));
    m_emptyText->setPalette(palette);
    layout->addWidget(m_emptyText);
    layout->addStretch(1);
    return m_emptyState;
}

void PanelView::applyTexts() {
    const LocalizationManager& loc = LocalizationManager::shared();
    const QString placeholder = loc.string(QStringLiteral("panel.search.placeholder"));
    m_searchField->setPlaceholderText(placeholder);
    m_searchField->setAccessibleName(placeholder);
    m_list->setAccessibleName(loc.string(QStringLiteral("panel.list.name")));
    const QString empty = loc.string(QStringLiteral("panel.empty"));
    m_emptyText->setText(empty);
    m_emptyText->setAccessibleName(empty);
    // The rows' kind names and relative times follow the language too.
    m_list->viewport()->update();
}

bool PanelView::showsList() const {
    return m_content->currentWidget() == m_list;
}

void PanelView::onItemsChanged() {
    const bool empty = m_viewModel->items().isEmpty();
    const bool listWasShown = showsList();
    // No list is not an empty history until a read has found it so: a list read at an earlier
    // showing, or none yet, while this showing's read or copies are awaited or its read failed.
    const bool showEmptyState = empty && m_viewModel->isListSettled();
    m_content->setCurrentWidget(showEmptyState ? m_emptyState : static_cast<QWidget*>(m_list));
    showHighlight();
    // A list that comes back after the empty state starts at its top.
    if (!empty && !listWasShown)
        m_list->scrollToTopNow();
}

void PanelView::showHighlight() {
    const qint64 selected = m_viewModel->selectedIndex();
    m_list->setHighlightedRow(m_viewModel->selectedItem() ? int(selected) : -1);
}

void PanelView::onSelectedIndexChanged() {
    showHighlight();
    const qint64 selected = m_viewModel->selectedIndex();
    if (selected == m_lastSelectedIndex)
        return;
    m_lastSelectedIndex = selected;
    if (!m_viewModel->selectedItem())
        return;
    m_list->scrollToCenterAnimated(m_viewModel->index(int(selected)));
}

void PanelView::onQueryChanged() {
    const QString query = m_viewModel->query();
    if (m_searchField->text() != query)
        m_searchField->setText(query);
    if (query == m_lastQuery)
        return;
    m_lastQuery = query;
    if (m_viewModel->items().isEmpty())
        return;
    m_list->scrollToTopNow();
}

void PanelView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // On every showing, on a later turn of the event loop once the window is up: typing then goes
    // to the field without a click in it, whatever had the focus when the panel was last hidden.
    QTimer::singleShot(0, m_searchField,
                       [field = m_searchField] { field->setFocus(Qt::OtherFocusReason); });
}

bool PanelView::event(QEvent* event) {
    // The field is the panel's only place for the keyboard. Qt gives an activated window's focus
    // to the widget that last had it, which may belong to the view this one replaced: once the
    // window is active, the keys go to the field, however the activation and the showing's
    // request for the focus came in.
    if (event->type() == QEvent::WindowActivate && isVisible() && !m_searchField->hasFocus())
        m_searchField->setFocus(Qt::ActiveWindowFocusReason);
    return QWidget::event(event);
}

bool PanelView::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_searchField)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::InputMethod:
        // Each input-method event carries the whole pre-edit text that follows it, and a
        // composed character ends a dead key's wait.
        m_markedText = !static_cast<QInputMethodEvent*>(event)->preeditString().isEmpty();
        m_deadKeyPending = false;
        break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        // The compose table takes a dead key's press without a word (no pre-edit text); only its
        // release comes through. The next key is the composition's, whatever it is.
        auto* key = static_cast<QKeyEvent*>(event);
        if (isDeadKey(key->key())) {
            m_deadKeyPending = true;
        } else if (m_deadKeyPending && event->type() == QEvent::KeyPress &&
                   !isModifierKey(key->key())) {
            // The key that ends the wait is the field's alone. The field lets Return and Escape
            // through to its parents, where the panel's keys would act on them: it handles the
            // key here, and the key goes no further.
            m_deadKeyPending = false;
            static_cast<QObject*>(m_searchField)->event(event);
            event->accept();
            return true;
        }
        break;
    }
    case QEvent::FocusOut:
        m_deadKeyPending = false;
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
