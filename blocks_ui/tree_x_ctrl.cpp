/*
 * Implements a tree control with its own drag. A left press records the item and passes it to the
 * host; a move past the start distance, at least kMinPressToDragMs after the press, starts a drag
 * that shows a label with the item's picture over the host window and grabs the mouse. While the
 * drag runs, each move moves the label, marks the item under the pointer as the drop target and
 * sets the shared g_bDropOutside flag once the pointer goes far enough left. Two timers expand
 * hovered items and scroll near the edges. A left release ends the drag and, when the flag is set,
 * asks the host to add the pressed item.
 */
#include "tree_x_ctrl.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

// One flag shared by every control: mouseMoveEvent sets it during a drag and endDrag clears it.
uint8_t g_bDropOutside = 0;

namespace {

uint32_t systemTick()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    // Milliseconds since the first call, cut to 32 bits, so the value wraps about every 49.7 days;
    // the unsigned subtraction in OnBeginDrag still gives the right gap across a wrap.
    return uint32_t(clock.elapsed());
}

// The picture that follows the pointer: the item's icon and text.
QPixmap dragPicture(const QTreeWidget& tree, QTreeWidgetItem* item)
{
    const QFontMetrics fm(tree.font());
    const QString text = item->text(0);
    const QSize icon = tree.iconSize().isValid() ? tree.iconSize() : QSize(16, 16);
    // Icon, a 4-pixel gap, the text and a 2-pixel margin, e.g. 16 + 4 + 40 + 2 = 62 pixels wide.
    const int w = icon.width() + 4 + fm.horizontalAdvance(text) + 2;
    const int h = std::max(icon.height(), fm.height());
    QPixmap pm(w, h);
    // With a null picture, OnBeginDrag starts no drag.
    if (pm.isNull())
        return pm;
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    item->icon(0).paint(&p, QRect(QPoint(0, (h - icon.height()) / 2), icon));
    p.setFont(tree.font());
    p.setPen(tree.palette().color(QPalette::Text));
    // The opacity applies only to the text; the icon was painted before it.
    p.setOpacity(0.75);
    p.drawText(QRect(icon.width() + 4, 0, w - icon.width() - 4, h), Qt::AlignLeft | Qt::AlignVCenter, text);
    return pm;
}

}  // namespace

CTreeXCtrl::CTreeXCtrl(QWidget* parent) : QTreeWidget(parent), m_tick(systemTick)
{
    m_hoverTimer.setSingleShot(true);
    m_hoverTimer.setInterval(kHoverMs);
    connect(&m_hoverTimer, &QTimer::timeout, this, &CTreeXCtrl::OnHoverTimer);
    m_scrollTimer.setInterval(kScrollMs);
    connect(&m_scrollTimer, &QTimer::timeout, this, &CTreeXCtrl::OnScrollTimer);
    // The control makes its own drag; the view's drag and its selection by dragging stay off.
    setDragEnabled(false);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

CTreeXCtrl::~CTreeXCtrl()
{
    // A drag still running here would leave the mouse grabbed and the label alive, so it is ended
    // first.
    if (m_bDragging)
        endDrag();
}

QWidget* CTreeXCtrl::dragImage() const
{
    return m_dragImage;
}

QTreeWidgetItem* CTreeXCtrl::dropTargetItem() const
{
    return m_dropTarget.isValid() ? itemFromIndex(m_dropTarget) : nullptr;
}

void CTreeXCtrl::mousePressEvent(QMouseEvent* e)
{
    // Only the left button names the item a drop adds; another button pressed during a drag
    // changes nothing of it.
    if (e->button() == Qt::LeftButton) {
        const QPoint point = e->position().toPoint();
        QTreeWidgetItem* item = itemAt(point);
        if (m_host)
            m_host->setPressedItem(item);
        m_nPressTick = m_tick();
        // A drag may start only from a press on an item; a press on empty space never starts one.
        m_bMayBeginDrag = item != nullptr;
        m_pressPoint = point;
        m_lastGlobalPos = e->globalPosition().toPoint();
    }
    // The base class still handles the press, so selection and expansion work as usual.
    QTreeWidget::mousePressEvent(e);
}

void CTreeXCtrl::OnBeginDrag(QTreeWidgetItem* item, const QPoint& point)
{
    // A drag that begins right after the press is taken for a slip of the hand.
    if (uint32_t(m_tick() - m_nPressTick) < kMinPressToDragMs)
        return;
    // The label is a child of the host's window, or the tree's top-level window, so it can be
    // drawn outside the tree.
    QWidget* dragWin = m_host ? m_host->dragWindow() : window();
    if (!item || !dragWin)
        return;
    const QPixmap picture = dragPicture(*this, item);
    if (picture.isNull())
        return;
    m_bDragging = 1;
    m_dragImage = new QLabel(dragWin);
    m_dragImage->setObjectName(QStringLiteral("dragImage"));
    // The label passes mouse events through, so it never stands between the pointer and the widget
    // under it.
    m_dragImage->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_dragImage->setAttribute(Qt::WA_TranslucentBackground);
    m_dragImage->setPixmap(picture);
    m_dragImage->resize(picture.size());
    moveDragImage(point);
    m_dragImage->show();
    m_dragImage->raise();
    // Seeds the position that the scroll timer reads until the first move.
    m_lastGlobalPos = viewport()->mapToGlobal(point);
    // Every further mouse event comes here, wherever the pointer goes, until the release.
    viewport()->grabMouse();
    m_scrollTimer.start();
}

void CTreeXCtrl::moveDragImage(const QPoint& viewportPoint)
{
    if (!m_dragImage)
        return;
    // Maps from the viewport to the label's parent, which is an ancestor of the tree.
    m_dragImage->move(viewport()->mapTo(m_dragImage->parentWidget(), viewportPoint));
}

void CTreeXCtrl::selectDropTarget(QTreeWidgetItem* item)
{
    // A persistent index keeps naming the same item while the view scrolls; the view is redrawn
    // only when the target changes.
    const QPersistentModelIndex index = item ? QPersistentModelIndex(indexFromItem(item)) : QPersistentModelIndex();
    if (index == m_dropTarget)
        return;
    m_dropTarget = index;
    viewport()->update();
}

void CTreeXCtrl::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint point = e->position().toPoint();
    // Each move restarts the single-shot timer, so it fires kHoverMs after the pointer comes to
    // rest.
    m_hoverTimer.start();
    m_nHoverX = point.x();
    m_nHoverY = point.y();

    if (m_bDragging) {
        m_lastGlobalPos = e->globalPosition().toPoint();
        moveDragImage(point);
        // Only a move more than kDropDistance pixels left of the viewport sets the flag, and it
        // stays set even if the pointer comes back, until endDrag.
        if (point.x() < -kDropDistance)
            g_bDropOutside = 1;
        // Over empty space, the previous drop target stays marked.
        if (QTreeWidgetItem* under = itemAt(point))
            selectDropTarget(under);
        return;
    }
    if (e->buttons() & Qt::LeftButton) {
        // The button is held: either a drag begins, or nothing happens (the selection does not
        // follow the pointer).
        if (m_bMayBeginDrag && (point - m_pressPoint).manhattanLength() >= QApplication::startDragDistance()) {
            // Cleared before the attempt, so each press gets one try even when OnBeginDrag refuses
            // because the drag came too soon.
            m_bMayBeginDrag = false;
            OnBeginDrag(itemAt(m_pressPoint), m_pressPoint);
            if (m_bDragging) {
                moveDragImage(point);
                m_lastGlobalPos = e->globalPosition().toPoint();
            }
        }
        // The base class is skipped, so the selection does not follow the held button.
        return;
    }
    QTreeWidget::mouseMoveEvent(e);
}

void CTreeXCtrl::mouseReleaseEvent(QMouseEvent* e)
{
    QTreeWidget::mouseReleaseEvent(e);
    m_bMayBeginDrag = false;
    // A release of another button during a drag leaves the drag running.
    if (!m_bDragging || e->button() != Qt::LeftButton)
        return;
    // The drag ends (capture released, image gone) before a message of the drop can show, so
    // that the message box gets the mouse.
    const bool drop = g_bDropOutside != 0;
    endDrag();
    if (drop && m_host)
        m_host->dropPressedItem();
}

void CTreeXCtrl::endDrag()
{
    g_bDropOutside = 0;
    m_bDragging = 0;
    delete m_dragImage;
    m_dragImage = nullptr;
    viewport()->releaseMouse();
    selectDropTarget(nullptr);
    m_scrollTimer.stop();
}

void CTreeXCtrl::OnHoverTimer()
{
    m_hoverTimer.stop();
    QTreeWidgetItem* item = itemAt(QPoint(m_nHoverX, m_nHoverY));
    // Hovering matters only during a drag: the item under the pointer becomes current and expands
    // to show its size items.
    if (item && m_bDragging) {
        setCurrentItem(item);
        item->setExpanded(true);
    }
}

int CTreeXCtrl::visibleCount() const
{
    const QModelIndex top = indexAt(QPoint(1, 1));
    const int h = top.isValid() ? visualRect(top).height() : 0;
    // The viewport height divided by the first visible row's height, or 0 when no row is at the
    // top.
    return h > 0 ? viewport()->height() / h : 0;
}

void CTreeXCtrl::OnScrollTimer()
{
    ++m_nScrollTicks;
    const QPoint cursor = m_lastGlobalPos;
    const QPoint topLeft = viewport()->mapToGlobal(QPoint(0, 0));
    const int top = topLeft.y();
    const int bottom = top + viewport()->height();
    QTreeWidgetItem* first = itemAt(QPoint(1, 1));

    if (cursor.y() < top + kEdgeBand) {
        // Speed grows as the pointer moves into the band. At the band's inner edge q is 0 and n is
        // 6, so the view scrolls on every 6th tick; 45 pixels inside gives q = 2 and n = 4; n
        // never drops below 1.
        const int q = (top - cursor.y() + kEdgeBand) / 20;
        const int n = std::max(1, 6 - q);
        if (m_nScrollTicks % uint32_t(n) == 0) {
            verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
            // The target becomes the item that was at the top before this step.
            selectDropTarget(first);
        }
    } else if (cursor.y() > bottom - kEdgeBand) {
        const int q = (cursor.y() - bottom + kEdgeBand) / 20;
        const int n = std::max(1, 6 - q);
        if (m_nScrollTicks % uint32_t(n) == 0) {
            verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            QTreeWidgetItem* item = first;
            // Walks visibleCount - 1 rows down from the top item, which reaches the last fully
            // visible row.
            for (int i = visibleCount() - 1; item && i > 0; --i)
                item = itemBelow(item);
            if (item)
                selectDropTarget(item);
        }
    }
}

void CTreeXCtrl::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Draws the drop target as selected without changing the real selection.
    if (m_dropTarget.isValid() && index == m_dropTarget) {
        QStyleOptionViewItem o = option;
        o.state |= QStyle::State_Selected;
        QTreeWidget::drawRow(painter, o, index);
        return;
    }
    QTreeWidget::drawRow(painter, option, index);
}
