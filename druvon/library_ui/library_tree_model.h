// The device library's records as rows of a tree, for the library tree and the EDS wizard's
// device tree. The model keeps no copy of the records. At each rebuild it notes the shape of the
// library's lists in flat arrays of numbers: how many types and vendors there are, the devices'
// positions grouped by type and by vendor, each vendor's list of types, each device's count of
// older revisions. Every row count, and the position of the record each row shows, comes from
// them, so that the rows change only with the model's reset; a row's name and picture are read
// from the lists, at that position, when a view asks for them. It makes a small record (a branch)
// only for each row whose children a view asked for: a library of many records costs little more
// than the rows shown.
//
// The library tree: the root "DeviceNet" over "Device Type" (every device type, each with its
// devices) and "Manufacturer" (every vendor, each with the types of its own list and, under the
// first of them of a device's type, the vendor's devices of that type). The wizard's tree: the
// device types at the top, each with its devices. A device with older revisions has a row per
// revision below it: first its own ("<name> Rev<major>.<minor>"), then each older one in list
// order. Siblings stand in the order of the library's lists; a device whose type or vendor index
// names no row is left out there.
#pragma once

#include "library_images.h"
#include "druvon/library/library_records.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QIcon>
#include <QPair>

#include <deque>
#include <vector>

class CEDSLibManager;

class CLibraryTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum class Shape { Library, Types };

    explicit CLibraryTreeModel(Shape shape, QObject* parent = nullptr);
    ~CLibraryTreeModel() override;

    // The library and pictures shown; the rows follow at the next Rebuild.
    void setLibrary(const CEDSLibManager* library, const LibraryImages* images);
    // Lets every row go and shows the library's lists as they are now. Whoever changes the lists
    // calls it once they are whole again. Until then the rows stay as they were, each with the rows
    // below it, and read the lists by position: a row may show another record's name, never a
    // record that is gone.
    void Rebuild();

    // The kind of record a row shows (kLibraryDeviceType, kLibraryVendor, kLibraryDevice), -1 for
    // the root, the groups and an index of another model.
    int kindOf(const QModelIndex& index) const;
    // The record of a row that shows a device or a revision; null for every other row.
    LibraryDevice* deviceOf(const QModelIndex& index) const;
    // The branches made since the last rebuild: one per row whose children were asked for.
    int branchesMade() const { return int(m_branches.size()) - 1; }

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    // What a row shows (None: no row, as a position past its list's end). a and b locate its
    // record: a type's or a vendor's position in its list (Type, Vendor), a vendor's position and
    // a position in its list of types (VendorType), a device's position in the device list
    // (Device), and with it 0 for the device's own revision or 1 + the position in its list of
    // older ones (Revision).
    enum class What : uint8_t { None, Top, Root, TypeGroup, VendorGroup, Type, Vendor, VendorType, Device, Revision };
    struct Row {
        What what = What::None;
        int32_t a = 0;
        int32_t b = 0;
    };
    struct Branch {
        const Branch* parent;
        int row;
        Row shown;
    };
    // Device positions grouped by a key (a type's position, a vendor's), in list order.
    struct Groups {
        std::vector<int32_t> start;    // group g is [start[g], start[g + 1])
        std::vector<int32_t> devices;  // device positions
        std::vector<int32_t> types;    // with each device, its type index when grouped by vendor
    };

    Row rowUnder(const Branch& parent, int row) const;
    int childCount(const Row& row) const;
    const Branch* branchOf(const QModelIndex& index) const;
    Row rowOf(const QModelIndex& index) const;
    LibraryDevice* device(int32_t position) const;
    LibraryDevice* revision(const Row& row) const;
    // The devices filed under a row of the vendor's type list: none but under the first row of
    // each type.
    std::pair<const int32_t*, const int32_t*> vendorTypeDevices(int32_t vendor, int32_t position) const;
    // With each device's type and vendor index, by position.
    void groupByVendor(const std::vector<int32_t>& typeOf, const std::vector<int32_t>& vendorOf);
    QIcon icon(const Row& row) const;

    Shape m_shape;
    const CEDSLibManager* m_library = nullptr;
    const LibraryImages* m_images = nullptr;
    // The top (the view's invisible root) is the first branch; every branch stays until the next
    // rebuild, so that an index's pointer to its parent's branch stays good.
    mutable std::deque<Branch> m_branches;
    mutable QHash<QPair<const Branch*, int>, const Branch*> m_branchAt;
    // The branch last looked up: a view asks for many rows under one parent in turn.
    mutable const Branch* m_lastBranch = nullptr;
    // The shape of the lists at the last rebuild. The vendors' part only for the library tree.
    int32_t m_typeRows = 0;
    int32_t m_vendorRows = 0;
    Groups m_byType;
    // Devices by vendor position, each vendor's in order of type index, then list order.
    Groups m_byVendor;
    // Vendor v's list of types is [m_typeListStart[v], m_typeListStart[v + 1]) of m_listedTypes
    // (each type's index) and of m_firstOfType (whether the row files the vendor's devices of its
    // type).
    std::vector<int32_t> m_typeListStart;
    std::vector<int32_t> m_listedTypes;
    std::vector<uint8_t> m_firstOfType;
    // Each device's count of older revisions, by its position.
    std::vector<int32_t> m_revisions;
    // The pictures, each made once and shared by every row that shows it: the fixed ones under
    // keys of their own, a device icon under its index.
    mutable QHash<int, QIcon> m_icons;
};

// The record kind and the device of a row of a library tree model (see there); -1 and null for
// an index of any other model.
int LibraryItemKind(const QModelIndex& index);
LibraryDevice* LibraryItemDevice(const QModelIndex& index);
