// The docking bar "Equipment Management" at the left of the main window. It will hold the device
// library tree; until that tree is built it holds an empty tree control of the same place, which
// the output bar's "Find" tab already points at.
#pragma once

#include <QDockWidget>

class QTreeWidget;

class CWorkspaceBar : public QDockWidget {
    Q_OBJECT
public:
    explicit CWorkspaceBar(const QString& title, QWidget* parent = nullptr);
    QTreeWidget* libraryTree() const { return m_tree; }

private:
    QTreeWidget* m_tree;
};
