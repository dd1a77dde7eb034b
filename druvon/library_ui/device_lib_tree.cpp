#include "device_lib_tree.h"

#include "druvon/library/lib_manager.h"

#include "platform/core/texts.h"

#include <QContextMenuEvent>
#include <QDataStream>
#include <QDrag>
#include <QHeaderView>
#include <QMimeData>
#include <QScrollBar>

namespace {

// The identity numbers in the drag data, in this order.
constexpr int kIdentityNumbers = 5;

}  // namespace

QMimeData* LibraryDeviceMimeData(const LibraryDevice& device)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    const NodeIdentity& id = device.identity;
    out << qint32(id.vendorId) << qint32(id.deviceType) << qint32(id.productCode) << qint32(id.majorRevision)
        << qint32(id.minorRevision);
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(kLibraryDeviceMimeType), bytes);
    data->setText(plat::FromRaw(id.productName));
    return data;
}

const LibraryDevice* LibraryDeviceFromMimeData(const QMimeData* data, const CEDSLibManager& library)
{
    if (!data || !data->hasFormat(QString::fromLatin1(kLibraryDeviceMimeType)))
        return nullptr;
    const QByteArray bytes = data->data(QString::fromLatin1(kLibraryDeviceMimeType));
    if (bytes.size() != kIdentityNumbers * 4)
        return nullptr;
    QDataStream in(bytes);
    qint32 numbers[kIdentityNumbers] = {};
    for (qint32& n : numbers)
        in >> n;
    NodeIdentity id;
    id.vendorId = numbers[0];
    id.deviceType = numbers[1];
    id.productCode = numbers[2];
    id.majorRevision = numbers[3];
    id.minorRevision = numbers[4];
    return library.FindDevice(id);
}

CDeviceLibTree::CDeviceLibTree(QWidget* parent)
    : QTreeView(parent), m_model(new CLibraryTreeModel(CLibraryTreeModel::Shape::Library, this))
{
    setObjectName(QStringLiteral("libraryTree"));
    setModel(m_model);
    setHeaderHidden(true);
    // The column is as wide as the rows shown need: a long name makes the tree scroll sideways
    // rather than be cut.
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    header()->setStretchLastSection(false);
    setIconSize(QSize(16, 16));
    setRootIsDecorated(true);
    // Every row is one line of the same font beside a 16-pixel picture: the view then need not
    // measure each of a long list's rows.
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setAcceptDrops(false);
}

void CDeviceLibTree::setLibrary(CEDSLibManager* library, const LibraryImages* images)
{
    m_images = images;
    m_model->setLibrary(library, images);
}

void CDeviceLibTree::Fill()
{
    m_model->Rebuild();
    emit rebuilt();
    // Told before the view lays its rows out again, the view only notes them.
    for (const QModelIndex& open : {deviceNetIndex(), typeGroupIndex(), vendorGroupIndex()})
        expand(open);
}

QModelIndex CDeviceLibTree::deviceNetIndex() const
{
    return m_model->index(0, 0);
}

QModelIndex CDeviceLibTree::typeGroupIndex() const
{
    return m_model->index(0, 0, deviceNetIndex());
}

QModelIndex CDeviceLibTree::vendorGroupIndex() const
{
    return m_model->index(1, 0, deviceNetIndex());
}

QModelIndex CDeviceLibTree::selectedIndex() const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? QModelIndex() : selected.first();
}

LibraryDevice* CDeviceLibTree::selectedDevice() const
{
    return m_model->deviceOf(selectedIndex());
}

void CDeviceLibTree::ExpandAll()
{
    expandAll();
}

void CDeviceLibTree::ContractAll()
{
    collapseAll();
}

int CDeviceLibTree::contentWidth() const
{
    // The column's own width, sized to its contents: measured once, for the view as well.
    return header()->sectionSize(0) + 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
}

void CDeviceLibTree::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        // The row under the pointer is selected, or nothing when there is none.
        clearSelection();
        setCurrentIndex(indexAt(event->position().toPoint()));
    }
    QTreeView::mousePressEvent(event);
}

void CDeviceLibTree::contextMenuEvent(QContextMenuEvent* event)
{
    bool onDevice = false;
    QPoint at = event->globalPos();
    if (event->reason() != QContextMenuEvent::Keyboard) {
        const QModelIndex index = indexAt(event->pos());
        if (index.isValid()) {
            clearSelection();
            setCurrentIndex(index);
            onDevice = m_model->kindOf(index) == kLibraryDevice;
        }
    } else {
        at = viewport()->mapToGlobal(QPoint(0, 0));
    }
    setFocus();
    emit contextMenuWanted(at, onDevice);
}

void CDeviceLibTree::startDrag(Qt::DropActions)
{
    const LibraryDevice* device = selectedDevice();
    if (!device)
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(LibraryDeviceMimeData(*device));
    if (m_images) {
        drag->setPixmap(m_images->largeDeviceIcon(device->iconIndex));
        drag->setHotSpot(QPoint(24, 24));
        if (!m_images->dragCursor.isNull())
            drag->setDragCursor(m_images->dragCursor, Qt::CopyAction);
    }
    // The drag ends wherever the button is released; only a place that takes the data acts.
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}
