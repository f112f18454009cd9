#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>

// The window of the history panel: a frameless utility window that stays above normal windows,
// moved by dragging its background and resized from its edges, and that reports when it stops
// being the active window. It holds one content view at a time.
class FloatingPanel final : public QWidget {
    Q_OBJECT

public:
    static constexpr int initialWidth = 520;
    static constexpr int initialHeight = 440;
    // How far from the window's edge a press resizes it instead of reaching the content.
    static constexpr int resizeBorder = 5;

    explicit FloatingPanel(QWidget* parent = nullptr);
    ~FloatingPanel() override;

    // Replaces the content view; the panel takes ownership and deletes the previous one.
    void setContentView(QWidget* view);
    QWidget* contentView() const { return m_contentView; }

    // The window edges that a point (in the panel's coordinates) lies on for resizing.
    Qt::Edges edgesAt(const QPoint& position) const;

signals:
    // The panel was the active window and no longer is.
    void resignedActive();
    // The panel became the active window.
    void becameActive();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // A move (no edges) or a resize by the mouse, from the press to the release.
    struct Drag {
        Qt::Edges edges;
        QPoint pressedAt;
        QRect startGeometry;
    };

    bool handleMouseEvent(QWidget* target, QMouseEvent* event);
    void showEdgeCursor(QWidget* target, Qt::Edges edges);
    void continueDrag(const QPoint& globalPosition);

    QPointer<QWidget> m_contentView;
    bool m_watchingMouse = false;
    bool m_edgeCursor = false;
    std::optional<Drag> m_drag;
};
