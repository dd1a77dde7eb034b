/*
 * Turns a QTableWidget into a read-only grid of cells addressed by row and column. Writes create a
 * cell's item on first use through itemAt; reads use item() and never create one. Fixed rows get
 * the button colour and cannot be selected, both when an item is made and on each applyFixedLook
 * after counts change or cells are cleared. Clicks and Space or Enter record the cell before the
 * signal, so slots can read clickedRow() and clickedCol().
 */
#include "flex_grid.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>

namespace plat {

FlexGrid::FlexGrid(QWidget* parent) : QTableWidget(parent)
{
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setTabKeyNavigation(false);
    // Lets rows and columns be sized down to 4 pixels rather than the header's default minimum.
    verticalHeader()->setMinimumSectionSize(4);
    horizontalHeader()->setMinimumSectionSize(4);
}

void FlexGrid::setRowCountKeep(int rows)
{
    setRowCount(rows);
    applyFixedLook();
}

void FlexGrid::setColumnCountKeep(int cols)
{
    setColumnCount(cols);
    applyFixedLook();
}

void FlexGrid::setFixedRows(int n)
{
    m_fixedRows = n;
    applyFixedLook();
}

QTableWidgetItem* FlexGrid::itemAt(int row, int col)
{
    // Out of range gives null, which setTextMatrix and setCellBackColor take as a no-op.
    if (row < 0 || col < 0 || row >= rowCount() || col >= columnCount())
        return nullptr;
    QTableWidgetItem* it = item(row, col);
    if (!it) {
        it = new QTableWidgetItem;
        it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        setItem(row, col, it);
        // A cell created inside a fixed row takes the header look at once, matching the cells
        // applyFixedLook styles.
        if (row < m_fixedRows) {
            it->setBackground(palette().color(QPalette::Button));
            it->setFlags(Qt::ItemIsEnabled);
        }
    }
    return it;
}

void FlexGrid::applyFixedLook()
{
    // Styles only fixed rows that exist, creating their items: 2 fixed rows in a 1-row grid style
    // row 0 only.
    for (int r = 0; r < std::min(m_fixedRows, rowCount()); ++r)
        for (int c = 0; c < columnCount(); ++c) {
            QTableWidgetItem* it = itemAt(r, c);
            it->setBackground(palette().color(QPalette::Button));
            it->setFlags(Qt::ItemIsEnabled);
        }
}

QString FlexGrid::textMatrix(int row, int col) const
{
    const QTableWidgetItem* it = item(row, col);
    return it ? it->text() : QString();
}

void FlexGrid::setTextMatrix(int row, int col, const QString& text)
{
    if (QTableWidgetItem* it = itemAt(row, col))
        it->setText(text);
}

void FlexGrid::setCellBackColor(int row, int col, const QColor& color)
{
    if (QTableWidgetItem* it = itemAt(row, col))
        it->setBackground(color);
}

QColor FlexGrid::cellBackColor(int row, int col) const
{
    const QTableWidgetItem* it = item(row, col);
    if (!it || it->background().style() == Qt::NoBrush)
        return {};
    return it->background().color();
}

void FlexGrid::clearCells()
{
    // clearContents deletes every item, header backgrounds included, so the fixed rows are styled
    // again.
    clearContents();
    applyFixedLook();
}

QRect FlexGrid::cellRectInParent(int row, int col) const
{
    // visualRect is in viewport coordinates; adding the viewport's offset within the parent, or
    // within the grid when it has none, moves it there.
    QRect r = visualRect(model()->index(row, col));
    r.translate(viewport()->mapTo(parentWidget() ? parentWidget() : const_cast<FlexGrid*>(this), QPoint(0, 0)));
    return r;
}

void FlexGrid::mousePressEvent(QMouseEvent* e)
{
    // The base class runs first, so the current cell has already moved when listeners hear of the
    // click.
    QTableWidget::mousePressEvent(e);
    const QModelIndex idx = indexAt(e->position().toPoint());
    if (e->button() == Qt::LeftButton && idx.isValid()) {
        m_clickedRow = idx.row();
        m_clickedCol = idx.column();
        emit cellClickedAt(idx.row(), idx.column());
    }
}

void FlexGrid::mouseDoubleClickEvent(QMouseEvent* e)
{
    QTableWidget::mouseDoubleClickEvent(e);
    const QModelIndex idx = indexAt(e->position().toPoint());
    if (e->button() == Qt::LeftButton && idx.isValid()) {
        m_clickedRow = idx.row();
        m_clickedCol = idx.column();
        emit cellDoubleClickedAt(idx.row(), idx.column());
    }
}

void FlexGrid::keyPressEvent(QKeyEvent* e)
{
    // Space or Enter on the current cell acts as a click, so that the grid can be used from the
    // keyboard as well.
    if ((e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        && currentIndex().isValid()) {
        m_clickedRow = currentRow();
        m_clickedCol = currentColumn();
        emit cellClickedAt(m_clickedRow, m_clickedCol);
        // Returning without calling the base class keeps Space and Enter from also doing their
        // default action.
        return;
    }
    QTableWidget::keyPressEvent(e);
}

}  // namespace plat
