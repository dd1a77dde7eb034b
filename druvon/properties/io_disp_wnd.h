// The picture of one of the gateway's I/O tables: rows of bits with the reserved bytes and every
// mapped connection drawn as labelled blocks. A click on a block picks the connection in the
// page's list; a double click asks the page to place it by hand. Every paint reads the working
// scan list afresh, so what the page changes shows at the next repaint.
#pragma once

#include "druvon/mapping/io_allocator.h"
#include "druvon/mapping/io_table_geometry.h"

#include <QAbstractScrollArea>
#include <QFont>

#include <functional>

class QTreeWidget;

class CIODispWnd : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit CIODispWnd(QWidget* parent = nullptr);

    // What the page gives the window when it creates it.
    void Attach(ScanList workingList, const IoDirectionTables& tables, bool input, QTreeWidget* connectionList,
                std::function<QString(int mac)> nodeName);

    // Shows a table with its rows and bytes per row; nothing happens when all three are the same
    // as now, so the scroll position stays.
    void SetTableGeometry(int table, int rows, int bytesPerRow);
    // Clears the marks of the window's direction in every working entry.
    void ClearSelection();
    // Scrolls so that the connection's first row shows just below the top, unless a click on the
    // picture asked for the scroll to be skipped.
    void ScrollToEntry(const IoConnection* connection);

    int Table() const { return m_table; }
    int Rows() const { return m_geometry.rows; }
    int BytesPerRow() const { return m_geometry.bytesPerRow; }
    // The connection whose block lies under a point of the viewport, or null.
    IoConnection* ConnectionAt(const QPoint& viewportPoint) const;

signals:
    // A press on a connection's block.
    void connectionPressed(IoConnection* connection);
    // A double click on a connection's block.
    void connectionDoubleClicked(IoConnection* connection);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void SetupScrollBars();
    void DrawBlock(QPainter& p, int64_t firstBit, int64_t bitCount, const QString& text, const QColor& fill,
                   const QColor& textColour);
    void DrawHeader(QPainter& p);
    QString BlockText(int mac) const;

    ScanList m_list = nullptr;
    IoDirectionTables m_tables;
    bool m_input = true;
    QTreeWidget* m_connectionList = nullptr;
    std::function<QString(int)> m_nodeName;

    IoTableGeometry m_geometry;
    int m_table = 1;
    bool m_skipNextScroll = false;
    IoConnection* m_hit = nullptr;
    QFont m_font;
};
