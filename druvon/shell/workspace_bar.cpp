#include "workspace_bar.h"

#include <QTreeWidget>

CWorkspaceBar::CWorkspaceBar(const QString& title, QWidget* parent) : QDockWidget(title, parent)
{
    setObjectName(QStringLiteral("workspaceBar"));
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("libraryTree"));
    m_tree->setHeaderHidden(true);
    m_tree->setIconSize(QSize(16, 16));
    setWidget(m_tree);
}
