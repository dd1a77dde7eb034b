/*
 * Builders for the report-view lists and named buttons of the property pages, a pass that widens
 * list columns to fit, and a search for the topmost selected row.
 */
#include "mapping_widgets.h"

#include "druvon/texts.h"
#include "platform/core/texts.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>

QPushButton* NamedButton(QWidget* parent, const char* name, const char* text)
{
    auto* b = new QPushButton(QLatin1String(text), parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

QTreeWidget* ReportList(QWidget* parent, const char* name, const QStringList& headers, const QList<int>& widths)
{
    auto* list = new QTreeWidget(parent);
    list->setObjectName(QLatin1String(name));
    // A flat list: rows have no expand decorations.
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setAllColumnsShowFocus(true);
    list->setIconSize(QSize(16, 16));
    list->setHeaderLabels(headers);
    // Without stretch, the last column keeps the width set below.
    list->header()->setStretchLastSection(false);
    // Widths map to columns by index; columns beyond the list keep Qt's default width.
    for (int i = 0; i < widths.size(); ++i)
        list->setColumnWidth(i, widths[i]);
    return list;
}

QTreeWidget* NodeList(QWidget* parent, const char* name)
{
    return ReportList(parent, name, {QStringLiteral("ID"), plat::Text(druvon::texts::kColumnParamName)}, {40, 120});
}

void WidenColumnsToContents(QTreeWidget* list)
{
    for (int c = 0; c < list->columnCount(); ++c) {
        const QAbstractItemView* view = list;  // the column hint is public there
        // The larger of the rows' width and the header's width is wanted.
        const int wanted = std::max(view->sizeHintForColumn(c), list->header()->sectionSizeHint(c));
        if (wanted > list->columnWidth(c))
            list->setColumnWidth(c, wanted);
    }
}

QTreeWidgetItem* FirstSelectedRow(const QTreeWidget* list)
{
    if (list == nullptr)
        return nullptr;
    // Rows are walked by position, so the topmost selected row is returned, whatever order they
    // were selected in.
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->isSelected())
            return list->topLevelItem(i);
    return nullptr;
}
