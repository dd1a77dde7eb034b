/*
 * Builds the output dock: a tab widget along the bottom with a message log and a find-results
 * list, both set up by the same report-list helper. AddMessage and ShowLibraryItem each switch to
 * their own tab, append a row numbered by its position and scroll to it. Log rows get their time
 * from the replaceable clock, and each find row keeps a persistent index into the library tree. A
 * double click on a find row reads that index back and, when it still belongs to the tree given
 * through setLibraryTree, makes it the tree's current row. Clear empties only the find list.
 */
#include "output_bar.h"

#include "device_images.h"
#include "druvon/texts.h"
#include "platform/core/texts.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QTabWidget>

namespace {

// Column 0's data role for the library tree's persistent index: ShowLibraryItem writes it and
// treeIndexOf reads it back.
enum : int { kTreeItemRole = Qt::UserRole + 1 };

// A report-style list: full-row selection, left-aligned columns of the given widths, no tree lines.
void makeReportList(QTreeWidget* list, const QList<std::pair<int, int>>& columns)
{
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list->setIconSize(QSize(16, 16));
    // The first of each pair is the header's text id and the second the column width in pixels.
    list->setColumnCount(int(columns.size()));
    QStringList labels;
    for (const auto& [textId, width] : columns)
        labels.append(plat::Text(textId));
    list->setHeaderLabels(labels);
    // With stretching off, the last column keeps its given width instead of filling the rest of
    // the view.
    list->header()->setStretchLastSection(false);
    list->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (int c = 0; c < columns.size(); ++c)
        list->setColumnWidth(c, columns[c].second);
}

// A new last row numbered by its position.
QTreeWidgetItem* appendNumberedRow(QTreeWidget* list)
{
    auto* row = new QTreeWidgetItem(list);
    // The count is taken after the item joins the list, so numbering is zero-based: the first row
    // shows 0 and the fifth shows 4.
    row->setText(0, QString::number(list->topLevelItemCount() - 1));
    list->scrollToItem(row);
    return row;
}

}  // namespace

// Fields are not zero-padded, so 9 hours 7 minutes 3 seconds shows as 9:7:3.
QString FormatLogTime(const QDateTime& time)
{
    const QDate d = time.date();
    const QTime t = time.time();
    return QStringLiteral("%1-%2-%3 %4:%5:%6")
        .arg(d.year()).arg(d.month()).arg(d.day()).arg(t.hour()).arg(t.minute()).arg(t.second());
}

CFindResultList::CFindResultList(QWidget* parent) : QTreeWidget(parent) {}

QModelIndex CFindResultList::treeIndexOf(const QTreeWidgetItem* row)
{
    // A null row gives an invalid index, and the persistent index also turns invalid once its row
    // leaves the model, so callers check isValid.
    return row ? QModelIndex(row->data(0, kTreeItemRole).value<QPersistentModelIndex>()) : QModelIndex();
}

void CFindResultList::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTreeWidget::mouseDoubleClickEvent(event);
    const QList<QTreeWidgetItem*> selected = selectedItems();
    if (selected.isEmpty() || !m_tree)
        return;
    const QModelIndex item = treeIndexOf(selected.first());
    // Only an index that is valid and belongs to the current tree's model reaches m_tree; stale
    // rows and rows of another model are ignored.
    if (!item.isValid() || item.model() != m_tree->model())
        return;
    m_tree->setFocus();
    m_tree->setCurrentIndex(item);
    // The row is scrolled to the top of the tree's view.
    m_tree->scrollTo(item, QAbstractItemView::PositionAtTop);
}

COutputBar::COutputBar(const QString& title, QWidget* parent)
    : QDockWidget(title, parent), m_clock([] { return QDateTime::currentDateTime(); })
{
    setObjectName(QStringLiteral("outputBar"));
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("outputTabs"));
    m_tabs->setTabPosition(QTabWidget::South);
    m_tabs->setDocumentMode(true);

    m_messages = new QTreeWidget;
    m_messages->setObjectName(QStringLiteral("messageList"));
    makeReportList(m_messages, {{druvon::texts::kInformation, 80}, {druvon::texts::kColumnTime, 130}, {druvon::texts::kColumnExplanation, 500}});
    // The time column takes the widest time this font draws, should 130 pixels not hold it.
    const int timeWidth = m_messages->fontMetrics().horizontalAdvance(QStringLiteral("2000-12-28 23:58:58")) + 16;
    // The wider of 130 pixels and the measured sample time plus 16 pixels of margin.
    m_messages->setColumnWidth(1, std::max(130, timeWidth));
    m_find = new CFindResultList;
    m_find->setObjectName(QStringLiteral("findList"));
    makeReportList(m_find, {{druvon::texts::kColumnIndex, 80}, {druvon::texts::kColumnResult, 500}});
    // Tab order matters: AddMessage selects index 0 (the log) and ShowLibraryItem index 1 (the
    // find list).
    m_tabs->addTab(m_messages, plat::Text(druvon::texts::kInformation));
    m_tabs->addTab(m_find, plat::Text(druvon::texts::kFindTab));
    setWidget(m_tabs);

    // The strip's images become the kind icons in order; AddMessage uses OutputMessage::kind as
    // the index and leaves the icon off for a kind outside the list.
    ImageList kinds;
    kinds.addStrip(QPixmap(QStringLiteral(":/druvon/images/output_kinds.png")));
    for (int i = 0; i < kinds.count(); ++i)
        m_kindImages.append(kinds.image(i));
}

void COutputBar::AddMessage(const OutputMessage& message)
{
    m_tabs->setCurrentIndex(0);
    QTreeWidgetItem* row = appendNumberedRow(m_messages);
    if (message.kind >= 0 && message.kind < m_kindImages.size())
        row->setIcon(0, m_kindImages.at(message.kind));
    row->setText(1, FormatLogTime(m_clock()));
    row->setText(2, message.text);
}

void COutputBar::ShowLibraryItem(const QModelIndex& item)
{
    m_tabs->setCurrentIndex(1);
    QTreeWidgetItem* row = appendNumberedRow(m_find);
    // An invalid index still gets a numbered row, but with no icon or text.
    if (item.isValid()) {
        row->setIcon(0, item.data(Qt::DecorationRole).value<QIcon>());
        row->setText(1, item.data().toString());
    }
    row->setData(0, kTreeItemRole, QVariant::fromValue(QPersistentModelIndex(item)));
}

void COutputBar::Clear()
{
    // Only the find list is emptied, so its numbering starts again at 0 while the message log
    // keeps its rows.
    m_find->clear();
}
