/*
 * Dock widget that creates the device library tree as its content; RefreshTree refills that tree.
 */
#include "workspace_bar.h"

#include "druvon/library_ui/device_lib_tree.h"

CWorkspaceBar::CWorkspaceBar(const QString& title, QWidget* parent) : QDockWidget(title, parent)
{
    setObjectName(QStringLiteral("workspaceBar"));
    m_tree = new CDeviceLibTree(this);
    setWidget(m_tree);
}

void CWorkspaceBar::RefreshTree()
{
    m_tree->Fill();
}
