/*
 * Draws one I/O table of the gateway as rows of bits, with the reserved range and the mapped
 * connections of the working scan list as labelled blocks, and turns mouse clicks into connection
 * picks. Attach hands in the list, the tables, the direction, the page's connection tree and a
 * name lookup, and SetTableGeometry picks the table and row shape and resets the scroll bar. Each
 * paint walks the list afresh, draws the rows and blocks shifted by the scroll value, then draws
 * the fixed header on top. A press clears the marks of the window's direction, marks the hit
 * connection, emits connectionPressed and selects the matching tree row. m_skipNextScroll holds
 * back the scroll that this selection asks for, and m_hit carries the pressed connection to the
 * double click.
 */
#include "io_disp_wnd.h"

#include "druvon/mapping/mapping_rules.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTreeWidget>

namespace {

// kEdgeColours are three shades drawn as three adjacent one-pixel lines, which gives a bevelled
// edge under the header and down the label column.
const QColor kLabelColour(240, 240, 240);
const QColor kEdgeColours[3] = {QColor(220, 220, 220), QColor(200, 200, 200), QColor(160, 160, 160)};
const QColor kReservedColour(198, 214, 239);
const QColor kConnectionColour(230, 230, 230);
const QColor kMarkedColour(48, 106, 197);

// Short names for the geometry's header height, row height and label column width, all used
// directly as viewport coordinates.
constexpr int kHeader = IoTableGeometry::kHeaderHeight;
constexpr int kRow = IoTableGeometry::kRowHeight;
constexpr int kLabel = IoTableGeometry::kLabelWidth;

}  // namespace

// Only vertical scrolling is offered, because the bit columns are laid out across the viewport
// width that SetupScrollBars and resizeEvent pass to the geometry. The font is fixed at 12 pixels
// and is used both for painting and for eliding block text in DrawBlock.
CIODispWnd::CIODispWnd(QWidget* parent) : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("ioDisplay"));
    setFrameShape(QFrame::StyledPanel);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    verticalScrollBar()->setSingleStep(6);
    m_font = font();
    m_font.setPixelSize(12);
    m_font.setWeight(QFont::Normal);
}

// Only asks for a repaint. The scroll range is not recomputed here, so SetTableGeometry must
// follow before rows show.
void CIODispWnd::Attach(ScanList workingList, const IoDirectionTables& tables, bool input,
                        QTreeWidget* connectionList, std::function<QString(int)> nodeName)
{
    m_list = workingList;
    m_tables = tables;
    m_input = input;
    m_connectionList = connectionList;
    m_nodeName = std::move(nodeName);
    viewport()->update();
}

// When any of the three values differs, SetupScrollBars recomputes the range and puts the view
// back at the top.
void CIODispWnd::SetTableGeometry(int table, int rows, int bytesPerRow)
{
    if (table == m_table && rows == m_geometry.rows && bytesPerRow == m_geometry.bytesPerRow)
        return;
    m_table = table;
    m_geometry.rows = rows;
    m_geometry.bytesPerRow = bytesPerRow;
    SetupScrollBars();
    viewport()->update();
}

// The range is the content height less the viewport height, floored at 0 so that a table shorter
// than the view cannot scroll. Example: content 500, viewport 300, so the range is 0..200 with a
// page step of 300.
void CIODispWnd::SetupScrollBars()
{
    QScrollBar* bar = verticalScrollBar();
    bar->setRange(0, std::max(0, m_geometry.ContentHeight() - viewport()->height()));
    bar->setPageStep(viewport()->height());
    bar->setValue(0);
    m_geometry.clientWidth = viewport()->width();
}

// Same range update as SetupScrollBars, but the current value is kept; QScrollBar clamps it into
// the new range if the view grew.
void CIODispWnd::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    QScrollBar* bar = verticalScrollBar();
    bar->setRange(0, std::max(0, m_geometry.ContentHeight() - viewport()->height()));
    bar->setPageStep(viewport()->height());
    m_geometry.clientWidth = viewport()->width();
}

// Does nothing before Attach. Only the connections of this window's direction are cleared, and no
// repaint is asked for, so the caller updates the viewport afterwards.
void CIODispWnd::ClearSelection()
{
    if (m_list == nullptr)
        return;
    for (int mac = 0; mac < kScanListSize; ++mac)
        if (tagSCANNODEINFO* e = m_list[mac])
            for (int kind = kKindStrobe; kind <= kKindCos; ++kind)
                e->connections[ConnectionIndex(kind, m_input)].marked = 0;
}

// The flag is checked before the null test, so exactly one call is swallowed after it is set,
// whatever connection it names.
void CIODispWnd::ScrollToEntry(const IoConnection* connection)
{
    if (m_skipNextScroll) {
        m_skipNextScroll = false;
        return;
    }
    if (connection == nullptr)
        return;
    // The floor of 1 keeps the division defined before a geometry is set. Example: start 20 with 4
    // bytes per row is row 5, so the value is 4 rows' height; a negative value for row 0 is
    // clamped to 0 by the scroll bar.
    const int bytesPerRow = std::max(m_geometry.bytesPerRow, 1);
    verticalScrollBar()->setValue(connection->start / bytesPerRow * kRow - kRow);
    viewport()->update();
}

// The name part is empty when no lookup was given to Attach.
QString CIODispWnd::BlockText(int mac) const
{
    return QStringLiteral("%1  %2").arg(mac).arg(m_nodeName ? m_nodeName(mac) : QString());
}

// RunRects gives every rectangle that the bit run covers, measured from one pixel right of the
// label column. Each one is filled, outlined and given the whole text, elided to its width less 4
// pixels.
void CIODispWnd::DrawBlock(QPainter& p, int64_t firstBit, int64_t bitCount, const QString& text, const QColor& fill,
                           const QColor& textColour)
{
    const QFontMetrics fm(m_font);
    for (const IoTableRect& r : m_geometry.RunRects(firstBit, bitCount, kLabel + 1)) {
        const QRectF box(r.left, r.top, r.right - r.left, r.bottom - r.top);
        p.fillRect(box, fill);
        // A thin edge keeps neighbouring blocks of the same colour apart.
        p.setPen(kEdgeColours[1]);
        // Shrinking by one pixel keeps the one-pixel outline inside the filled box.
        p.drawRect(box.adjusted(0, 0, -1, -1));
        p.setPen(textColour);
        const QString shown = fm.elidedText(text, Qt::ElideRight, std::max(0, int(box.width()) - 4));
        p.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, shown);
    }
}

// Called after the painter's translation is undone, so the header stays at the top and covers rows
// scrolled under it.
void CIODispWnd::DrawHeader(QPainter& p)
{
    const int width = viewport()->width();
    p.fillRect(QRect(0, 0, width, kHeader), kLabelColour);
    p.setPen(Qt::black);
    p.drawText(QRect(2, 4, kLabel - 4, 16), Qt::AlignLeft | Qt::AlignTop,
               QStringLiteral("Bits %1 - 0").arg(m_geometry.bytesPerRow * 8));
    for (int i = 0; i < 3; ++i) {
        p.setPen(kEdgeColours[i]);
        p.drawLine(0, 20 + i, width, 20 + i);
    }
    // Columns are labelled from high to low: with 4 bytes per row there are 32 columns, labelled
    // 31 on the left down to 0 on the right.
    const int bits = std::max(m_geometry.bytesPerRow, 1) * 8;
    const double g = m_geometry.BitWidth();
    double x = kLabel;
    for (int i = 0; i < bits; ++i, x += g) {
        p.setPen(Qt::white);
        p.drawLine(QPointF(x, 1), QPointF(x, 18));
        p.setPen(kEdgeColours[1]);
        p.drawLine(QPointF(x + 1, 1), QPointF(x + 1, 18));
        p.setPen(Qt::black);
        p.drawText(QRectF(x, 2, g, 18), Qt::AlignCenter, QString::number(bits - 1 - i));
    }
}

// The order matters: the content is drawn shifted up by the scroll value, then restore() drops the
// shift and the header is drawn last, on top.
void CIODispWnd::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), Qt::white);
    p.setFont(m_font);
    const int scroll = verticalScrollBar()->value();
    const int content = m_geometry.ContentHeight();

    p.save();
    p.translate(0, -scroll);
    p.fillRect(QRect(0, kHeader, kLabel, content - kHeader), kLabelColour);
    // Only the rows in view are labelled, plus one more; a scroll value smaller than the header
    // gives a negative quotient, which is floored at row 0.
    const int firstRow = std::max(0, (scroll - kHeader) / kRow);
    const int lastRow = std::min(m_geometry.rows - 1, (scroll + viewport()->height()) / kRow + 1);
    // Row labels read "MI:1.r" for the input direction and "MO:1.r" for the output direction.
    const QString prefix = m_input ? QStringLiteral("MI:1.%1") : QStringLiteral("MO:1.%1");
    p.setPen(Qt::black);
    for (int r = firstRow; r <= lastRow; ++r) {
        const int y = m_geometry.RowTop(r);
        p.drawLine(0, y, kLabel, y);
        p.drawText(QRect(2, y + 4, kLabel - 4, kRow - 4), Qt::AlignLeft | Qt::AlignTop, prefix.arg(r));
    }
    for (int i = 0; i < 3; ++i) {
        p.setPen(kEdgeColours[i]);
        p.drawLine(78 + i, 20 + i, 78 + i, content);
    }
    // The reserved range is given in bytes and is drawn only on table 0, multiplied by 8 into
    // bits.
    if (m_table == 0)
        DrawBlock(p, int64_t(m_tables.reservedStart) * 8, int64_t(m_tables.reservedLength) * 8,
                  QStringLiteral("Read Only"), kReservedColour, Qt::black);
    if (m_list != nullptr) {
        for (int mac = 0; mac < kScanListSize; ++mac) {
            const tagSCANNODEINFO* e = m_list[mac];
            if (e == nullptr)
                continue;
            for (int kind = kKindStrobe; kind <= kKindCos; ++kind) {
                const int index = ConnectionIndex(kind, m_input);
                const IoConnection& c = e->connections[index];
                // A connection is skipped when it is not in use, not placed, empty or on another
                // table.
                if (!ConnectionInUse(*e, index) || !c.mapped || c.length == 0 || c.table != m_table)
                    continue;
                // The block starts at the start byte's first bit plus the bit offset; a marked
                // connection is drawn in the marked colour with white text.
                DrawBlock(p, int64_t(c.start) * 8 + c.bitOffset, int64_t(c.length) * 8, BlockText(e->macId),
                          c.marked ? kMarkedColour : kConnectionColour, c.marked ? Qt::white : Qt::black);
            }
        }
    }
    p.restore();
    DrawHeader(p);
}

// The press point is moved into content coordinates by adding the scroll value. The first
// connection in ListedConnections order whose rectangles contain it is returned; these rectangles
// start at the byte boundary and use the label column's edge.
IoConnection* CIODispWnd::ConnectionAt(const QPoint& point) const
{
    if (point.x() < kLabel || point.y() < kHeader)
        return nullptr;
    const double x = point.x();
    const double y = point.y() + verticalScrollBar()->value();
    for (const ListedConnection& row : ListedConnections(m_list, m_input)) {
        const IoConnection& c = *row.connection;
        if (!c.mapped || c.table != m_table)
            continue;
        for (const IoTableRect& r : m_geometry.RunRects(int64_t(c.start) * 8, int64_t(c.length) * 8, kLabel))
            if (r.Contains(x, y))
                return row.connection;
    }
    return nullptr;
}

// m_hit is cleared first, so that a press on the labels, the header or an empty spot leaves
// nothing for a following double click.
void CIODispWnd::mousePressEvent(QMouseEvent* event)
{
    m_hit = nullptr;
    const QPoint pt = event->position().toPoint();
    if (pt.x() < kLabel || pt.y() < kHeader)
        return;
    // The update runs even on a miss, so that the marks cleared here disappear from the picture.
    ClearSelection();
    m_hit = ConnectionAt(pt);
    if (m_hit)
        m_hit->marked = 1;
    viewport()->update();
    if (m_hit == nullptr)
        return;
    emit connectionPressed(m_hit);
    if (m_connectionList == nullptr)
        return;
    // The tree row is found by comparing the connection pointer stored in the row's user data.
    for (int i = 0; i < m_connectionList->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_connectionList->topLevelItem(i);
        if (item->data(0, Qt::UserRole).value<void*>() != m_hit)
            continue;
        // The page marks the selected row's connection and asks to scroll to it; the block is in
        // view already, so that scroll is skipped. The page answers at once, so a flag left over
        // (the row was selected already) is dropped afterwards.
        m_skipNextScroll = true;
        m_connectionList->setCurrentItem(item, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        m_skipNextScroll = false;
        m_connectionList->scrollToItem(item);
        m_connectionList->setFocus();
        break;
    }
}

// Qt delivers a press before the double click, so m_hit holds the connection under this same
// click; only the left button emits.
void CIODispWnd::mouseDoubleClickEvent(QMouseEvent* event)
{
    QAbstractScrollArea::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton && m_hit != nullptr)
        emit connectionDoubleClicked(m_hit);
}

// Each wheel event moves exactly one row, whatever the size of the delta; an event with no
// vertical delta is left unaccepted.
void CIODispWnd::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    if (delta == 0)
        return;
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(bar->value() + (delta > 0 ? -kRow : kRow));
    event->accept();
}

// The default would shift the viewport's pixels; here everything is repainted, because paintEvent
// places the content by the scroll value.
void CIODispWnd::scrollContentsBy(int, int)
{
    viewport()->update();
}
