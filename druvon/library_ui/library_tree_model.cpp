/*
 * Presents the device library as a tree for Qt views, built lazily. Rebuild reads the library once
 * into flat arrays: the devices grouped by type and, in the Library shape, by vendor and by each
 * vendor's list of types. Every index carries a pointer to its parent's Branch. branchOf makes a
 * branch only when a row is first used as a parent, and rowUnder works out from that branch what
 * each child row shows. data, flags and icon turn a row into text, flags and a cached picture, and
 * kindOf and deviceOf serve the search and the commands.
 */
#include "library_tree_model.h"

#include "druvon/library/lib_manager.h"

#include "druvon/texts.h"
#include "platform/core/texts.h"

#include <algorithm>

namespace {

// The keys of the pictures of the rows that show no device (device icons go by their index).
enum FixedIcon : int { kRootIcon = -1, kGroupIcon = -2, kManufacturerIcon = -3, kTypeIcon = -4 };

// A position outside the list gives null, so a row whose index no longer fits the library shows
// nothing instead of reading out of range.
template <typename List>
auto* At(const List& list, int32_t position)
{
    return position >= 0 && size_t(position) < list.size() ? list[size_t(position)].get() : nullptr;
}

// Groups items by their key, each group in the items' order: group k is [start[k], start[k + 1])
// of grouped. An item whose key is outside [0, keys) is left out. A count per key, then each item
// at its key's next place; on plain arrays, as this runs over every device of a library.
void GroupBy(const int32_t* items, size_t count, const int32_t* keyOf, size_t keys, std::vector<int32_t>& start,
             std::vector<int32_t>& grouped)
{
    // Each key's count goes one slot to the right, so the running sum below leaves start[k] as the
    // number of kept items whose key is below k. Each item must be a valid index into keyOf.
    start.assign(keys + 1, 0);
    int32_t* first = start.data();
    for (size_t i = 0; i < count; ++i)
        if (const int32_t key = keyOf[items[i]]; key >= 0 && size_t(key) < keys)
            ++first[key + 1];
    // Example: items {0, 1, 2, 3}, keyOf {1, 0, 1, 5}, keys 2. The counts leave start {0, 1, 2},
    // and the sum makes it {0, 1, 3}. The placing then gives grouped {1, 0, 2}: group 0 is {1},
    // group 1 is {0, 2}, and item 3 is dropped.
    for (size_t k = 0; k < keys; ++k)
        first[k + 1] += first[k];
    grouped.resize(size_t(first[keys]));
    // Each group's next free place, starting at its first. Items are placed in input order, so
    // each group keeps that order.
    std::vector<int32_t> next(start.begin(), start.end() - 1);
    int32_t* place = next.data();
    int32_t* into = grouped.data();
    for (size_t i = 0; i < count; ++i)
        if (const int32_t key = keyOf[items[i]]; key >= 0 && size_t(key) < keys)
            into[place[key]++] = items[i];
}

}  // namespace

// The Top branch stands for the invisible root. branchOf returns it for an invalid index, so it
// must exist before any index is asked for.
CLibraryTreeModel::CLibraryTreeModel(Shape shape, QObject* parent) : QAbstractItemModel(parent), m_shape(shape)
{
    m_branches.push_back({nullptr, 0, Row{What::Top}});
}

CLibraryTreeModel::~CLibraryTreeModel() = default;

void CLibraryTreeModel::setLibrary(const CEDSLibManager* library, const LibraryImages* images)
{
    m_library = library;
    m_images = images;
    // Icons made from the former images are dropped. The grouped arrays keep the old library's
    // shape until Rebuild runs.
    m_icons.clear();
}

void CLibraryTreeModel::Rebuild()
{
    // The reset makes views drop every index, so the branches they point at can be thrown away.
    // m_lastBranch is cleared with them so that the cache cannot return a freed branch.
    beginResetModel();
    m_branches.clear();
    m_branches.push_back({nullptr, 0, Row{What::Top}});
    m_branchAt.clear();
    m_lastBranch = nullptr;
    m_typeRows = m_vendorRows = 0;
    m_byType = Groups();
    m_byVendor = Groups();
    m_typeListStart.clear();
    m_listedTypes.clear();
    m_firstOfType.clear();
    m_revisions.clear();
    if (m_library) {
        // Each device read once; the groups are made from these numbers.
        const auto& devices = m_library->Devices();
        std::vector<int32_t> positions(devices.size()), typeOf(devices.size()), vendorOf(devices.size());
        m_revisions.resize(devices.size());
        for (size_t i = 0; i < devices.size(); ++i) {
            const LibraryDevice& d = *devices[i];
            positions[i] = int32_t(i);
            typeOf[i] = d.typeIndex;
            vendorOf[i] = d.vendorIndex;
            // Revision counts are taken now for childCount. revision() reads the live library
            // through At, which bounds its index.
            m_revisions[i] = int32_t(d.revisions.size());
        }
        m_typeRows = int32_t(m_library->DeviceTypes().size());
        // A device whose typeIndex is outside [0, m_typeRows) falls under no type row.
        GroupBy(positions.data(), positions.size(), typeOf.data(), size_t(m_typeRows), m_byType.start, m_byType.devices);
        if (m_shape == Shape::Library) {
            m_vendorRows = int32_t(m_library->Vendors().size());
            groupByVendor(typeOf, vendorOf);
        }
    }
    endResetModel();
}

void CLibraryTreeModel::groupByVendor(const std::vector<int32_t>& typeOf, const std::vector<int32_t>& vendorOf)
{
    // The devices as grouped by type (a device whose type index names no type is under no
    // vendor's type either), grouped again by vendor: each vendor's then stand in order of type
    // index, then in list order.
    GroupBy(m_byType.devices.data(), m_byType.devices.size(), vendorOf.data(), size_t(m_vendorRows), m_byVendor.start,
            m_byVendor.devices);
    // The type index of each regrouped device. Within one vendor's range these ascend, which lets
    // vendorTypeDevices binary-search them.
    m_byVendor.types.resize(m_byVendor.devices.size());
    const int32_t* device = m_byVendor.devices.data();
    int32_t* type = m_byVendor.types.data();
    for (size_t i = 0; i < m_byVendor.types.size(); ++i)
        type[i] = typeOf.data()[device[i]];

    // A vendor's devices of a type are filed under the first row of its list showing that type.
    const auto& vendors = m_library->Vendors();
    // Prefix offsets: vendor v's listed types occupy [m_typeListStart[v], m_typeListStart[v + 1])
    // of m_listedTypes and m_firstOfType.
    m_typeListStart.assign(vendors.size() + 1, 0);
    for (size_t v = 0; v < vendors.size(); ++v)
        m_typeListStart[v + 1] = m_typeListStart[v] + int32_t(vendors[v]->deviceTypes.size());
    m_listedTypes.resize(size_t(m_typeListStart.back()));
    m_firstOfType.resize(m_listedTypes.size());
    // Holds the last vendor whose list named each type. Vendors are walked in order, so finding
    // the current vendor there means an earlier row of its list named that type. Example: a list
    // {4, 1, 4} marks its rows first, first, not first.
    std::vector<int32_t> lastListedBy(size_t(m_typeRows), -1);
    int32_t* seenBy = lastListedBy.data();
    for (size_t v = 0; v < vendors.size(); ++v) {
        const auto& list = vendors[v]->deviceTypes;
        int32_t* listed = m_listedTypes.data() + m_typeListStart[v];
        uint8_t* first = m_firstOfType.data() + m_typeListStart[v];
        for (size_t k = 0; k < list.size(); ++k) {
            listed[k] = list.data()[k]->index;
            first[k] = true;
            // A listed index outside the type rows stays marked first. No grouped device has such
            // a type, so its row finds no devices.
            if (listed[k] >= 0 && listed[k] < m_typeRows) {
                first[k] = seenBy[listed[k]] != int32_t(v);
                seenBy[listed[k]] = int32_t(v);
            }
        }
    }
}

std::pair<const int32_t*, const int32_t*> CLibraryTreeModel::vendorTypeDevices(int32_t vendor, int32_t position) const
{
    if (vendor < 0 || size_t(vendor) + 1 >= m_typeListStart.size() || position < 0 ||
        position >= m_typeListStart[size_t(vendor) + 1] - m_typeListStart[size_t(vendor)])
        return {nullptr, nullptr};
    const size_t listed = size_t(m_typeListStart[size_t(vendor)]) + size_t(position);
    // A repeated listing of a type shows no devices, so each device sits under a single row of its
    // vendor.
    if (!m_firstOfType[listed])
        return {nullptr, nullptr};
    const auto first = m_byVendor.types.begin() + m_byVendor.start[size_t(vendor)];
    const auto last = m_byVendor.types.begin() + m_byVendor.start[size_t(vendor) + 1];
    // equal_range needs the vendor's range sorted by type; the stable regrouping of type-ordered
    // devices leaves it so.
    const auto [from, to] = std::equal_range(first, last, m_listedTypes[listed]);
    const int32_t* devices = m_byVendor.devices.data();
    return {devices + (from - m_byVendor.types.begin()), devices + (to - m_byVendor.types.begin())};
}

LibraryDevice* CLibraryTreeModel::device(int32_t position) const
{
    return m_library ? At(m_library->Devices(), position) : nullptr;
}

LibraryDevice* CLibraryTreeModel::revision(const Row& row) const
{
    LibraryDevice* d = device(row.a);
    // For b, 0 is the device itself and b names revisions[b - 1]; a Device row has b 0. Example: a
    // device with two older revisions has rows 0, 1 and 2, showing the device, revisions[0] and
    // revisions[1].
    if (!d || row.b == 0)
        return d;
    return At(d->revisions, row.b - 1);
}

int CLibraryTreeModel::childCount(const Row& row) const
{
    switch (row.what) {
    // In the Library shape the invisible top holds only Root. Otherwise the type rows sit directly
    // at the top level.
    case What::Top: return m_shape == Shape::Library ? 1 : m_typeRows;
    case What::Root: return 2;
    case What::TypeGroup: return m_typeRows;
    case What::VendorGroup: return m_vendorRows;
    case What::Type:
        return row.a >= 0 && size_t(row.a) + 1 < m_byType.start.size()
                   ? m_byType.start[size_t(row.a) + 1] - m_byType.start[size_t(row.a)]
                   : 0;
    case What::Vendor:
        return row.a >= 0 && size_t(row.a) + 1 < m_typeListStart.size()
                   ? m_typeListStart[size_t(row.a) + 1] - m_typeListStart[size_t(row.a)]
                   : 0;
    case What::VendorType: {
        const auto [from, to] = vendorTypeDevices(row.a, row.b);
        return int(to - from);
    }
    // A device with n older revisions has n + 1 children, the first being itself. A device with
    // none has no children.
    case What::Device:
        return row.a >= 0 && size_t(row.a) < m_revisions.size() && m_revisions[size_t(row.a)] > 0
                   ? 1 + m_revisions[size_t(row.a)]
                   : 0;
    case What::Revision:
    case What::None: return 0;
    }
    return 0;
}

CLibraryTreeModel::Row CLibraryTreeModel::rowUnder(const Branch& parent, int row) const
{
    const Row& p = parent.shown;
    if (row < 0 || row >= childCount(p))
        return Row{What::None};
    switch (p.what) {
    case What::Top: return m_shape == Shape::Library ? Row{What::Root} : Row{What::Type, row};
    case What::Root: return Row{row == 0 ? What::TypeGroup : What::VendorGroup};
    case What::TypeGroup: return Row{What::Type, row};
    case What::VendorGroup: return Row{What::Vendor, row};
    // a of a Device row is the device's position in the library's device list, taken from the
    // type's group.
    case What::Type: return Row{What::Device, m_byType.devices[size_t(m_byType.start[size_t(p.a)] + row)]};
    case What::Vendor: return Row{What::VendorType, p.a, row};
    case What::VendorType: return Row{What::Device, vendorTypeDevices(p.a, p.b).first[row]};
    case What::Device: return Row{What::Revision, p.a, row};
    case What::Revision:
    case What::None: break;
    }
    return Row{What::None};
}

const CLibraryTreeModel::Branch* CLibraryTreeModel::branchOf(const QModelIndex& index) const
{
    if (!index.isValid())
        return &m_branches.front();
    // An index of another model has no branch, and index() then answers with an invalid index.
    if (index.model() != this)
        return nullptr;
    const auto* parent = static_cast<const Branch*>(index.internalPointer());
    if (m_lastBranch && m_lastBranch->parent == parent && m_lastBranch->row == index.row())
        return m_lastBranch;
    const QPair<const Branch*, int> key(parent, index.row());
    // A missing key gives null, and the branch is then made and remembered.
    if (const Branch* made = m_branchAt.value(key))
        return m_lastBranch = made;
    const Row shown = rowUnder(*parent, index.row());
    if (shown.what == What::None)
        return nullptr;
    // Indexes and m_branchAt keep branches by address, so adding a branch must not move the
    // others.
    const Branch* made = &m_branches.emplace_back(Branch{parent, index.row(), shown});
    m_branchAt.insert(key, made);
    return m_lastBranch = made;
}

CLibraryTreeModel::Row CLibraryTreeModel::rowOf(const QModelIndex& index) const
{
    if (!index.isValid())
        return Row{What::Top};
    if (index.model() != this)
        return Row{What::None};
    // Works out what the row shows without making a branch; only rows used as parents get one.
    return rowUnder(*static_cast<const Branch*>(index.internalPointer()), index.row());
}

QModelIndex CLibraryTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || (parent.isValid() && parent.column() != 0))
        return QModelIndex();
    const Branch* branch = branchOf(parent);
    if (!branch || row < 0 || row >= childCount(branch->shown))
        return QModelIndex();
    // An index points at its parent's branch: a row needs none of its own until it is opened.
    return createIndex(row, 0, const_cast<Branch*>(branch));
}

QModelIndex CLibraryTreeModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || child.model() != this)
        return QModelIndex();
    const auto* parent = static_cast<const Branch*>(child.internalPointer());
    // Top has no parent of its own, so a top-level row's parent index is invalid.
    if (!parent->parent)
        return QModelIndex();
    return createIndex(parent->row, 0, const_cast<Branch*>(parent->parent));
}

int CLibraryTreeModel::rowCount(const QModelIndex& parent) const
{
    return parent.column() > 0 ? 0 : childCount(rowOf(parent));
}

int CLibraryTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

bool CLibraryTreeModel::hasChildren(const QModelIndex& parent) const
{
    return rowCount(parent) > 0;
}

QIcon CLibraryTreeModel::icon(const Row& row) const
{
    // Without images every picture comes from an empty LibraryImages and is null. These empty
    // icons stay cached until setLibrary clears m_icons.
    static const LibraryImages kNoImages;
    const LibraryImages& images = m_images ? *m_images : kNoImages;
    int key = 0;
    switch (row.what) {
    case What::Root: key = kRootIcon; break;
    case What::TypeGroup:
    case What::Vendor: key = kGroupIcon; break;
    case What::VendorGroup: key = kManufacturerIcon; break;
    case What::Type:
    case What::VendorType: key = kTypeIcon; break;
    case What::Device:
    case What::Revision: {
        const LibraryDevice* d = row.what == What::Device ? device(row.a) : revision(row);
        if (!d)
            return QIcon();
        // An index outside the list (from a damaged file) shows no picture, and must not meet a
        // fixed picture's key.
        if (d->iconIndex < 0 || d->iconIndex >= LibraryImages::kDeviceIcons)
            return QIcon();
        key = d->iconIndex;
        break;
    }
    default: return QIcon();
    }
    // Fixed pictures have keys below zero and device icons keys 0 to 35, so each picture is made
    // once and shared by every row that shows it.
    auto at = m_icons.find(key);
    if (at == m_icons.end()) {
        QIcon made;
        switch (key) {
        case kRootIcon: made = QIcon(images.smallImage(LibraryImages::kRootImage)); break;
        case kGroupIcon: made = QIcon(images.smallImage(LibraryImages::kGroupImage)); break;
        case kManufacturerIcon: made = QIcon(images.smallImage(LibraryImages::kManufacturerImage)); break;
        case kTypeIcon: made = images.treeIcon(LibraryImages::kTypeImage, LibraryImages::kTypeSelectedImage); break;
        default: made = QIcon(images.smallDeviceIcon(key)); break;
        }
        at = m_icons.insert(key, made);
    }
    return *at;
}

QVariant CLibraryTreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::DecorationRole))
        return QVariant();
    const Row row = rowOf(index);
    if (role == Qt::DecorationRole)
        return row.what == What::None ? QVariant() : QVariant(icon(row));
    switch (row.what) {
    case What::Root: return QStringLiteral("DeviceNet");
    case What::TypeGroup: return plat::Text(druvon::texts::kDeviceTypeGroup);
    case What::VendorGroup: return plat::Text(druvon::texts::kManufacturerGroup);
    case What::Type:
        if (const LibraryDeviceType* t = m_library ? At(m_library->DeviceTypes(), row.a) : nullptr)
            return plat::FromRaw(t->name);
        break;
    case What::Vendor:
        if (const LibraryVendor* v = m_library ? At(m_library->Vendors(), row.a) : nullptr)
            return plat::FromRaw(v->name);
        break;
    case What::VendorType:
        if (const LibraryVendor* v = m_library ? At(m_library->Vendors(), row.a) : nullptr;
            v && row.b >= 0 && size_t(row.b) < v->deviceTypes.size())
            return plat::FromRaw(v->deviceTypes[size_t(row.b)]->name);
        break;
    case What::Device:
        if (const LibraryDevice* d = device(row.a))
            return plat::FromRaw(d->identity.productName);
        break;
    // Example: product name X with major revision 2 and minor 1 shows "X Rev2.1". The name is
    // always the top device's, also for older revisions.
    case What::Revision: {
        const LibraryDevice* d = device(row.a);
        const LibraryDevice* r = revision(row);
        if (d && r)
            return QStringLiteral("%1 Rev%2.%3")
                .arg(plat::FromRaw(d->identity.productName))
                .arg(r->identity.majorRevision)
                .arg(r->identity.minorRevision);
        break;
    }
    case What::Top:
    case What::None: break;
    }
    return QVariant();
}

Qt::ItemFlags CLibraryTreeModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const Row row = rowOf(index);
    if (row.what == What::None)
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled;
    // The rows are made again whenever the library changes, so a device without older revisions
    // never opens, nor does a revision: a view then keeps no state for them. The other rows open
    // even when empty, as an empty library's groups do.
    if (row.what == What::Revision || (row.what == What::Device && childCount(row) == 0))
        flags |= Qt::ItemNeverHasChildren;
    return flags;
}

int CLibraryTreeModel::kindOf(const QModelIndex& index) const
{
    // Top, Root and the groups give -1, which the search always opens but never compares.
    switch (rowOf(index).what) {
    case What::Type:
    case What::VendorType: return kLibraryDeviceType;
    case What::Vendor: return kLibraryVendor;
    case What::Device:
    case What::Revision: return kLibraryDevice;
    default: return -1;
    }
}

LibraryDevice* CLibraryTreeModel::deviceOf(const QModelIndex& index) const
{
    const Row row = rowOf(index);
    switch (row.what) {
    case What::Device: return device(row.a);
    case What::Revision: return revision(row);
    default: return nullptr;
    }
}

int LibraryItemKind(const QModelIndex& index)
{
    // An invalid index or an index of another model gives no model here and so counts as kind -1.
    const auto* model = qobject_cast<const CLibraryTreeModel*>(index.model());
    return model ? model->kindOf(index) : -1;
}

LibraryDevice* LibraryItemDevice(const QModelIndex& index)
{
    const auto* model = qobject_cast<const CLibraryTreeModel*>(index.model());
    return model ? model->deviceOf(index) : nullptr;
}
