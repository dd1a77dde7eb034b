/*
 * Builds the grid of device icons used by the icon page and the icon dialog, finds the selected
 * entry, and runs the dialog that previews the chosen icon. The list holds one item without text
 * for each icon index, so an item's row is its icon's index. FirstSelectedRow turns the selection
 * back into that index, and the dialog's selection handler copies it into m_icon and the preview
 * label. OK or a double-click accepts the dialog, and Cancel rejects it.
 */
#include "icon_list_dlg.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

QListWidget* NewDeviceIconList(const LibraryImages& images, QWidget* parent)
{
    auto* list = new QListWidget(parent);
    list->setViewMode(QListView::IconMode);
    list->setIconSize(QSize(48, 48));
    // Cells 60 pixels square around 48-pixel icons leave a margin where the selected cell's
    // background shows.
    list->setGridSize(QSize(60, 60));
    list->setMovement(QListView::Static);
    list->setResizeMode(QListView::Adjust);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setWrapping(true);
    // The items have no text: the chosen one is marked by its whole cell.
    list->setStyleSheet(QStringLiteral("QListView::item:selected { background: palette(highlight); border-radius: 3px; }"));
    for (int i = 0; i < LibraryImages::kDeviceIcons; ++i)
        new QListWidgetItem(QIcon(images.largeDeviceIcon(i)), QString(), list);
    return list;
}

int FirstSelectedRow(const QListWidget* list)
{
    // A linear scan that returns -1 when nothing is selected.
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected())
            return i;
    return -1;
}

CIconList::CIconList(const LibraryImages& images, QWidget* parent) : QDialog(parent), m_images(images)
{
    setObjectName(QStringLiteral("iconListDialog"));
    setWindowTitle(QStringLiteral("Device icon"));
    m_list = NewDeviceIconList(images, this);
    m_list->setObjectName(QStringLiteral("iconList"));
    // Leaves room for six 60-pixel cells across (384 pixels) and three rows (188 pixels).
    m_list->setMinimumSize(6 * 60 + 24, 3 * 60 + 8);
    auto* caption = new QLabel(QStringLiteral("Currently selected icon:"), this);
    m_shown = new QLabel(this);
    m_shown->setObjectName(QStringLiteral("currentIcon"));
    m_shown->setFixedSize(52, 52);
    m_shown->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_shown->setAlignment(Qt::AlignCenter);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* shown = new QHBoxLayout;
    shown->addWidget(caption);
    shown->addWidget(m_shown);
    shown->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(shown);
    layout->addWidget(buttons);

    connect(m_list, &QListWidget::itemSelectionChanged, this, &CIconList::selectionChanged);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    // The preview shows icon 0 until setCurrentIcon is called or a selection names another icon.
    setCurrentIcon(0);
}

void CIconList::setCurrentIcon(int icon)
{
    m_icon = icon;
    m_shown->setPixmap(m_images.largeDeviceIcon(icon));
}

void CIconList::selectionChanged()
{
    const int row = FirstSelectedRow(m_list);
    // Ignores an emptied selection, so the icon chosen last stays in m_icon and the preview.
    if (row >= 0 && row != m_icon)
        setCurrentIcon(row);
}
