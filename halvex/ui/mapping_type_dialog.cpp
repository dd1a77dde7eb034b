#include "mapping_type_dialog.h"

#include "modbus_config_view.h"

#include "halvex/texts.h"
#include "platform/ui/prompt.h"
#include "platform/core/texts.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QVBoxLayout>

CDIns::CDIns(CModbusConfigView* view, QWidget* parent) : QDialog(parent), m_view(view)
{
    setObjectName(QStringLiteral("selectMappingType"));
    setWindowTitle(QStringLiteral("Select Mapping Type"));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("mappingList"));
    m_list->setSortingEnabled(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setUniformItemSizes(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(m_list);
    // A command is added by a double-click, or by Enter on the entry with the focus; never by a
    // single click, also where the desktop activates items on a single click.
    connect(m_list, &QListWidget::itemDoubleClicked, this, &CDIns::OnDblclkMappingList);
    m_list->installEventFilter(this);
    OnInitDialog();
}

bool CDIns::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == m_list && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (QListWidgetItem* item = m_list->currentItem())
                OnDblclkMappingList(item);
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

void CDIns::OnInitDialog()
{
    for (int id : {halvex::texts::kMappingPollInputToProfinetInput, halvex::texts::kMappingPollOutputFromProfinetOutput, halvex::texts::kMappingChangeInputToProfinetInput})
        m_list->addItem(plat::Text(id));
    m_list->setCurrentRow(0);
    // Wide enough for the longest entry, high enough for all three without a scroll bar.
    const int width = m_list->sizeHintForColumn(0) + 2 * m_list->frameWidth() + 24;
    const int height = 3 * m_list->sizeHintForRow(0) + 2 * m_list->frameWidth() + 8;
    m_list->setMinimumWidth(width);
    m_list->setFixedHeight(height);
    adjustSize();
}

void CDIns::OnDblclkMappingList(QListWidgetItem* item)
{
    const int row = m_list->row(item);
    if (row < 0 || row > 3 || !m_view)
        return;
    m_view->AddMapping(row);
}

void RunMappingTypeDialog(CModbusConfigView& view, QWidget* parent)
{
    CDIns dialog(&view, parent);
    plat::ExecDialog(dialog);
}
