// The block tree of the data-block dialog, with a drag source of its own: the user drags a block
// size out of the tree to the left onto the slot grid and, on release, the dialog gains that
// block as a new slot. No system drag and drop is involved: the grid is never asked; a release
// counts as a drop when the pointer was, at some moment of the drag, more than 40 pixels left of
// the tree. While dragging, the tree shows a drag image, highlights the item under the pointer,
// expands an item the pointer rests on and scrolls when the pointer is near its top or bottom.
#pragma once

#include <QLabel>
#include <QPersistentModelIndex>
#include <QPoint>
#include <QPointer>
#include <QTimer>
#include <QTreeWidget>

#include <cstdint>
#include <functional>

// 1 once the pointer has gone more than 40 pixels left of the tree during the current drag;
// cleared when a drag ends.
extern uint8_t g_bDropOutside;

// What the tree needs of its dialog.
class TreeDragHost {
public:
    virtual ~TreeDragHost() = default;
    // The item under the pointer at the last left-button press (null when none).
    virtual void setPressedItem(QTreeWidgetItem* item) = 0;
    // A release after the pointer went left of the tree: add the pressed item as a new slot.
    virtual void dropPressedItem() = 0;
    // The window the drag image is drawn in.
    virtual QWidget* dragWindow() = 0;
};

class CTreeXCtrl : public QTreeWidget {
    Q_OBJECT
public:
    static constexpr int kHoverMs = 800;
    static constexpr int kScrollMs = 40;
    static constexpr uint32_t kMinPressToDragMs = 60;
    static constexpr int kDropDistance = 40;  // pixels left of the tree
    static constexpr int kEdgeBand = 10;      // pixels inside an edge where scrolling starts

    explicit CTreeXCtrl(QWidget* parent = nullptr);
    ~CTreeXCtrl() override;

    void setHost(TreeDragHost* host) { m_host = host; }
    // The clock of the 60 ms rule, in milliseconds (a monotonic tick count by default).
    void setTickSource(std::function<uint32_t()> tick) { m_tick = std::move(tick); }

    bool isDragging() const { return m_bDragging != 0; }
    QWidget* dragImage() const;
    QTreeWidgetItem* dropTargetItem() const;
    uint32_t scrollTickCount() const { return m_nScrollTicks; }
    // A rest of the pointer is being timed (to expand the item under it in a drag), and the edge
    // scrolling of a drag runs.
    bool hoverPending() const { return m_hoverTimer.isActive(); }
    bool edgeScrolling() const { return m_scrollTimer.isActive(); }

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    void OnBeginDrag(QTreeWidgetItem* item, const QPoint& point);
    void OnHoverTimer();
    void OnScrollTimer();
    void moveDragImage(const QPoint& viewportPoint);
    void selectDropTarget(QTreeWidgetItem* item);
    void endDrag();
    int visibleCount() const;

    TreeDragHost* m_host = nullptr;
    std::function<uint32_t()> m_tick;

    uint32_t m_nScrollTicks = 0;
    QTimer m_scrollTimer;
    int m_nHoverX = 0;
    int m_nHoverY = 0;
    QTimer m_hoverTimer;
    uint32_t m_nPressTick = 0;
    int m_bDragging = 0;
    QPointer<QLabel> m_dragImage;  // a child of the drag window while a drag runs

    // The press that may become a drag: the left button went down on an item and has not yet
    // moved far enough to begin one.
    bool m_bMayBeginDrag = false;
    QPoint m_pressPoint;
    QPoint m_lastGlobalPos;  // the pointer, as the latest mouse event placed it
    QPersistentModelIndex m_dropTarget;
};
