// The docking bar "Equipment Management" at the left of the main window: the device library tree.
#pragma once

#include <QDockWidget>

class CDeviceLibTree;

class CWorkspaceBar : public QDockWidget {
    Q_OBJECT
public:
    explicit CWorkspaceBar(const QString& title, QWidget* parent = nullptr);
    CDeviceLibTree* libraryTree() const { return m_tree; }
    // Rebuilds the tree from the library.
    void RefreshTree();

private:
    CDeviceLibTree* m_tree;
};
