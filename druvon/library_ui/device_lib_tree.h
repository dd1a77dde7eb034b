// The device library tree: every registered device shown twice, under its device type and under
// its manufacturer's device type, with its revisions below it. Items point at the library's
// records; every rebuild replaces all items. A device is dragged out of the tree onto the network
// view as data of our own MIME type, which names the device by its identity.
#pragma once

#include "library_images.h"
#include "druvon/library/library_records.h"

#include <QHash>
#include <QPair>
#include <QTreeWidget>

class CEDSLibManager;
class QMimeData;

// The library record an item shows: its kind (kLibraryDeviceType, kLibraryVendor,
// kLibraryDevice) or -1 for the root, the group items and items that show none.
int LibraryItemKind(const QTreeWidgetItem* item);
LibraryDeviceType* LibraryItemType(const QTreeWidgetItem* item);
LibraryDevice* LibraryItemDevice(const QTreeWidgetItem* item);

// A new item under the parent showing a device type, a vendor or a device (and their records).
QTreeWidgetItem* AddTypeItem(QTreeWidgetItem* parent, LibraryDeviceType& type, const LibraryImages& images);
QTreeWidgetItem* AddTypeItem(QTreeWidget* tree, LibraryDeviceType& type, const LibraryImages& images);
// A device item, last under the parent, with a child per revision when the device has older
// revisions: first its own ("<name> Rev<major>.<minor>"), then each older one in list order.
QTreeWidgetItem* AddDeviceItems(QTreeWidgetItem* parent, LibraryDevice& device, const LibraryImages& images);

// The MIME type of a library device being dragged, and its data: the five identity numbers.
inline constexpr char kLibraryDeviceMimeType[] = "application/x-druvon-library-device";
QMimeData* LibraryDeviceMimeData(const LibraryDevice& device);
// The library's record for dragged data (a device or a revision); null when the data are not a
// library device or the library no longer holds it.
const LibraryDevice* LibraryDeviceFromMimeData(const QMimeData* data, const CEDSLibManager& library);

class CDeviceLibTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit CDeviceLibTree(QWidget* parent = nullptr);

    void setLibrary(CEDSLibManager* library, const LibraryImages* images);

    // Rebuilds every item from the library's lists.
    void Fill();
    // Adds a device with its revisions under its type and under its vendor's type; a device
    // whose type or vendor has no item is left out there.
    void InsertDevice(LibraryDevice& device);

    QTreeWidgetItem* rootItem() const { return m_root; }
    QTreeWidgetItem* typeGroupItem() const { return m_typeGroup; }
    QTreeWidgetItem* vendorGroupItem() const { return m_vendorGroup; }

    // The selected item (single selection), or null.
    QTreeWidgetItem* selectedItem() const;
    // The selected item's device record when it shows a device; null otherwise.
    LibraryDevice* selectedDevice() const;

    void ExpandAll();
    void ContractAll();

signals:
    // Every item was replaced: whoever keeps items of the tree lets them go.
    void rebuilt();
    // The user asks for a context menu at this screen position: the device menu when the
    // selected item shows a device.
    void contextMenuWanted(const QPoint& globalPos, bool onDevice);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;

private:
    CEDSLibManager* m_library = nullptr;
    const LibraryImages* m_images = nullptr;
    QTreeWidgetItem* m_root = nullptr;
    QTreeWidgetItem* m_typeGroup = nullptr;
    QTreeWidgetItem* m_vendorGroup = nullptr;
    // Each vendor's first item of each of its types, by vendor position and type index, so that
    // filing a device does not walk the vendor's types.
    QHash<QPair<int32_t, int32_t>, QTreeWidgetItem*> m_vendorTypeItems;
};
