#pragma once

#include "Platform/RunningApplication.h"
#include "Storage/ClipboardItem.h"

#include <QObject>
#include <QPoint>
#include <QRect>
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
// highlighted entry, Escape hides the panel and the arrows move the highlight, all before the
// search field sees the key (unless an input method is composing there). The panel hides as soon
// as it stops being the active window, and a committed entry is handed to onCommit after the
// panel has been hidden. Main thread only.
class PanelController final : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 loadLimit = 500;
    static constexpr int thumbnailMaxPixel = 88;
    // The panel's centre sits this far above the centre of the screen's available area.
    static constexpr int placementLift = 40;

    PanelController(std::shared_ptr<HistoryStore> store, std::shared_ptr<Workspace> workspace,
                    QObject* parent = nullptr);
    ~PanelController() override;

    void show();
    void hide();
    // Hides a visible panel, else shows it.
    void toggle();

    // The application that was in front when the panel was last shown.
    std::optional<RunningApplication> previousApp() const { return m_previousApp; }
    void setPreviousApp(std::optional<RunningApplication> application);

    // Runs at the start of every show.
    std::function<void()> onWillShow;
    // Receives the chosen entry, once the panel is hidden.
    std::function<void(const ClipboardItem&)> onCommit;

    // The panel window, none before the first show.
    FloatingPanel* panel() const { return m_panel; }
    // The content of the current showing, none before the first show.
    PanelView* panelView() const;
    PanelViewModel* viewModel() const { return m_viewModel; }
    bool keyMonitorInstalled() const { return m_keyMonitorInstalled; }

    // The top-left corner for a window of `size` centred horizontally on `available` with its
    // centre `placementLift` above the area's centre.
    static QPoint placement(const QRect& available, const QSize& size);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PanelView* makeRootView();
    void position(FloatingPanel* panel);
    void installKeyMonitor();
    void removeKeyMonitor();
    // The key table; true when the key was taken.
    bool handleKey(QKeyEvent* event);
    void commit(const ClipboardItem& item);
    void panelResignedActive();

    PanelViewModel* m_viewModel;
    ThumbnailProvider* m_thumbnailProvider;
    std::shared_ptr<Workspace> m_workspace;
    std::unique_ptr<FloatingWindowHints> m_windowHints;
    FloatingPanel* m_panel = nullptr;
    bool m_keyMonitorInstalled = false;
    std::optional<RunningApplication> m_previousApp;
};
