#include "device_lib_tree.h"

#include "druvon/library/lib_manager.h"

#include "druvon/texts.h"
#include "platform/core/texts.h"

#include <QContextMenuEvent>
#include <QDataStream>
#include <QDrag>
#include <QHeaderView>
#include <QMimeData>

namespace {

enum : int { kRecordRole = Qt::UserRole, kKindRole = Qt::UserRole + 1 };

void SetRecord(QTreeWidgetItem* item, void* record, int kind)
{
    item->setData(0, kRecordRole, QVariant::fromValue(record));
    item->setData(0, kKindRole, kind);
}

void* RecordOf(const QTreeWidgetItem* item, int kind)
{
    return LibraryItemKind(item) == kind ? item->data(0, kRecordRole).value<void*>() : nullptr;
}

// The icons of the tree's items, each made once and shared by every item that shows it: an icon
// of its own per item would cost a library of many devices its memory.
class TreeIcons {
public:
    explicit TreeIcons(const LibraryImages& images) : m_images(images) {}
    const QIcon& type()
    {
        if (m_type.isNull())
            m_type = m_images.treeIcon(LibraryImages::kTypeImage, LibraryImages::kTypeSelectedImage);
        return m_type;
    }
    QIcon device(int icon)
    {
        auto at = m_devices.find(icon);
        if (at == m_devices.end())
            at = m_devices.insert(icon, QIcon(m_images.smallDeviceIcon(icon)));
        return *at;
    }

private:
    const LibraryImages& m_images;
    QIcon m_type;
    QHash<int, QIcon> m_devices;
};

QTreeWidgetItem* NewTypeItem(LibraryDeviceType& type, TreeIcons& icons)
{
    auto* item = new QTreeWidgetItem({plat::FromRaw(type.name)});
    item->setIcon(0, icons.type());
    SetRecord(item, &type, kLibraryDeviceType);
    return item;
}

QTreeWidgetItem* AddDeviceItem(QTreeWidgetItem* parent, LibraryDevice& device, const QString& text, TreeIcons& icons)
{
    auto* item = new QTreeWidgetItem(parent, {text});
    item->setIcon(0, icons.device(device.iconIndex));
    SetRecord(item, &device, kLibraryDevice);
    return item;
}

QString RevisionText(const LibraryDevice& device, const LibraryDevice& revision)
{
    return QStringLiteral("%1 Rev%2.%3")
        .arg(plat::FromRaw(device.identity.productName))
        .arg(revision.identity.majorRevision)
        .arg(revision.identity.minorRevision);
}

// The identity numbers in the drag data, in this order.
constexpr int kIdentityNumbers = 5;

}  // namespace

int LibraryItemKind(const QTreeWidgetItem* item)
{
    if (!item)
        return -1;
    const QVariant kind = item->data(0, kKindRole);
    return kind.isValid() ? kind.toInt() : -1;
}

LibraryDeviceType* LibraryItemType(const QTreeWidgetItem* item)
{
    return static_cast<LibraryDeviceType*>(RecordOf(item, kLibraryDeviceType));
}

LibraryDevice* LibraryItemDevice(const QTreeWidgetItem* item)
{
    return static_cast<LibraryDevice*>(RecordOf(item, kLibraryDevice));
}

namespace {

QTreeWidgetItem* AddDeviceItems(QTreeWidgetItem* parent, LibraryDevice& device, TreeIcons& icons)
{
    QTreeWidgetItem* item = AddDeviceItem(parent, device, plat::FromRaw(device.identity.productName), icons);
    if (!device.revisions.empty()) {
        AddDeviceItem(item, device, RevisionText(device, device), icons);
        for (const auto& revision : device.revisions)
            AddDeviceItem(item, *revision, RevisionText(device, *revision), icons);
    }
    return item;
}

}  // namespace

QTreeWidgetItem* AddTypeItem(QTreeWidgetItem* parent, LibraryDeviceType& type, const LibraryImages& images)
{
    TreeIcons icons(images);
    QTreeWidgetItem* item = NewTypeItem(type, icons);
    parent->addChild(item);
    return item;
}

QTreeWidgetItem* AddTypeItem(QTreeWidget* tree, LibraryDeviceType& type, const LibraryImages& images)
{
    TreeIcons icons(images);
    QTreeWidgetItem* item = NewTypeItem(type, icons);
    tree->addTopLevelItem(item);
    return item;
}

QTreeWidgetItem* AddDeviceItems(QTreeWidgetItem* parent, LibraryDevice& device, const LibraryImages& images)
{
    TreeIcons icons(images);
    return AddDeviceItems(parent, device, icons);
}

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

CDeviceLibTree::CDeviceLibTree(QWidget* parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("libraryTree"));
    setHeaderHidden(true);
    // A long name makes the tree scroll sideways rather than be cut.
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    header()->setStretchLastSection(false);
    setIconSize(QSize(16, 16));
    setRootIsDecorated(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setAcceptDrops(false);
}

void CDeviceLibTree::setLibrary(CEDSLibManager* library, const LibraryImages* images)
{
    m_library = library;
    m_images = images;
}

namespace {

// Files a device with its revisions under its type and under its vendor's type (vendorTypes: the
// item of each vendor position and type index).
void FileDevice(QTreeWidgetItem* typeGroup, const QHash<QPair<int32_t, int32_t>, QTreeWidgetItem*>& vendorTypes,
                LibraryDevice& device, TreeIcons& icons)
{
    // An index that names no item leaves the device out of that branch.
    if (QTreeWidgetItem* type = typeGroup->child(device.typeIndex))
        AddDeviceItems(type, device, icons);
    if (QTreeWidgetItem* type = vendorTypes.value({device.vendorIndex, device.typeIndex}))
        AddDeviceItems(type, device, icons);
}

}  // namespace

void CDeviceLibTree::Fill()
{
    clear();
    m_root = m_typeGroup = m_vendorGroup = nullptr;
    m_vendorTypeItems.clear();
    emit rebuilt();
    static const LibraryImages kNoImages;
    const LibraryImages& images = m_images ? *m_images : kNoImages;
    TreeIcons icons(images);

    // The items are made before the tree holds them: a tree told of every item one by one would
    // take a library of many devices seconds.
    m_root = new QTreeWidgetItem({QStringLiteral("DeviceNet")});
    m_root->setIcon(0, QIcon(images.smallImage(LibraryImages::kRootImage)));
    m_typeGroup = new QTreeWidgetItem(m_root, {plat::Text(druvon::texts::kDeviceTypeGroup)});
    m_typeGroup->setIcon(0, QIcon(images.smallImage(LibraryImages::kGroupImage)));
    m_vendorGroup = new QTreeWidgetItem(m_root, {plat::Text(druvon::texts::kManufacturerGroup)});
    m_vendorGroup->setIcon(0, QIcon(images.smallImage(LibraryImages::kManufacturerImage)));
    if (m_library) {
        for (const auto& type : m_library->DeviceTypes())
            m_typeGroup->addChild(NewTypeItem(*type, icons));
        const QIcon vendorIcon(images.smallImage(LibraryImages::kGroupImage));
        for (const auto& vendor : m_library->Vendors()) {
            auto* item = new QTreeWidgetItem(m_vendorGroup, {plat::FromRaw(vendor->name)});
            item->setIcon(0, vendorIcon);
            SetRecord(item, vendor.get(), kLibraryVendor);
            const int32_t at = m_vendorGroup->childCount() - 1;
            for (LibraryDeviceType* type : vendor->deviceTypes) {
                QTreeWidgetItem* typeItem = NewTypeItem(*type, icons);
                item->addChild(typeItem);
                if (!m_vendorTypeItems.contains({at, type->index}))
                    m_vendorTypeItems.insert({at, type->index}, typeItem);
            }
        }
        for (const auto& device : m_library->Devices())
            FileDevice(m_typeGroup, m_vendorTypeItems, *device, icons);
    }
    addTopLevelItem(m_root);
    m_root->setExpanded(true);
    m_typeGroup->setExpanded(true);
    m_vendorGroup->setExpanded(true);
}

void CDeviceLibTree::InsertDevice(LibraryDevice& device)
{
    if (!m_typeGroup || !m_vendorGroup)
        return;
    static const LibraryImages kNoImages;
    TreeIcons icons(m_images ? *m_images : kNoImages);
    FileDevice(m_typeGroup, m_vendorTypeItems, device, icons);
}

QTreeWidgetItem* CDeviceLibTree::selectedItem() const
{
    const QList<QTreeWidgetItem*> items = selectedItems();
    return items.isEmpty() ? nullptr : items.first();
}

LibraryDevice* CDeviceLibTree::selectedDevice() const
{
    return LibraryItemDevice(selectedItem());
}

namespace {

void ExpandFrom(QTreeWidgetItem* item, bool expand)
{
    if (!item)
        return;
    item->setExpanded(expand);
    for (int i = 0; i < item->childCount(); ++i)
        ExpandFrom(item->child(i), expand);
}

}  // namespace

void CDeviceLibTree::ExpandAll()
{
    for (int i = 0; i < topLevelItemCount(); ++i)
        ExpandFrom(topLevelItem(i), true);
}

void CDeviceLibTree::ContractAll()
{
    for (int i = 0; i < topLevelItemCount(); ++i)
        ExpandFrom(topLevelItem(i), false);
}

void CDeviceLibTree::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        if (QTreeWidgetItem* item = itemAt(event->position().toPoint())) {
            clearSelection();
            setCurrentItem(item);
            item->setSelected(true);
        } else {
            clearSelection();
            setCurrentItem(nullptr);
        }
    }
    QTreeWidget::mousePressEvent(event);
}

void CDeviceLibTree::contextMenuEvent(QContextMenuEvent* event)
{
    bool onDevice = false;
    QPoint at = event->globalPos();
    if (event->reason() != QContextMenuEvent::Keyboard) {
        if (QTreeWidgetItem* item = itemAt(event->pos())) {
            clearSelection();
            setCurrentItem(item);
            item->setSelected(true);
            onDevice = LibraryItemKind(item) == kLibraryDevice;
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
