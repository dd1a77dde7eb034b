#include "library_tree_model.h"

#include "druvon/library/lib_manager.h"

#include "druvon/texts.h"
#include "platform/core/texts.h"

#include <algorithm>
#include <tuple>

namespace {

// The keys of the pictures of the rows that show no device (device icons go by their index).
enum FixedIcon : int { kRootIcon = -1, kGroupIcon = -2, kManufacturerIcon = -3, kTypeIcon = -4 };

template <typename List>
auto* At(const List& list, int32_t position)
{
    return position >= 0 && size_t(position) < list.size() ? list[size_t(position)].get() : nullptr;
}

// Turns the count of each key, kept at start[key + 1], into the first place of each key's group.
void Offsets(std::vector<int32_t>& start, size_t keys)
{
    for (size_t k = 0; k < keys; ++k)
        start[k + 1] += start[k];
}

}  // namespace

CLibraryTreeModel::CLibraryTreeModel(Shape shape, QObject* parent) : QAbstractItemModel(parent), m_shape(shape)
{
    m_branches.push_back({nullptr, 0, Row{What::Top}});
}

CLibraryTreeModel::~CLibraryTreeModel() = default;

void CLibraryTreeModel::setLibrary(const CEDSLibManager* library, const LibraryImages* images)
{
    m_library = library;
    m_images = images;
    m_icons.clear();
}

void CLibraryTreeModel::Rebuild()
{
    beginResetModel();
    m_branches.clear();
    m_branches.push_back({nullptr, 0, Row{What::Top}});
    m_branchAt.clear();
    m_lastBranch = nullptr;
    m_groupedByVendor = false;
    m_byVendor = Groups();
    m_typeListStart.clear();
    m_firstOfType.clear();
    // Every type's devices in list order: a count per type, then each device at its type's next place.
    m_byType = Groups();
    if (m_library) {
        const size_t types = m_library->DeviceTypes().size();
        const auto& devices = m_library->Devices();
        m_byType.start.assign(types + 1, 0);
        for (const auto& d : devices)
            if (d->typeIndex >= 0 && size_t(d->typeIndex) < types)
                ++m_byType.start[size_t(d->typeIndex) + 1];
        Offsets(m_byType.start, types);
        m_byType.devices.resize(size_t(m_byType.start[types]));
        std::vector<int32_t> next(m_byType.start.begin(), m_byType.start.end() - 1);
        for (size_t i = 0; i < devices.size(); ++i) {
            const int32_t t = devices[i]->typeIndex;
            if (t >= 0 && size_t(t) < types)
                m_byType.devices[size_t(next[size_t(t)]++)] = int32_t(i);
        }
    }
    endResetModel();
}

void CLibraryTreeModel::groupByVendor() const
{
    if (m_groupedByVendor || !m_library)
        return;
    m_groupedByVendor = true;
    const auto& vendors = m_library->Vendors();
    const auto& devices = m_library->Devices();
    const size_t types = m_library->DeviceTypes().size();

    std::vector<std::tuple<int32_t, int32_t, int32_t>> filed;  // vendor, type index, device position
    for (size_t i = 0; i < devices.size(); ++i) {
        const LibraryDevice& d = *devices[i];
        if (d.vendorIndex >= 0 && size_t(d.vendorIndex) < vendors.size())
            filed.emplace_back(d.vendorIndex, d.typeIndex, int32_t(i));
    }
    std::sort(filed.begin(), filed.end());
    m_byVendor.start.assign(vendors.size() + 1, 0);
    for (const auto& [vendor, type, device] : filed) {
        ++m_byVendor.start[size_t(vendor) + 1];
        m_byVendor.types.push_back(type);
        m_byVendor.devices.push_back(device);
    }
    Offsets(m_byVendor.start, vendors.size());

    // A vendor's devices of a type are filed under the first row of its list showing that type.
    m_typeListStart.assign(vendors.size() + 1, 0);
    std::vector<int32_t> seenBy(types, -1);
    for (size_t v = 0; v < vendors.size(); ++v) {
        for (const LibraryDeviceType* type : vendors[v]->deviceTypes) {
            bool first = true;
            if (type->index >= 0 && size_t(type->index) < types) {
                first = seenBy[size_t(type->index)] != int32_t(v);
                seenBy[size_t(type->index)] = int32_t(v);
            }
            m_firstOfType.push_back(first);
        }
        m_typeListStart[v + 1] = int32_t(m_firstOfType.size());
    }
}

std::pair<const int32_t*, const int32_t*> CLibraryTreeModel::vendorTypeDevices(int32_t vendor, int32_t position) const
{
    groupByVendor();
    const LibraryVendor* v = m_library ? At(m_library->Vendors(), vendor) : nullptr;
    if (!v || vendor + 1 >= int32_t(m_typeListStart.size()) || position < 0 ||
        size_t(position) >= v->deviceTypes.size())
        return {nullptr, nullptr};
    const size_t flag = size_t(m_typeListStart[size_t(vendor)]) + size_t(position);
    if (flag >= size_t(m_typeListStart[size_t(vendor) + 1]) || !m_firstOfType[flag])
        return {nullptr, nullptr};
    const int32_t type = v->deviceTypes[size_t(position)]->index;
    const auto first = m_byVendor.types.begin() + m_byVendor.start[size_t(vendor)];
    const auto last = m_byVendor.types.begin() + m_byVendor.start[size_t(vendor) + 1];
    const auto [from, to] = std::equal_range(first, last, type);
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
    if (!d || row.b == 0)
        return d;
    return At(d->revisions, row.b - 1);
}

int CLibraryTreeModel::childCount(const Row& row) const
{
    if (!m_library)
        return row.what == What::Top && m_shape == Shape::Library ? 1 : row.what == What::Root ? 2 : 0;
    switch (row.what) {
    case What::Top: return m_shape == Shape::Library ? 1 : int(m_library->DeviceTypes().size());
    case What::Root: return 2;
    case What::TypeGroup: return int(m_library->DeviceTypes().size());
    case What::VendorGroup: return int(m_library->Vendors().size());
    case What::Type:
        return row.a >= 0 && size_t(row.a) + 1 < m_byType.start.size()
                   ? m_byType.start[size_t(row.a) + 1] - m_byType.start[size_t(row.a)]
                   : 0;
    case What::Vendor: {
        const LibraryVendor* v = At(m_library->Vendors(), row.a);
        return v ? int(v->deviceTypes.size()) : 0;
    }
    case What::VendorType: {
        const auto [from, to] = vendorTypeDevices(row.a, row.b);
        return int(to - from);
    }
    case What::Device: {
        const LibraryDevice* d = device(row.a);
        return d && !d->revisions.empty() ? 1 + int(d->revisions.size()) : 0;
    }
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
    if (index.model() != this)
        return nullptr;
    const auto* parent = static_cast<const Branch*>(index.internalPointer());
    if (m_lastBranch && m_lastBranch->parent == parent && m_lastBranch->row == index.row())
        return m_lastBranch;
    const QPair<const Branch*, int> key(parent, index.row());
    if (const Branch* made = m_branchAt.value(key))
        return m_lastBranch = made;
    const Row shown = rowUnder(*parent, index.row());
    if (shown.what == What::None)
        return nullptr;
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
        if (const LibraryDeviceType* t = At(m_library->DeviceTypes(), row.a))
            return plat::FromRaw(t->name);
        break;
    case What::Vendor:
        if (const LibraryVendor* v = At(m_library->Vendors(), row.a))
            return plat::FromRaw(v->name);
        break;
    case What::VendorType:
        if (const LibraryVendor* v = At(m_library->Vendors(), row.a);
            v && row.b >= 0 && size_t(row.b) < v->deviceTypes.size())
            return plat::FromRaw(v->deviceTypes[size_t(row.b)]->name);
        break;
    case What::Device:
        if (const LibraryDevice* d = device(row.a))
            return plat::FromRaw(d->identity.productName);
        break;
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
    const auto* model = qobject_cast<const CLibraryTreeModel*>(index.model());
    return model ? model->kindOf(index) : -1;
}

LibraryDevice* LibraryItemDevice(const QModelIndex& index)
{
    const auto* model = qobject_cast<const CLibraryTreeModel*>(index.model());
    return model ? model->deviceOf(index) : nullptr;
}
