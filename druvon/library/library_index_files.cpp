// The device library's index files: reading them at start (with the repair of what does not hold
// together), creating missing ones, and writing them whole after each change.
//
// "vendtype.ind": type count, per type its code and name; vendor count, per vendor its code,
// name, reference count and the type positions. "deviceindex.ind": device count, per device the
// fields below and its revision count, then the revisions with the same fields. Integers are
// 32-bit little-endian, texts archive strings, names 40 raw bytes.
#include "eds_registration.h"
#include "lib_manager.h"

#include "druvon/eds/eds_file_test.h"
#include "druvon/eds/library_texts.h"

#include "druvon/texts.h"
#include "platform/core/safe_file.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

namespace {

const char* const kIndexFileNames[CEDSLibManager::kIndexFileCount] = {"vendtype.ind", "deviceindex.ind"};

// No index file of a library comes near this length, so a longer one is damage and is not read
// (read whole, it would cost its length in memory at every start). Every record of either file
// stems from a registered device with an EDS file of its own; 100000 device records, far more
// than any range of devices, with every text at 255 bytes (a file name's limit; the other texts
// are names from EDS files) stay below it.
constexpr qint64 kMaxLibraryRecords = 100000;
constexpr qint64 kMaxTextBytes = 1 + 255;  // the length byte and the text
// A device record with its revision count; a type, a vendor and one reference of a vendor to a type.
constexpr qint64 kDeviceRecordBytes = kMaxTextBytes + 4 + 1 + 5 * 4 + 40 + 40 + 4 + 4 + 4;
constexpr qint64 kTypeAndVendorBytes = (4 + kMaxTextBytes) + (4 + kMaxTextBytes + 4) + 4;
constexpr qint64 kMaxIndexFileBytes = 8 + kMaxLibraryRecords * std::max(kDeviceRecordBytes, kTypeAndVendorBytes);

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
    // The devices' types and vendors are in vendtype.ind: where that file is missing or damaged,
    // the devices stay and what they lack is taken again from their EDS files.
    const bool typesLost = read[kVendorTypeFile] != FileRead::Read || m_damaged[kVendorTypeFile];
    if (read[kVendorTypeFile] == FileRead::Missing && !m_devices.empty())
        m_loadNotes.push_back("vendtype.ind is missing");
    // The lists are made to hold together in any case, so that the windows can show them.
    const bool mended = RepairAfterLoad(typesLost);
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
    if (!mended) {
        // Saving now would cost the devices whose types and vendors are lost: both files stay as
        // they are until vendtype.ind or the devices' EDS files are back.
        m_blocked[kVendorTypeFile] = true;
        m_blockedWhy[kVendorTypeFile] = "could not be mended";
        m_blocked[kDeviceIndexFile] = true;
        m_blockedWhy[kDeviceIndexFile] = "could not be read with its partner";
        std::string text = "The device library is damaged, and its file vendtype.ind cannot be mended:";
        for (const std::string& note : m_loadNotes)
            text += "\n- " + note + ".";
        Tell(0, text + "\nThe library is shown without these devices, the index files are left as they are, and "
                       "the library cannot be changed until Druvon starts with vendtype.ind in order or with the "
                       "devices' EDS files back in " + EdsFolder().toStdString() + ".");
        return 1;
    }
    for (int f = 0; f < kIndexFileCount; ++f) {
        // An empty library: no records (the device file's second zero is never read).
        if (read[f] == FileRead::Missing && !m_repaired[f])
            WriteIndexFile(f, QByteArray(8, '\0'));
    }
    SaveRepairs(original, read);
    return 1;
}

// Reads an index file whole through the reader that refuses anything but a regular file (a named
// pipe would hold the start for good). Missing only when nothing at all stands at the path: a
// symbolic link to nowhere is not replaced either. A file longer than any library's is damage
// and is not read.
CEDSLibManager::FileRead CEDSLibManager::ReadIndexFile(int file, QByteArray* bytes, QString* error)
{
    const QString path = IndexFilePath(file);
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return FileRead::Missing;
    bool tooLong = false;
    if (!plat::ReadRegularFile(path, kMaxIndexFileBytes, bytes, error, &tooLong)) {
        if (!tooLong)
            return FileRead::Unreadable;
        m_damaged[file] = true;
        m_loadNotes.push_back(std::string(kIndexFileNames[file]) + " is damaged (" + error->toStdString() +
                              "); it is not read");
        return FileRead::TooLong;
    }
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

// The type and vendor of a device as its registration took them from its EDS file (or an older
// revision's); false, with the reason, when none of its EDS files names them.
bool CEDSLibManager::RegistrationOf(const LibraryDevice& device, EdsWizardData* registration, std::string* why) const
{
    *why = "it has no EDS file";
    const auto named = [&](const LibraryDevice& record) {
        const QString path = EdsFilePath(record);
        if (path.isEmpty())
            return false;
        CEDSPraser parser;
        EdsParseError error;
        const EdsTestStep failed = CheckEdsFile(path, parser, &error);
        // The names are in the [Device] section; a later step's failure leaves them read.
        if (failed != kEdsTestPassed && failed <= kEdsTestDevice) {
            *why = record.edsFileName + ": " + error.message;
            return false;
        }
        const NodeIdentity& id = parser.deviceInfo.identity;
        if (id.vendorId != device.identity.vendorId || id.deviceType != device.identity.deviceType) {
            *why = record.edsFileName + " describes a device of another vendor or type";
            return false;
        }
        TakeRegistration(parser.deviceInfo, *registration);
        return true;
    };
    if (named(device))
        return true;
    return std::any_of(device.revisions.begin(), device.revisions.end(), [&](const auto& r) { return named(*r); });
}

// Makes what was read hold together, in the lists only: bare EDS file names only, every device
// under a type and a vendor of the library, indices by position. A type or vendor that a device
// names and the lists lack is taken again from the device's EDS file. A device for which none can
// be named is dropped as damaged where vendtype.ind was read whole; where vendtype.ind was lost
// (typesLost) it is only left out of the lists and false returned, as the file it lives in is
// not to blame. What was changed is noted for SaveRepairs.
bool CEDSLibManager::RepairAfterLoad(bool typesLost)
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
    const auto typeKnown = [this](const LibraryDevice& d) {
        return d.typeIndex >= 0 && size_t(d.typeIndex) < m_types.size() &&
               m_types[size_t(d.typeIndex)]->typeCode == d.identity.deviceType;
    };
    const auto vendorKnown = [this](const LibraryDevice& d) {
        return d.vendorIndex >= 0 && size_t(d.vendorIndex) < m_vendors.size() &&
               m_vendors[size_t(d.vendorIndex)]->vendorCode == d.identity.vendorId;
    };
    std::map<const LibraryDevice*, std::string> unnamed;  // and why
    for (const auto& d : m_devices) {
        const bool hasType = typeKnown(*d), hasVendor = vendorKnown(*d);
        if (hasType && hasVendor)
            continue;
        EdsWizardData names;
        std::string why;
        if (!RegistrationOf(*d, &names, &why)) {
            unnamed[d.get()] = why;
            continue;
        }
        FileTypeAndVendor(names.type, names.vendor);
        RenumberDevices();
        std::string what = !hasType && !hasVendor ? "device type " + Quoted(names.type.name) + " and vendor " + Quoted(names.vendor.name)
                           : !hasType             ? "device type " + Quoted(names.type.name)
                                                  : "vendor " + Quoted(names.vendor.name);
        m_loadNotes.push_back("the " + what + " of device " + Quoted(d->identity.productName) +
                              (hasType != hasVendor ? " was" : " were") + " not in vendtype.ind and " +
                              (hasType != hasVendor ? "is" : "are") + " taken again from its EDS file");
        m_repaired[kVendorTypeFile] = true;
    }
    bool mended = true;
    std::erase_if(m_devices, [&](const std::unique_ptr<LibraryDevice>& d) {
        if (typeKnown(*d) && vendorKnown(*d))
            return false;
        const std::string lacks = typeKnown(*d) ? "vendor" : "device type";
        if (typesLost) {
            m_loadNotes.push_back("device " + Quoted(d->identity.productName) + " is not shown: its " + lacks +
                                  " is not in vendtype.ind, and its EDS file cannot name it (" + unnamed[d.get()] + ")");
            mended = false;
        } else {
            m_loadNotes.push_back("device " + Quoted(d->identity.productName) + " is removed: its " + lacks +
                                  " is not in vendtype.ind");
            m_repaired[kDeviceIndexFile] = true;
        }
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
    return mended;
}

// Saves the repaired files. The file as it was is first kept beside itself (copied, or moved when
// it was too long to be read), then the repaired file replaces it whole; where either step
// fails, the file stays as it was under its own name, the library refuses changes, and the user
// is told what happened. A missing file is only written.
void CEDSLibManager::SaveRepairs(const QByteArray (&original)[kIndexFileCount], const FileRead (&read)[kIndexFileCount])
{
    if (m_loadNotes.empty())
        return;
    std::string outcome;
    bool allSaved = true;
    for (int f = 0; f < kIndexFileCount; ++f) {
        if (!(m_damaged[f] || m_repaired[f]))
            continue;
        const std::string name = kIndexFileNames[f];
        const bool missing = read[f] == FileRead::Missing;
        const bool moved = read[f] == FileRead::TooLong;
        QString error;
        const QString kept = missing ? QString() : KeepAside(f, moved ? nullptr : &original[f], &error);
        if (!missing && kept.isEmpty()) {
            allSaved = false;
            m_blocked[f] = true;
            m_blockedWhy[f] = "could not be repaired";
            outcome += "\nThe file " + name + " could not be kept as it was (" + error.toStdString() +
                       "), so it is left unchanged and the library's changes are not saved.";
            continue;
        }
        if (!plat::WriteFileAtomically(IndexFilePath(f), IndexBytes(f), &error)) {
            if (moved)
                std::rename(QFile::encodeName(kept).constData(), QFile::encodeName(IndexFilePath(f)).constData());
            else if (!missing)
                QFile::remove(kept);
            allSaved = false;
            m_blocked[f] = true;
            m_blockedWhy[f] = "could not be repaired";
            outcome += "\nThe repaired file " + name + " could not be written (" + error.toStdString() +
                       "), so " + name + " is left as it was and the library's changes are not saved.";
            continue;
        }
        outcome += missing ? "\nThe file " + name + " is made again."
                           : "\nThe file " + name + " as it was is kept as " + kept.toStdString() + ".";
    }
    std::string text = allSaved ? "The device library was damaged and has been repaired:"
                                : "The device library is damaged, and its repair could not be saved:";
    for (const std::string& note : m_loadNotes)
        text += "\n- " + note + ".";
    Tell(0, text + outcome);
}

// Keeps the index file as it was under "<name>.damaged" (or "<name>.damaged-2" and so on when
// that is taken): a copy of the bytes read, or, without them, the file itself moved there. The
// path it is kept under, or empty (with the reason) when that fails.
QString CEDSLibManager::KeepAside(int file, const QByteArray* original, QString* error) const
{
    const QString path = IndexFilePath(file);
    for (int n = 1; n <= 100; ++n) {
        const QString kept = path + QStringLiteral(".damaged") + (n == 1 ? QString() : QStringLiteral("-%1").arg(n));
        const QFileInfo info(kept);
        if (info.exists() || info.isSymLink())
            continue;
        if (original)
            return plat::WriteFileAtomically(kept, *original, error) ? kept : QString();
        if (std::rename(QFile::encodeName(path).constData(), QFile::encodeName(kept).constData()) == 0)
            return kept;
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return {};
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
