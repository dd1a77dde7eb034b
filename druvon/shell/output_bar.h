// The docking bar "Output Window": the program's message log ("Information") and the library
// search's results ("Find").
#pragma once

#include <QDateTime>
#include <QDockWidget>
#include <QString>
#include <QTreeWidget>

#include <functional>

// One line of the message log. kind 0..3 picks the row's icon: 2 device and library events,
// 3 scan summaries.
struct OutputMessage {
    int kind = 0;
    QString text;
};

// The log's time column: year, month, day, hour, minute, second without leading zeros.
QString FormatLogTime(const QDateTime& time);

// The "Find" tab: each row stands for a row of the library tree; a double click selects it there.
class CFindResultList : public QTreeWidget {
    Q_OBJECT
public:
    explicit CFindResultList(QWidget* parent = nullptr);
    void setLibraryTree(QAbstractItemView* tree) { m_tree = tree; }
    // The library tree's row a row stands for; invalid once the tree's rows were made again.
    static QModelIndex treeIndexOf(const QTreeWidgetItem* row);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QAbstractItemView* m_tree = nullptr;
};

class COutputBar : public QDockWidget {
    Q_OBJECT
public:
    explicit COutputBar(const QString& title, QWidget* parent = nullptr);

    void AddMessage(const OutputMessage& message);
    void ShowLibraryItem(const QModelIndex& item);
    void Clear();
    void setLibraryTree(QAbstractItemView* tree) { m_find->setLibraryTree(tree); }

    QTabWidget* tabs() const { return m_tabs; }
    QTreeWidget* messageList() const { return m_messages; }
    CFindResultList* findList() const { return m_find; }
    // Tests set the clock the time column reads.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

private:
    QTabWidget* m_tabs;
    QTreeWidget* m_messages;
    CFindResultList* m_find;
    QList<QPixmap> m_kindImages;
    std::function<QDateTime()> m_clock;
};
