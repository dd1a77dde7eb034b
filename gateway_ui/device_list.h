// The parts of a DCP search dialog that both programs build alike: the list of the gateways found,
// the label that says whether the search runs, and its progress bar. The texts, columns and
// names are each program's own.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QWidget;

namespace gwui {

struct DeviceColumn {
    QString heading;
    int width;       // in pixels, at the least
    QString widest;  // the widest text the column shows
};

// A report list with these columns: headings centred, no row numbers, one whole row selectable,
// nothing editable. Each column is at least as wide as its heading and its widest text, and the
// list as wide as all its columns. clicked gets the row under a left click, or -1 beside every row.
QTableWidget* MakeDeviceList(QWidget* parent, const std::vector<DeviceColumn>& columns,
                             std::function<void(int)> clicked);

// Inserts a row at `row` that shows these texts centred, one a column.
void InsertDeviceRow(QTableWidget* list, int row, const QStringList& cells);

// The search's state, showing `searching`, wide enough for `completed` too.
QLabel* MakeSearchStatus(QWidget* parent, const QString& searching, const QString& completed);

// The search's progress bar: 0 to 100, at 0, without a text.
QProgressBar* MakeSearchProgress(QWidget* parent, const QString& name);

// A search dialog's controls, for its opener, its run (DcpSearchRun) and tests.
class SearchControls {
public:
    QTableWidget* list() const { return m_list; }
    QLabel* statusText() const { return m_status; }
    QProgressBar* progress() const { return m_progress; }
    QPushButton* refreshButton() const { return m_refresh; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

protected:
    QTableWidget* m_list = nullptr;
    QLabel* m_status = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_refresh = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

}  // namespace gwui
