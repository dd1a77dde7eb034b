// Small pieces the property pages and dialogs share: their report-view lists and the first
// selected row of such a list.
#pragma once

#include <QStringList>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

// A push button with an object name (tests find it by that name) and its text.
QPushButton* NamedButton(QWidget* parent, const char* name, const char* text);

// A report-view list with full-row selection, several rows selectable, and the given columns
// (text and width in pixels).
QTreeWidget* ReportList(QWidget* parent, const char* name, const QStringList& headers, const QList<int>& widths);
// The node lists of the scan list page: "ID" and "parameter name".
QTreeWidget* NodeList(QWidget* parent, const char* name);
// Widens each column that is too narrow for its header or its rows; never narrows one.
void WidenColumnsToContents(QTreeWidget* list);
// The first row in list order whose selected bit is set; null when none.
QTreeWidgetItem* FirstSelectedRow(const QTreeWidget* list);
