// The device library's index files: reading them at start (with the repair of what does not hold
// together), creating missing ones, and writing them whole after each change.
//
// "vendtype.ind": type count, per type its code and name; vendor count, per vendor its code,
// name, reference count and the type positions. "deviceindex.ind": device count, per device the
// fields below and its revision count, then the revisions with the same fields. Integers are
// 32-bit little-endian, texts archive strings, names 40 raw bytes.
#include "lib_manager.h"

#include "library_texts.h"

#include "platform/safe_file.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

const char* const kIndexFileNames[CEDSLibManager::kIndexFileCount] = {"vendtype.ind", "deviceindex.ind"};

// A count of records. Nothing is allocated for it: the records are read one by one, so a count
// beyond what the file holds ends at its end, with the records before kept.
int32_t ReadRecordCount(plat::ArchiveReader& r, const char* what)
{
    return r.readCount(INT32_MAX, what);
}

std::string ReadText(plat::ArchiveReader& r)
{
    return r.readString().toStdString();
}

void ReadName(plat::ArchiveReader& r, char (&field)[40])
{
    for (char& c : field)
        c = char(r.readByte());
    field[39] = '\0';
}

void ReadDeviceFields(plat::ArchiveReader& r, LibraryDevice& d)
{
    d.edsFileName = ReadText(r);
    d.iconIndex = r.readInt32();
    d.master = r.readByte();
    d.identity.vendorId = r.readInt32();
    d.identity.deviceType = r.readInt32();
    d.identity.productCode = r.readInt32();
    d.identity.majorRevision = r.readInt32();
    d.identity.minorRevision = r.readInt32();
    ReadName(r, d.identity.productName);
    ReadName(r, d.identity.catalogName);
    d.vendorIndex = r.readInt32();
    d.typeIndex = r.readInt32();
}

void WriteDeviceFields(plat::ArchiveWriter& w, const LibraryDevice& d)
{
    w.writeString(QByteArray::fromStdString(d.edsFileName));
    w.writeInt32(d.iconIndex);
    w.writeByte(d.master);
    w.writeInt32(d.identity.vendorId);
    w.writeInt32(d.identity.deviceType);
    w.writeInt32(d.identity.productCode);
    w.writeInt32(d.identity.majorRevision);
    w.writeInt32(d.identity.minorRevision);
    w.writeBytes(d.identity.productName, sizeof d.identity.productName);
    w.writeBytes(d.identity.catalogName, sizeof d.identity.catalogName);
    w.writeInt32(d.vendorIndex);
    w.writeInt32(d.typeIndex);
}

std::string Quoted(const std::string& s)
{
    return "\"" + s + "\"";
}

}  // namespace

void CEDSLibManager::LoadVendorTypeIndex(plat::ArchiveReader& r)
{
    const size_t firstType = m_types.size();
    const int32_t typeCount = ReadRecordCount(r, "device type count");
    for (int32_t i = 0; i < typeCount; ++i) {
        auto t = std::make_unique<LibraryDeviceType>();
        t->index = int32_t(m_types.size() - firstType);
        t->typeCode = r.readInt32();
        t->name = ReadText(r);
        m_types.push_back(std::move(t));
    }
    const int32_t vendorCount = ReadRecordCount(r, "vendor count");
    for (int32_t i = 0; i < vendorCount; ++i) {
        auto v = std::make_unique<LibraryVendor>();
        v->index = int32_t(m_vendors.size());
        v->vendorCode = r.readInt32();
        v->name = ReadText(r);
        const int32_t refCount = ReadRecordCount(r, "type reference count");
        for (int32_t k = 0; k < refCount; ++k) {
            const int32_t at = r.readInt32();
            if (at < 0 || size_t(at) >= m_types.size() - firstType) {
                m_loadNotes.push_back("vendor " + Quoted(v->name) + " named a device type that is not in the file");
                m_repaired[kVendorTypeFile] = true;
                continue;
            }
            v->deviceTypes.push_back(m_types[firstType + size_t(at)].get());
        }
        m_vendors.push_back(std::move(v));
    }
}

void CEDSLibManager::LoadDeviceIndex(plat::ArchiveReader& r)
{
    const int32_t deviceCount = ReadRecordCount(r, "device count");
    for (int32_t i = 0; i < deviceCount; ++i) {
        auto d = std::make_unique<LibraryDevice>();
        d->index = int32_t(m_devices.size());
        ReadDeviceFields(r, *d);
        const int32_t revisionCount = ReadRecordCount(r, "revision count");
        for (int32_t k = 0; k < revisionCount; ++k) {
            auto rev = std::make_unique<LibraryDevice>();
            rev->index = k;
            ReadDeviceFields(r, *rev);
            d->revisions.push_back(std::move(rev));
        }
        m_devices.push_back(std::move(d));
    }
}

int CEDSLibManager::Load()
{
    if (!QFileInfo(IndexFolder()).isDir()) {
        Tell(65032, LibraryText(65032));
        return 0;
    }
    m_loadNotes.clear();
    for (int f = 0; f < kIndexFileCount; ++f) {
        m_damaged[f] = m_repaired[f] = m_blocked[f] = false;
        ReadIndexFile(f);
    }
    RepairAfterLoad();
    return 1;
}

void CEDSLibManager::ReadIndexFile(int file)
{
    const QString path = IndexFolder() + QLatin1String(kIndexFileNames[file]);
    if (!QFileInfo::exists(path)) {
        // An empty library: no records (the device file's second zero is never read).
        WriteIndexFile(file, QByteArray(8, '\0'));
        return;
    }
    QFile f(path);
    QByteArray bytes;
    if (f.open(QIODevice::ReadOnly))
        bytes = f.readAll();
    if (!f.isOpen() || f.error() != QFileDevice::NoError) {
        // Nothing was read, so nothing may replace the file.
        m_blocked[file] = true;
        Tell(0, "The device library index file " + path.toStdString() + " cannot be read (" +
                    f.errorString().toStdString() + "). The library is shown without it and the file is left as it is.");
        return;
    }
    try {
        plat::ArchiveReader r(bytes);
        if (file == kVendorTypeFile)
            LoadVendorTypeIndex(r);
        else
            LoadDeviceIndex(r);
    } catch (const plat::ArchiveError& e) {
        m_damaged[file] = true;
        m_loadNotes.push_back(std::string(kIndexFileNames[file]) + " is damaged (" + e.what() +
                              "); the records before the damage were read");
    }
}

// Makes what was read hold together: bare EDS file names only, every device under a type and a
// vendor of the library, indices by position. Files that were damaged or repaired are kept beside
// themselves and written anew from what was read, and the user is told.
void CEDSLibManager::RepairAfterLoad()
{
    const auto checkName = [this](LibraryDevice& d) {
        if (!d.edsFileName.empty() && !IsBareFileName(d.edsFileName)) {
            m_loadNotes.push_back("device " + Quoted(d.identity.productName) + " named the EDS file " +
                                  Quoted(d.edsFileName) + ", which is not a file of the EDS folder; it is dropped");
            d.edsFileName.clear();
            m_repaired[kDeviceIndexFile] = true;
        }
    };
    for (auto& d : m_devices) {
        checkName(*d);
        for (auto& r : d->revisions)
            checkName(*r);
    }
    RenumberDevices();
    std::erase_if(m_devices, [this](const std::unique_ptr<LibraryDevice>& d) {
        const bool typeKnown = d->typeIndex >= 0 && size_t(d->typeIndex) < m_types.size() &&
                               m_types[size_t(d->typeIndex)]->typeCode == d->identity.deviceType;
        const bool vendorKnown = d->vendorIndex >= 0 && size_t(d->vendorIndex) < m_vendors.size() &&
                                 m_vendors[size_t(d->vendorIndex)]->vendorCode == d->identity.vendorId;
        if (typeKnown && vendorKnown)
            return false;
        m_loadNotes.push_back("device " + Quoted(d->identity.productName) + " is removed: its " +
                              (typeKnown ? "vendor" : "device type") + " is not in vendtype.ind");
        m_repaired[kDeviceIndexFile] = true;
        return true;
    });
    RenumberDevices();
    // Each vendor lists the types of its devices.
    for (const auto& d : m_devices) {
        LibraryVendor& v = *m_vendors[size_t(d->vendorIndex)];
        LibraryDeviceType* t = m_types[size_t(d->typeIndex)].get();
        if (std::find(v.deviceTypes.begin(), v.deviceTypes.end(), t) != v.deviceTypes.end())
            continue;
        m_loadNotes.push_back("vendor " + Quoted(v.name) + " did not list the device type " + Quoted(t->name));
        m_repaired[kVendorTypeFile] = true;
        v.deviceTypes.insert(std::find_if(v.deviceTypes.begin(), v.deviceTypes.end(),
                                          [t](const LibraryDeviceType* r) { return CompareNames(r->name, t->name) > 0; }),
                             t);
    }
    if (m_loadNotes.empty())
        return;

    std::string text = "The device library was damaged and has been repaired:";
    for (const std::string& note : m_loadNotes)
        text += "\n- " + note + ".";
    for (int f = 0; f < kIndexFileCount; ++f) {
        if (!(m_damaged[f] || m_repaired[f]) || m_blocked[f])
            continue;
        const QString kept = KeepAside(f);
        if (kept.isEmpty()) {
            m_blocked[f] = true;
            text += "\nThe file " + std::string(kIndexFileNames[f]) +
                    " could not be kept as it was, so it is left unchanged and the library's changes are not saved.";
            continue;
        }
        text += "\nThe file " + std::string(kIndexFileNames[f]) + " as it was is kept as " + kept.toStdString() + ".";
        if (f == kVendorTypeFile)
            SaveVendorTypeIndex();
        else
            SaveDeviceIndex();
    }
    Tell(0, text);
}

// Renames a damaged index file to "<name>.damaged" (or "<name>.damaged-2" and so on when that is
// taken); the new name, or empty when it cannot be renamed.
QString CEDSLibManager::KeepAside(int file) const
{
    const QString path = IndexFolder() + QLatin1String(kIndexFileNames[file]);
    for (int n = 1; n <= 100; ++n) {
        const QString kept = path + QStringLiteral(".damaged") + (n == 1 ? QString() : QStringLiteral("-%1").arg(n));
        if (QFileInfo::exists(kept))
            continue;
        return QFile::rename(path, kept) ? kept : QString();
    }
    return {};
}

int CEDSLibManager::SaveVendorTypeIndex()
{
    for (size_t i = 0; i < m_types.size(); ++i)
        m_types[i]->index = int32_t(i);
    plat::ArchiveWriter w;
    w.writeInt32(int32_t(m_types.size()));
    for (const auto& t : m_types) {
        w.writeInt32(t->typeCode);
        w.writeString(QByteArray::fromStdString(t->name));
    }
    w.writeInt32(int32_t(m_vendors.size()));
    for (const auto& v : m_vendors) {
        w.writeInt32(v->vendorCode);
        w.writeString(QByteArray::fromStdString(v->name));
        w.writeInt32(int32_t(v->deviceTypes.size()));
        for (const LibraryDeviceType* t : v->deviceTypes)
            w.writeInt32(t->index);
    }
    return WriteIndexFile(kVendorTypeFile, w.data());
}

int CEDSLibManager::SaveDeviceIndex()
{
    plat::ArchiveWriter w;
    w.writeInt32(int32_t(m_devices.size()));
    for (const auto& d : m_devices) {
        WriteDeviceFields(w, *d);
        w.writeInt32(int32_t(d->revisions.size()));
        for (const auto& r : d->revisions)
            WriteDeviceFields(w, *r);
    }
    return WriteIndexFile(kDeviceIndexFile, w.data());
}

int CEDSLibManager::WriteIndexFile(int file, const QByteArray& bytes)
{
    const QString path = IndexFolder() + QLatin1String(kIndexFileNames[file]);
    if (m_blocked[file]) {
        Tell(0, "The device library index file " + path.toStdString() +
                    " could not be read at start, so it is not overwritten; this change of the library is not saved.");
        return 0;
    }
    QString error;
    if (!plat::WriteFileAtomically(path, bytes, &error)) {
        Tell(0, "The device library index file " + path.toStdString() + " cannot be written: " + error.toStdString());
        return 0;
    }
    return 1;
}
