// The device library's index files: reading them at start (with the repair of what does not hold
// together), creating missing ones, and writing them whole after each change.
//
// "vendtype.ind": type count, per type its code and name; vendor count, per vendor its code,
// name, reference count and the type positions. "deviceindex.ind": device count, per device the
// fields below and its revision count, then the revisions with the same fields. Integers are
// 32-bit little-endian, texts archive strings, names 40 raw bytes.
#include "lib_manager.h"

#include "druvon/eds/library_texts.h"

#include "druvon/texts.h"
#include "platform/core/safe_file.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cstring>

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

// A 40-byte name field: the identity takes it cut to a terminated 39-byte text, the record keeps
// the bytes as they stand for the next save.
void ReadName(plat::ArchiveReader& r, char (&field)[40], std::array<char, 40>& asStored)
{
    for (char& c : asStored)
        c = char(r.readByte());
    std::memcpy(field, asStored.data(), sizeof field);
    field[39] = '\0';
}

// The bytes as read while the identity still holds the name they were read as; else the identity's.
void WriteName(plat::ArchiveWriter& w, const char (&field)[40], const std::array<char, 40>& asStored)
{
    char cut[40];
    std::memcpy(cut, asStored.data(), sizeof cut);
    cut[39] = '\0';
    if (std::memcmp(cut, field, sizeof cut) == 0)
        w.writeBytes(asStored.data(), asStored.size());
    else
        w.writeBytes(field, sizeof field);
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
    ReadName(r, d.identity.productName, d.indexProductName);
    ReadName(r, d.identity.catalogName, d.indexCatalogName);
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
    WriteName(w, d.identity.productName, d.indexProductName);
    WriteName(w, d.identity.catalogName, d.indexCatalogName);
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

QString CEDSLibManager::IndexFilePath(int file) const
{
    return IndexFolder() + QLatin1String(kIndexFileNames[file]);
}

int CEDSLibManager::Load()
{
    if (!QFileInfo(IndexFolder()).isDir()) {
        Tell(druvon::texts::kSystemPathWrong, LibraryText(druvon::texts::kSystemPathWrong));
        return 0;
    }
    m_loadNotes.clear();
    FileRead read[kIndexFileCount];
    QByteArray original[kIndexFileCount];
    std::string unreadable;
    for (int f = 0; f < kIndexFileCount; ++f) {
        m_damaged[f] = m_repaired[f] = m_blocked[f] = false;
        m_blockedWhy[f].clear();
        QString error;
        read[f] = ReadIndexFile(f, &original[f], &error);
        if (read[f] == FileRead::Unreadable)
            unreadable += "The device library index file " + IndexFilePath(f).toStdString() + " cannot be read (" +
                          error.toStdString() + "). ";
    }
    // The lists are made to hold together in any case, so that the windows can show them.
    RepairAfterLoad();
    if (!unreadable.empty()) {
        // Without one file the other cannot be told apart from damage: nothing is repaired,
        // created or saved, so that the library is all there again once the file can be read.
        for (int f = 0; f < kIndexFileCount; ++f) {
            m_blocked[f] = true;
            m_blockedWhy[f] = read[f] == FileRead::Unreadable ? "could not be read" : "could not be read with its partner";
        }
        Tell(0, unreadable + "The library is shown without it, the index files are left as they are, and the "
                             "library cannot be changed until Druvon starts with both files readable.");
        return 1;
    }
    for (int f = 0; f < kIndexFileCount; ++f) {
        // An empty library: no records (the device file's second zero is never read).
        if (read[f] == FileRead::Missing)
            WriteIndexFile(f, QByteArray(8, '\0'));
    }
    SaveRepairs(original);
    return 1;
}

// Reads an index file whole through the reader that refuses anything but a regular file (a named
// pipe would hold the start for good). Missing only when nothing at all stands at the path: a
// symbolic link to nowhere is not replaced either.
CEDSLibManager::FileRead CEDSLibManager::ReadIndexFile(int file, QByteArray* bytes, QString* error)
{
    const QString path = IndexFilePath(file);
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return FileRead::Missing;
    if (!plat::ReadRegularFile(path, bytes, error))
        return FileRead::Unreadable;
    try {
        plat::ArchiveReader r(*bytes);
        if (file == kVendorTypeFile)
            LoadVendorTypeIndex(r);
        else
            LoadDeviceIndex(r);
    } catch (const plat::ArchiveError& e) {
        m_damaged[file] = true;
        m_loadNotes.push_back(std::string(kIndexFileNames[file]) + " is damaged (" + e.what() +
                              "); the records before the damage were read");
    }
    return FileRead::Read;
}

// Makes what was read hold together, in the lists only: bare EDS file names only, every device
// under a type and a vendor of the library, indices by position. What was changed is noted for
// SaveRepairs.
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
}

// Saves the repaired files. The file as it was is first copied beside itself, then the repaired
// file replaces it whole; where either step fails, the file stays as it was under its own name,
// the library refuses changes, and the user is told what happened.
void CEDSLibManager::SaveRepairs(const QByteArray (&original)[kIndexFileCount])
{
    if (m_loadNotes.empty())
        return;
    std::string outcome;
    bool allSaved = true;
    for (int f = 0; f < kIndexFileCount; ++f) {
        if (!(m_damaged[f] || m_repaired[f]))
            continue;
        const std::string name = kIndexFileNames[f];
        QString error;
        const QString kept = KeepCopyAside(f, original[f], &error);
        if (kept.isEmpty()) {
            allSaved = false;
            m_blocked[f] = true;
            m_blockedWhy[f] = "could not be repaired";
            outcome += "\nThe file " + name + " could not be kept as it was (" + error.toStdString() +
                       "), so it is left unchanged and the library's changes are not saved.";
            continue;
        }
        if (!plat::WriteFileAtomically(IndexFilePath(f), IndexBytes(f), &error)) {
            QFile::remove(kept);
            allSaved = false;
            m_blocked[f] = true;
            m_blockedWhy[f] = "could not be repaired";
            outcome += "\nThe repaired file " + name + " could not be written (" + error.toStdString() +
                       "), so " + name + " is left as it was and the library's changes are not saved.";
            continue;
        }
        outcome += "\nThe file " + name + " as it was is kept as " + kept.toStdString() + ".";
    }
    std::string text = allSaved ? "The device library was damaged and has been repaired:"
                                : "The device library is damaged, and its repair could not be saved:";
    for (const std::string& note : m_loadNotes)
        text += "\n- " + note + ".";
    Tell(0, text + outcome);
}

// Writes a copy of the index file as it was read to "<name>.damaged" (or "<name>.damaged-2" and so
// on when that is taken); the copy's path, or empty (with the reason) when it cannot be written
// whole.
QString CEDSLibManager::KeepCopyAside(int file, const QByteArray& original, QString* error) const
{
    const QString path = IndexFilePath(file);
    for (int n = 1; n <= 100; ++n) {
        const QString kept = path + QStringLiteral(".damaged") + (n == 1 ? QString() : QStringLiteral("-%1").arg(n));
        const QFileInfo info(kept);
        if (info.exists() || info.isSymLink())
            continue;
        return plat::WriteFileAtomically(kept, original, error) ? kept : QString();
    }
    *error = QStringLiteral("every name for a copy is taken");
    return {};
}

bool CEDSLibManager::MayChange() const
{
    for (int f = 0; f < kIndexFileCount; ++f) {
        if (m_blocked[f]) {
            Tell(0, "The device library index file " + IndexFilePath(f).toStdString() + " " + m_blockedWhy[f] +
                        " at start, so it is not overwritten: the library cannot be changed until Druvon is "
                        "started again with its index files in order.");
            return false;
        }
    }
    return true;
}

int CEDSLibManager::SaveVendorTypeIndex()
{
    return WriteIndexFile(kVendorTypeFile, VendorTypeIndexBytes());
}

int CEDSLibManager::SaveDeviceIndex()
{
    return WriteIndexFile(kDeviceIndexFile, DeviceIndexBytes());
}

QByteArray CEDSLibManager::IndexBytes(int file)
{
    return file == kVendorTypeFile ? VendorTypeIndexBytes() : DeviceIndexBytes();
}

QByteArray CEDSLibManager::VendorTypeIndexBytes()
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
    return w.data();
}

QByteArray CEDSLibManager::DeviceIndexBytes() const
{
    plat::ArchiveWriter w;
    w.writeInt32(int32_t(m_devices.size()));
    for (const auto& d : m_devices) {
        WriteDeviceFields(w, *d);
        w.writeInt32(int32_t(d->revisions.size()));
        for (const auto& r : d->revisions)
            WriteDeviceFields(w, *r);
    }
    return w.data();
}

int CEDSLibManager::WriteIndexFile(int file, const QByteArray& bytes)
{
    const QString path = IndexFilePath(file);
    if (m_blocked[file]) {
        Tell(0, "The device library index file " + path.toStdString() + " " + m_blockedWhy[file] +
                    " at start, so it is not overwritten; this change of the library is not saved.");
        return 0;
    }
    QString error;
    if (!plat::WriteFileAtomically(path, bytes, &error)) {
        Tell(0, "The device library index file " + path.toStdString() + " cannot be written: " + error.toStdString());
        return 0;
    }
    return 1;
}
