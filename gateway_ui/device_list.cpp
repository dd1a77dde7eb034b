/*
 * Builds the widgets that device search dialogs share: a read-only table with one selectable row
 * at a time, a way to add centred rows to it, a status label, and a progress bar. MakeDeviceList
 * sizes each column from its minimum, its heading and its widest text, then makes the table wide
 * enough for all of them. The table subclass passes each left-button release to a callback with
 * the row under the pointer. InsertDeviceRow can fill any table and drops cells beyond its column
 * count.
 */
#include "device_list.h"

#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QTableWidget>

namespace gwui {

namespace {

// A left click reports the row under the mouse, or -1 beside every row.
class DeviceList : public QTableWidget {
public:
    // Starts with no rows. The callback is called on every left click, so it must hold a target,
    // or std::function throws std::bad_function_call.
    DeviceList(int columns, QWidget* parent, std::function<void(int)> clicked)
        : QTableWidget(0, columns, parent), m_clicked(std::move(clicked))
    {
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The base handler runs first, so the row selection is already updated when the callback
        // sees the row. For a point beside every row, indexAt gives an invalid index, whose row()
        // is -1.
        QTableWidget::mouseReleaseEvent(event);
        if (event->button() == Qt::LeftButton)
            m_clicked(indexAt(event->position().toPoint()).row());
    }

private:
    std::function<void(int)> m_clicked;
};

}  // namespace

QTableWidget* MakeDeviceList(QWidget* parent, const std::vector<DeviceColumn>& columns,
                             std::function<void(int)> clicked)
{
    const int count = int(columns.size());
    auto* list = new DeviceList(count, parent, std::move(clicked));
    list->verticalHeader()->hide();
    list->setShowGrid(true);
    list->setWordWrap(false);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    const QFontMetrics fm = list->fontMetrics();
    int total = 0;
    for (int c = 0; c < count; ++c) {
        const DeviceColumn& column = columns[size_t(c)];
        list->setHorizontalHeaderItem(c, new QTableWidgetItem(column.heading));
        // Example: width 80, heading 60 px wide (plus 24 gives 84), widest text 90 px wide (plus
        // 16 gives 106): the column gets 106.
        const int w = std::max({column.width, fm.horizontalAdvance(column.heading) + 24,
                                fm.horizontalAdvance(column.widest) + 16});
        list->setColumnWidth(c, w);
        total += w;
    }
    // Adds the frame on both sides and 4 px of slack, so the sum of the columns fits without a
    // horizontal scroll bar.
    list->setMinimumWidth(total + 2 * list->frameWidth() + 4);
    return list;
}

void InsertDeviceRow(QTableWidget* list, int row, const QStringList& cells)
{
    list->insertRow(row);
    // Extra texts are ignored, and a short list leaves the last columns of the row without items.
    for (int c = 0; c < cells.size() && c < list->columnCount(); ++c) {
        auto* item = new QTableWidgetItem(cells[c]);
        item->setTextAlignment(Qt::AlignCenter);
        list->setItem(row, c, item);
    }
}

QLabel* MakeSearchStatus(QWidget* parent, const QString& searching, const QString& completed)
{
    auto* status = new QLabel(searching, parent);
    const QFontMetrics fm = status->fontMetrics();
    // The label starts out showing `searching`, but it is wide enough for either text, so changing
    // to `completed` does not resize the layout.
    status->setMinimumWidth(std::max(fm.horizontalAdvance(searching), fm.horizontalAdvance(completed)));
    return status;
}

QProgressBar* MakeSearchProgress(QWidget* parent, const QString& name)
{
    auto* progress = new QProgressBar(parent);
    progress->setObjectName(name);
    progress->setRange(0, 100);
    progress->setValue(0);
    progress->setTextVisible(false);
    return progress;
}

}  // namespace gwui
