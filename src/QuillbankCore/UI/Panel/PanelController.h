#pragma once

#include "Platform/RunningApplication.h"
#include "Storage/ClipboardItem.h"

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSet>
#include <QSize>

#include <functional>
#include <memory>
#include <optional>

class FloatingPanel;
class FloatingWindowHints;
class HistoryStore;
class PanelView;
class PanelViewModel;
class QKeyEvent;
class ThumbnailProvider;
class Workspace;

// Owns the floating history panel. Every show remembers the application in front (for the
// paste-back), lets the owner catch up with the clipboard, clears the search, reloads the list and
// gives the panel the keyboard focus. While the panel is shown, Return and keypad Enter commit the
// highlighted entry, Escape hides the panel, the arrows, Page Up and Page Down, Ctrl+Home and
// Ctrl+End move the highlight, Shift+Delete removes the highlighted entry and Ctrl+, asks for the
// settings, all before the search field sees the key (unless an input method or a dead key is
// composing there). The panel hides as soon as it stops being the active window, and a committed
// entry is handed to onCommit after the panel has been hidden. Main thread only.
class PanelController final : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 loadLimit = 500;
    // The thumbnails are made at the size their rows show them, in device pixels of the screen
    // with the highest pixel ratio.
    static int thumbnailPixels();
    // The panel's centre sits this far above the centre of the screen's available area.
    static constexpr int placementLift = 40;

    PanelController(std::shared_ptr<HistoryStore> store, std::shared_ptr<Workspace> workspace,
                    QObject* parent = nullptr);
    ~PanelController() override;

    void show();
    void hide();
    // Hides the panel while it has the keyboard focus, else shows it: a panel that another window
    // has just taken the focus from counts as hidden, although it is still on screen for a moment.
    void toggle();

    // Builds the window and the content of the next show ahead of it, so that the show itself
    // only fills and maps them. Does nothing when they are ready. Run once after the start-up:
    // the first time, it also starts the first read of the history, and paints the content off
    // screen once that read is in.
    void prepare();

    // The size the panel is shown at, as far as the screen it shows on holds it; the user's
    // resizing changes it.
    void setPanelSize(const QSize& size);
    QSize panelSize() const;

    // Tells the panel that the store has finished removing the entry `id` (successfully or not):
    // until then, a reload leaves it out.
    void removalFinished(const QString& id);
    // Tells the panel that a Clear History was asked for and the store has not finished it: until
    // as many clearFinished() calls, the list shows no entry.
    void clearStarted();
    void clearFinished();

    // The application that was in front when the panel was last shown.
    std::optional<RunningApplication> previousApp() const { return m_previousApp; }
    void setPreviousApp(std::optional<RunningApplication> application);

    // Runs at the start of every show, to bring the copies announced so far into the store. The
    // function it is given is to be called on the main thread once they are in: at once, or
    // later, when the panel reads the list again. Until then, and until the list read for it has
    // come, Return (or a click on the highlighted row) waits while the highlight is the first
    // row's, and then commits the first row of that list.
    std::function<void(std::function<void()> caughtUp)> onWillShow;
    // Receives the chosen entry, once the panel is hidden.
    std::function<void(const ClipboardItem&)> onCommit;
    // Receives the entry that Shift+Delete took out of the list; the store's part is its own.
    std::function<void(const ClipboardItem&)> onRemove;
    // Ctrl+, in the panel, once the panel is hidden.
    std::function<void()> onOpenSettings;
    // The panel was hidden with a size other than the one it was shown at.
    std::function<void(const QSize&)> onPanelResized;

    // The panel window, none before the first show.
    FloatingPanel* panel() const { return m_panel; }
    // The content of the current showing, none before the first show.
    PanelView* panelView() const;
    PanelViewModel* viewModel() const { return m_viewModel; }
    bool keyMonitorInstalled() const { return m_keyMonitorInstalled; }

    // The top-left corner for a window of `size` centred horizontally on `available` with its
    // centre `placementLift` above the area's centre, moved back inside the area where it fits.
    static QPoint placement(const QRect& available, const QSize& size);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PanelView* makeRootView();
    // Paints the content of the next show once, off screen.
    void paintAhead();
    // Does ahead, on the window that is not yet shown, what its first showing would do first.
    void prepareWindow();
    void prepareBackingStore();
    // Empties Qt's pixmap cache, and with it stops the timer that trims it.
    static void releasePixmapCache();
    void ensurePanel();
    // Whether the panel is on screen with the keyboard focus, as far as the desktop knows.
    bool panelHasFocus() const;
    void moveHighlightTo(qint64 row);
    // How many rows the list shows at once; at least one.
    qint64 visibleRowCount() const;
    void removeHighlighted();
    void openSettings();
    void position(FloatingPanel* panel);
    void installKeyMonitor();
    void removeKeyMonitor();
    // The key table; true when the key was taken.
    bool handleKey(QKeyEvent* event);
    void commit(const ClipboardItem& item);
    // Commits the highlighted entry, or once the list holds what the showing waits for.
    void commitHighlighted();
    void commitClicked(const ClipboardItem& item);
    // Whether the list the user acts on may still lack a copy announced before the showing.
    bool awaitsFreshList() const;
    void caughtUp(quint64 showing);
    // Carries out a commit that waited, once the list is the fresh one.
    void listSettled();
    void panelResignedActive();
    void settleResignation(int round);

    PanelViewModel* m_viewModel;
    ThumbnailProvider* m_thumbnailProvider;
    std::shared_ptr<Workspace> m_workspace;
    std::unique_ptr<FloatingWindowHints> m_windowHints;
    FloatingPanel* m_panel = nullptr;
    // The content of the next show, built ahead of it.
    PanelView* m_nextView = nullptr;
    QSize m_shownSize;
    // The size the user gave the panel; a smaller screen shows it smaller.
    QSize m_wantedSize;
    // Entries taken out of the list whose removal the store has not finished.
    QSet<QString> m_removing;
    int m_clearsUnderWay = 0;
    bool m_keyMonitorInstalled = false;
    // Whether the window has been activated since it was last shown: a loss of focus reported
    // before that belongs to an earlier showing.
    bool m_activatedSinceShow = false;
    std::optional<RunningApplication> m_previousApp;
    // The number of the current showing, which the catch-up it started reports with.
    quint64 m_showing = 0;
    bool m_catchingUp = false;
    bool m_inWillShow = false;
    bool m_commitWaits = false;
};
