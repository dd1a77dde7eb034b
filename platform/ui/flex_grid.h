// The grid control both programs use for their property and slot grids: a fixed number of rows
// and columns of text cells with per-cell background colours, optional fixed (header) rows, a
// current cell, and click and double-click notifications with the cell clicked.
// Cells are never edited in the grid itself; the views lay their own editors over a cell.
#pragma once

#include <QColor>
#include <QTableWidget>

namespace plat {

class FlexGrid : public QTableWidget {
    Q_OBJECT
public:
    explicit FlexGrid(QWidget* parent = nullptr);

    void setRowCountKeep(int rows);  // keeps the texts of the remaining rows
    void setColumnCountKeep(int cols);
    // Header rows are drawn like a header and are not selectable.
    void setFixedRows(int n);

    QString textMatrix(int row, int col) const;
    void setTextMatrix(int row, int col, const QString& text);
    void setCellBackColor(int row, int col, const QColor& color);
    QColor cellBackColor(int row, int col) const;
    // Empties every cell's text and formatting; rows and columns stay.
    void clearCells();
    // The cell's rectangle in the coordinates of the grid's parent widget.
    QRect cellRectInParent(int row, int col) const;

    int clickedRow() const { return m_clickedRow; }
    int clickedCol() const { return m_clickedCol; }

signals:
    void cellClickedAt(int row, int col);
    void cellDoubleClickedAt(int row, int col);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    QTableWidgetItem* itemAt(int row, int col);
    void applyFixedLook();

    int m_fixedRows = 0;
    int m_clickedRow = -1;
    int m_clickedCol = -1;
};

}  // namespace plat
