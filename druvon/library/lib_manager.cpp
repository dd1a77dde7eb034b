// The device library's operations on its lists: registration with revisions, renumbering,
// removal with promotion of the newest older revision, purging of unused types and vendors, and
// the look-ups by identity. The index files are read and written in library_index_files.cpp.
#include "lib_manager.h"
#include "library_code_index.h"

#include "druvon/eds/library_texts.h"
#include "druvon/texts.h"

#include <QFile>

#include <algorithm>
#include <cctype>
#include <cerrno>

#include <sys/stat.h>

namespace {

bool SameDevice(const NodeIdentity& a, const NodeIdentity& b)
{
    return a.vendorId == b.vendorId && a.deviceType == b.deviceType && a.productCode == b.productCode;
}

bool SameRevision(const NodeIdentity& a, const NodeIdentity& b)
{
    return a.majorRevision == b.majorRevision && a.minorRevision == b.minorRevision;
}

// True when revision a is older than revision b (numbers compared unsigned).
bool IsOlder(const NodeIdentity& a, const NodeIdentity& b)
{
    const auto amaj = uint32_t(a.majorRevision), bmaj = uint32_t(b.majorRevision);
    return amaj < bmaj || (amaj == bmaj && uint32_t(a.minorRevision) < uint32_t(b.minorRevision));
}

// A new record of the library holding the fields a registration takes from its argument.
std::unique_ptr<LibraryDevice> CopyDeviceFields(const LibraryDevice& from)
{
    auto d = std::make_unique<LibraryDevice>();
    d->edsFileName = from.edsFileName;
    d->iconIndex = from.iconIndex;
    d->master = from.master;
    d->identity = from.identity;
    d->vendorIndex = from.vendorIndex;
    d->typeIndex = from.typeIndex;
    if (from.indexNames)
        d->indexNames = std::make_unique<LibraryDevice::IndexNames>(*from.indexNames);
    return d;
}

// Inserts before the first record whose name is greater than the new one's.
template <typename T>
T* InsertByName(std::vector<std::unique_ptr<T>>& list, std::unique_ptr<T> item)
{
    auto at = std::find_if(list.begin(), list.end(),
                           [&](const std::unique_ptr<T>& e) { return CompareNames(e->name, item->name) > 0; });
    return list.insert(at, std::move(item))->get();
}

// The first record with the code of the given one, or a new record with its code and name
// inserted in name order (and *added set).
template <typename T>
T* FindOrAddByCode(std::vector<std::unique_ptr<T>>& list, int32_t T::*code, const T& wanted, bool* added)
{
    for (const auto& e : list) {
        if ((*e).*code == wanted.*code)
            return e.get();
    }
    auto n = std::make_unique<T>();
    (*n).*code = wanted.*code;
    n->name = wanted.name;
    *added = true;
    return InsertByName(list, std::move(n));
}

// The position of the code's first record, found in an index made once for all devices rather
// than by a walk of the list per device; otherwise when no record has it.
int32_t PositionIn(const LibraryCodeIndex& first, int32_t code, int32_t otherwise)
{
    const int32_t at = first.Find(code);
    return at == LibraryCodeIndex::kNone ? otherwise : at;
}

// The first device with the identity's vendor, type and product code; null when none.
template <typename List>
auto FindSameDevice(const List& devices, const NodeIdentity& identity) -> decltype(devices.front().get())
{
    for (const auto& d : devices) {
        if (SameDevice(d->identity, identity))
            return d.get();
    }
    return nullptr;
}

// Exchanges what tells the revisions of a device apart.
void SwapRevisionFields(LibraryDevice& a, LibraryDevice& b)
{
    std::swap(a.edsFileName, b.edsFileName);
    std::swap(a.iconIndex, b.iconIndex);
    std::swap(a.identity.majorRevision, b.identity.majorRevision);
    std::swap(a.identity.minorRevision, b.identity.minorRevision);
}

// The record of the device or of one of its revisions with the identity's revision; null when none.
const LibraryDevice* RecordOfRevision(const LibraryDevice& device, const NodeIdentity& identity)
{
    if (SameRevision(device.identity, identity))
        return &device;
    for (const auto& r : device.revisions) {
        if (SameRevision(r->identity, identity))
            return r.get();
    }
    return nullptr;
}

// Takes the records not marked used out of the list, each with the position it held.
template <typename T>
void TakeOutUnused(std::vector<std::unique_ptr<T>>& list, std::vector<std::pair<size_t, std::unique_ptr<T>>>* out)
{
    size_t kept = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i]->used)
            list[kept++] = std::move(list[i]);
        else
            out->emplace_back(i, std::move(list[i]));
    }
    list.resize(kept);
}

// Puts records back where they stood; the positions rise, so each lands where it was.
template <typename T>
void PutBackInto(std::vector<std::unique_ptr<T>>& list, std::vector<std::pair<size_t, std::unique_ptr<T>>>* taken)
{
    for (auto& [at, record] : *taken)
        list.insert(list.begin() + ptrdiff_t(at), std::move(record));
    taken->clear();
}

}  // namespace

int CompareNames(const std::string& a, const std::string& b)
{
    const size_t n = std::max(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        if (i >= a.size())
            return -1;
        if (i >= b.size())
            return 1;
        const auto ca = int8_t(std::tolower(static_cast<unsigned char>(a[i])) & 0xFF);
        const auto cb = int8_t(std::tolower(static_cast<unsigned char>(b[i])) & 0xFF);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return 0;
}

std::string ShortenedName(const std::string& name)
{
    constexpr size_t kLongest = 64, kKept = 30;
    if (name.size() <= kLongest)
        return name;
    return name.substr(0, kKept) + "..." + name.substr(name.size() - kKept);
}

bool IsBareFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

CEDSLibManager::CEDSLibManager(QString rootFolder, LibraryEvents* events)
    : m_root(std::move(rootFolder)), m_events(events)
{
    while (m_root.size() > 1 && m_root.endsWith(u'/'))
        m_root.chop(1);
}

// Vendors hold references into the type list; they go first.
CEDSLibManager::~CEDSLibManager()
{
    m_vendors.clear();
    m_types.clear();
    m_devices.clear();
}

QString CEDSLibManager::IndexFolder() const
{
    return m_root + QStringLiteral("/System/Index/");
}

QString CEDSLibManager::EdsFolder() const
{
    return m_root + QStringLiteral("/System/EDS/");
}

QString CEDSLibManager::EdsFilePath(const LibraryDevice& device) const
{
    if (!IsBareFileName(device.edsFileName))
        return {};
    return EdsFolder() + QString::fromLocal8Bit(device.edsFileName.c_str());
}

int CEDSLibManager::RegisterDevice(const LibraryDeviceType& type, const LibraryVendor& vendor,
                                   const LibraryDevice& device, int32_t* added, const std::string& edsFileName)
{
    if (!edsFileName.empty() && !IsBareFileName(edsFileName))
        return 0;
    const LibraryChangeScope change(*this);
    if (!change.Held() || !MayChange())
        return 0;
    if (std::string full; !HasRoomFor(type, vendor, device.identity, &full)) {
        Tell(druvon::texts::kLibFull, LibraryTextWith(druvon::texts::kLibFull, {device.identity.productName, full}));
        return 0;
    }
    const Filed filed = FileTypeAndVendor(type, vendor);

    LibraryDevice wanted = LibraryDevice{};
    wanted.iconIndex = device.iconIndex;
    wanted.master = device.master;
    wanted.identity = device.identity;
    wanted.vendorIndex = device.vendorIndex;
    wanted.typeIndex = device.typeIndex;
    wanted.edsFileName = edsFileName;

    // What the device list gains: a device, or a revision of one (which may have taken the place
    // of the device record's own).
    LibraryDevice* newDevice = nullptr;
    LibraryDevice* revisionOf = nullptr;
    LibraryDevice* newRevision = nullptr;
    bool swapped = false;
    bool sameNameOfOtherVendor = false;
    int32_t isNew = 1;
    LibraryDevice* match = FindSameDevice(m_devices, wanted.identity);
    if (match) {
        if (RecordOfRevision(*match, wanted.identity)) {
            isNew = 0;
        } else {
            revisionOf = match;
            newRevision = AddRevision(*match, wanted, &swapped);
        }
    } else {
        const std::string name = wanted.identity.productName;
        auto at = std::find_if(m_devices.begin(), m_devices.end(), [&](const std::unique_ptr<LibraryDevice>& d) {
            return CompareNames(d->identity.productName, name) >= 0;
        });
        sameNameOfOtherVendor = at != m_devices.end() && CompareNames((*at)->identity.productName, name) == 0;
        newDevice = m_devices.insert(at, CopyDeviceFields(wanted))->get();
    }
    const bool devicesChanged = newDevice || newRevision;
    if (!filed.Changed() && !devicesChanged) {
        *added = isNew;
        return 1;
    }
    RenumberDevices();
    bool halfBack = false;
    if (ChangeFailure failure;
        !WriteChange(filed.Changed(), devicesChanged, &failure, {}, Order::AddsRecords, &halfBack)) {
        if (newRevision) {
            if (swapped)
                SwapRevisionFields(*revisionOf, *newRevision);
            std::erase_if(revisionOf->revisions, [&](const auto& r) { return r.get() == newRevision; });
        }
        if (newDevice)
            std::erase_if(m_devices, [&](const auto& d) { return d.get() == newDevice; });
        Unfile(filed);
        RenumberDevices();
        Tell(failure.textId, failure.text);
        // The files hold part of the change: the lists show them as they stand.
        if (halfBack)
            ReadAgain(ReadMode::Again);
        return 0;
    }
    *added = isNew;
    if (m_events)
        m_events->LibraryChanged();
    if (sameNameOfOtherVendor)
        Tell(druvon::texts::kDeviceNameOfOtherVendor, LibraryText(druvon::texts::kDeviceNameOfOtherVendor));
    if (devicesChanged && m_events)
        m_events->RelinkLibrary();
    return 1;
}

bool CEDSLibManager::HasRoomFor(const LibraryDeviceType& type, const LibraryVendor& vendor, const NodeIdentity& device,
                                std::string* why) const
{
    namespace t = druvon::texts;
    const auto typeAt = std::find_if(m_types.begin(), m_types.end(),
                                     [&](const auto& r) { return r->typeCode == type.typeCode; });
    const auto vendorAt = std::find_if(m_vendors.begin(), m_vendors.end(),
                                       [&](const auto& r) { return r->vendorCode == vendor.vendorCode; });
    if (typeAt == m_types.end() && int64_t(m_types.size()) >= kMaxCodes) {
        *why = LibraryTextWith(t::kLibFullTypes, {std::to_string(m_types.size()), ShortenedName(type.name)});
        return false;
    }
    if (vendorAt == m_vendors.end() && int64_t(m_vendors.size()) >= kMaxCodes) {
        *why = LibraryTextWith(t::kLibFullVendors, {std::to_string(m_vendors.size()), ShortenedName(vendor.name)});
        return false;
    }
    const int64_t records = DeviceRecords();
    if (!RegisteredRecord(device) && records >= kMaxLibraryRecords) {
        *why = LibraryTextWith(t::kLibFullRecords, {std::to_string(records)});
        return false;
    }
    // A new reference of the vendor to the type, as FileTypeAndVendor files it.
    const std::string& typeName = typeAt == m_types.end() ? type.name : (*typeAt)->name;
    const bool referred =
        vendorAt != m_vendors.end() &&
        std::any_of((*vendorAt)->deviceTypes.begin(), (*vendorAt)->deviceTypes.end(), [&](const LibraryDeviceType* r) {
            return CompareNames(r->name, typeName) == 0 || r->typeCode == type.typeCode;
        });
    const int64_t references = TypeReferences();
    if (!referred && references >= kMaxLibraryRecords) {
        *why = LibraryTextWith(t::kLibFullReferences, {std::to_string(references)});
        return false;
    }
    return true;
}

const LibraryDevice* CEDSLibManager::RegisteredRecord(const NodeIdentity& identity) const
{
    const LibraryDevice* device = FindSameDevice(m_devices, identity);
    return device ? RecordOfRevision(*device, identity) : nullptr;
}

CEDSLibManager::Filed CEDSLibManager::FileTypeAndVendor(const LibraryDeviceType& type, const LibraryVendor& vendor)
{
    Filed filed;
    bool added = false;
    LibraryDeviceType* t = FindOrAddByCode(m_types, &LibraryDeviceType::typeCode, type, &added);
    if (added)
        filed.newType = t;
    added = false;
    LibraryVendor* v = FindOrAddByCode(m_vendors, &LibraryVendor::vendorCode, vendor, &added);
    if (added)
        filed.newVendor = v;
    const bool referred = std::any_of(v->deviceTypes.begin(), v->deviceTypes.end(), [t](const LibraryDeviceType* r) {
        return CompareNames(r->name, t->name) == 0 || r->typeCode == t->typeCode;
    });
    if (!referred) {
        auto at = std::find_if(v->deviceTypes.begin(), v->deviceTypes.end(),
                               [t](const LibraryDeviceType* r) { return CompareNames(r->name, t->name) > 0; });
        v->deviceTypes.insert(at, t);
        filed.referrer = v;
        filed.referred = t;
    }
    return filed;
}

void CEDSLibManager::Unfile(const Filed& filed)
{
    if (filed.referrer)
        std::erase(filed.referrer->deviceTypes, filed.referred);
    if (filed.newVendor)
        std::erase_if(m_vendors, [&](const auto& v) { return v.get() == filed.newVendor; });
    if (filed.newType)
        std::erase_if(m_types, [&](const auto& t) { return t.get() == filed.newType; });
}

// Files a new revision among a device's older ones (newest first). When it is newer than the
// device record's own, the two records exchange what tells the revisions apart, so that the
// device record always describes the newest revision.
LibraryDevice* CEDSLibManager::AddRevision(LibraryDevice& device, const LibraryDevice& revision, bool* swapped)
{
    auto& revs = device.revisions;
    size_t at = 0;
    while (at < revs.size() && !IsOlder(revs[at]->identity, revision.identity))
        ++at;
    LibraryDevice* added = revs.insert(revs.begin() + ptrdiff_t(at), CopyDeviceFields(revision))->get();
    *swapped = at == 0 && IsOlder(device.identity, revision.identity);
    if (*swapped)
        SwapRevisionFields(device, *added);
    return added;
}

void CEDSLibManager::RenumberDevices()
{
    for (size_t i = 0; i < m_types.size(); ++i)
        m_types[i]->index = int32_t(i);
    for (size_t i = 0; i < m_vendors.size(); ++i)
        m_vendors[i]->index = int32_t(i);
    const auto typeAt = LibraryCodeIndex::Of(m_types, &LibraryDeviceType::typeCode);
    const auto vendorAt = LibraryCodeIndex::Of(m_vendors, &LibraryVendor::vendorCode);
    for (size_t i = 0; i < m_devices.size(); ++i) {
        LibraryDevice& d = *m_devices[i];
        d.index = int32_t(i);
        d.typeIndex = PositionIn(typeAt, d.identity.deviceType, d.typeIndex);
        d.vendorIndex = PositionIn(vendorAt, d.identity.vendorId, d.vendorIndex);
        for (size_t r = 0; r < d.revisions.size(); ++r) {
            d.revisions[r]->index = int32_t(r);
            d.revisions[r]->typeIndex = d.typeIndex;
            d.revisions[r]->vendorIndex = d.vendorIndex;
        }
    }
}

bool CEDSLibManager::NamesEdsFile(const std::string& name) const
{
    return std::any_of(m_devices.begin(), m_devices.end(), [&](const auto& d) {
        return d->edsFileName == name ||
               std::any_of(d->revisions.begin(), d->revisions.end(), [&](const auto& r) { return r->edsFileName == name; });
    });
}

int CEDSLibManager::UnregisterDevice(LibraryDevice* device)
{
    if (!Holds(device))
        return 0;
    // Where another program changed the library meanwhile, the record is found again by what it is.
    const NodeIdentity identity = device->identity;
    const int reads = m_readsAgain;
    const LibraryChangeScope change(*this);
    if (!change.Held() || !(device = FoundAgain(device, identity, reads)) || !MayChange())
        return 0;
    // The record is taken out of the lists but kept, with where it stood, until the change is
    // saved: a device with revisions gives its place to the newest older one.
    std::unique_ptr<LibraryDevice> removed;
    LibraryDevice* revisionOf = nullptr;
    size_t at = 0;
    bool promoted = false;
    for (size_t i = 0; i < m_devices.size() && !removed; ++i) {
        auto& revs = m_devices[i]->revisions;
        auto rev = std::find_if(revs.begin(), revs.end(), [device](const auto& r) { return r.get() == device; });
        if (rev != revs.end()) {
            revisionOf = m_devices[i].get();
            at = size_t(rev - revs.begin());
            removed = std::move(*rev);
            revs.erase(rev);
        } else if (m_devices[i].get() == device) {
            at = i;
            removed = std::move(m_devices[i]);
            if (removed->revisions.empty()) {
                m_devices.erase(m_devices.begin() + ptrdiff_t(i));
            } else {
                std::unique_ptr<LibraryDevice> newest = std::move(removed->revisions.front());
                removed->revisions.erase(removed->revisions.begin());
                newest->revisions = std::move(removed->revisions);
                m_devices[i] = std::move(newest);
                promoted = true;
            }
        }
    }
    if (!removed)
        return 0;
    Purged purged = PurgeUnused();
    RenumberDevices();
    // The record's EDS file goes with it, in the same change: removed once the index files are
    // written, else they are put back. A program that ends between the two leaves the log-out done
    // and the file there, which the next start says. A file another record names stays; one that
    // is gone already takes no step.
    // Only a file that is not there is gone: one the folder's permissions hide from view may still
    // be there, and its removal then fails the log-out.
    plat::LastStep removeEdsFile;
    const QString eds = EdsFilePath(*removed);
    struct stat st {};
    const bool gone = ::lstat(QFile::encodeName(eds).constData(), &st) != 0 && errno == ENOENT;
    if (!eds.isEmpty() && !gone && !NamesEdsFile(removed->edsFileName)) {
        removeEdsFile = [eds](QString* path, QString* error) {
            *path = eds;
            return plat::RemoveFileForced(eds, error);
        };
    }
    bool halfBack = false;
    if (ChangeFailure failure;
        !WriteChange(purged.Changed(), true, &failure, removeEdsFile, Order::TakesRecordsAway, &halfBack)) {
        PutBack(purged);
        if (revisionOf) {
            revisionOf->revisions.insert(revisionOf->revisions.begin() + ptrdiff_t(at), std::move(removed));
        } else if (promoted) {
            std::unique_ptr<LibraryDevice> newest = std::move(m_devices[at]);
            removed->revisions = std::move(newest->revisions);
            removed->revisions.insert(removed->revisions.begin(), std::move(newest));
            m_devices[at] = std::move(removed);
        } else {
            m_devices.insert(m_devices.begin() + ptrdiff_t(at), std::move(removed));
        }
        RenumberDevices();
        Tell(failure.textId, failure.text);
        if (halfBack)
            ReadAgain(ReadMode::Again);
        return 0;
    }
    if (m_events)
        m_events->DeviceRemoved(*removed);
    if (m_events)
        m_events->LibraryChanged();
    removed.reset();
    purged = Purged();
    if (m_events)
        m_events->RelinkLibrary();
    return 1;
}

bool CEDSLibManager::ChangeDeviceIcon(LibraryDevice* device, int icon)
{
    if (!Holds(device))
        return false;
    const NodeIdentity identity = device->identity;
    const int reads = m_readsAgain;
    const LibraryChangeScope change(*this);
    if (!change.Held() || !(device = FoundAgain(device, identity, reads)) || !MayChange())
        return false;
    const int32_t was = device->iconIndex;
    device->iconIndex = icon;
    if (ChangeFailure failure; !WriteChange(false, true, &failure)) {
        device->iconIndex = was;
        Tell(failure.textId, failure.text);
        return false;
    }
    return true;
}

CEDSLibManager::Purged CEDSLibManager::PurgeUnused()
{
    Purged purged;
    for (auto& t : m_types)
        t->used = 0;
    for (auto& v : m_vendors)
        v->used = 0;
    for (const auto& d : m_devices) {
        if (d->typeIndex >= 0 && size_t(d->typeIndex) < m_types.size())
            m_types[size_t(d->typeIndex)]->used = 1;
        if (d->vendorIndex >= 0 && size_t(d->vendorIndex) < m_vendors.size())
            m_vendors[size_t(d->vendorIndex)]->used = 1;
    }
    for (auto& v : m_vendors) {
        const bool dropsType =
            v->used && std::any_of(v->deviceTypes.begin(), v->deviceTypes.end(), [](const auto* t) { return !t->used; });
        if (!dropsType)
            continue;
        purged.references.emplace_back(v.get(), v->deviceTypes);
        std::erase_if(v->deviceTypes, [](const LibraryDeviceType* t) { return !t->used; });
    }
    TakeOutUnused(m_vendors, &purged.vendors);
    TakeOutUnused(m_types, &purged.types);
    return purged;
}

void CEDSLibManager::PutBack(Purged& purged)
{
    PutBackInto(m_types, &purged.types);
    PutBackInto(m_vendors, &purged.vendors);
    for (auto& [vendor, types] : purged.references)
        vendor->deviceTypes = std::move(types);
    purged.references.clear();
}

// The device whose identity, or one of whose revisions' identity, equals these, and the record
// that matched.
std::pair<const LibraryDevice*, const LibraryDevice*> CEDSLibManager::Find(const NodeIdentity& identity) const
{
    for (const auto& d : m_devices) {
        if (NodeIdentityEquals(d->identity, identity))
            return {d.get(), d.get()};
        for (const auto& r : d->revisions) {
            if (NodeIdentityEquals(r->identity, identity))
                return {d.get(), r.get()};
        }
    }
    return {nullptr, nullptr};
}

const LibraryDevice* CEDSLibManager::FindDevice(const NodeIdentity& identity) const
{
    return Find(identity).second;
}

const LibraryDevice* CEDSLibManager::FindLibraryDevice(const NodeIdentity& identity) const
{
    return Find(identity).first;
}
