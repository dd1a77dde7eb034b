// Helpers of the library store tests: a library folder, an event recorder, registrations in one
// call, a dump of the lists, and the bytes of index-file fields.
#pragma once

#include "druvon/library/lib_manager.h"
#include "support/files.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

// What the store told the program.
struct RecordedEvents : LibraryEvents {
    std::vector<std::pair<int, std::string>> messages;
    std::vector<std::string> details;  // of each message, in the same order
    int changed = 0;
    int relinks = 0;
    std::vector<std::string> removed;  // product names of the records about to be freed
    int reloads = 0;                   // the library read again, every record about to be freed

    void Message(int textId, const std::string& text, const std::string& shownInDetails) override
    {
        messages.emplace_back(textId, text);
        details.push_back(shownInDetails);
    }
    void LibraryChanged() override { ++changed; }
    void RelinkLibrary() override { ++relinks; }
    void DeviceRemoved(const LibraryDevice& device) override { removed.push_back(device.identity.productName); }
    void LibraryReloading() override { ++reloads; }
};

// The file of the library's lock under a library root.
inline QString LockFileOf(const QString& root)
{
    return root + QStringLiteral("/System/Index/") + QLatin1String(kLibraryLockFileName);
}

// A library root with its System/Index and System/EDS folders.
struct LibraryFolder {
    QTemporaryDir dir;
    LibraryFolder()
    {
        QDir(dir.path()).mkpath(QStringLiteral("System/Index"));
        QDir(dir.path()).mkpath(QStringLiteral("System/EDS"));
    }
    QString root() const { return dir.path(); }
    QString index(const char* name) const { return dir.path() + QStringLiteral("/System/Index/") + QLatin1String(name); }
};

// The user's data folder for a test, and the library root the program would take there.
struct DataHome {
    QTemporaryDir home;
    DataHome() { qputenv("XDG_DATA_HOME", home.path().toLocal8Bit()); }
    ~DataHome() { qunsetenv("XDG_DATA_HOME"); }
    QString library() const { return home.path() + "/Druvon"; }
    QStringList entries() const
    {
        return QDir(home.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
};

struct DeviceSpec {
    int32_t typeCode;
    const char* typeName;
    int32_t vendorCode;
    const char* vendorName;
    int32_t productCode;
    int32_t major;
    int32_t minor;
    const char* productName;
    const char* catalog;
    const char* edsFile;
    int32_t icon;
};

inline NodeIdentity IdentityOf(const DeviceSpec& s)
{
    NodeIdentity id;
    id.vendorId = s.vendorCode;
    id.deviceType = s.typeCode;
    id.productCode = s.productCode;
    id.majorRevision = s.major;
    id.minorRevision = s.minor;
    SetIdentityName(id.productName, s.productName);
    SetIdentityName(id.catalogName, s.catalog);
    return id;
}

// Registers as the wizard does; returns the added flag (-1 when the store refused).
inline int Register(CEDSLibManager& lib, const DeviceSpec& s)
{
    LibraryDeviceType type;
    type.typeCode = s.typeCode;
    type.name = s.typeName;
    LibraryVendor vendor;
    vendor.vendorCode = s.vendorCode;
    vendor.name = s.vendorName;
    LibraryDevice device;
    device.iconIndex = s.icon;
    device.identity = IdentityOf(s);
    int32_t added = -1;
    return lib.RegisterDevice(type, vendor, device, &added, s.edsFile) == 1 ? added : -1;
}

// A change of the library as the windows make it: a registration, a log-out of the record with the
// identity, or another icon (35) for it. True when the library made it.
enum class LibraryChange { Register, LogOut, Icon };
inline bool MakeChange(CEDSLibManager& lib, LibraryChange change, const DeviceSpec& s)
{
    if (change == LibraryChange::Register)
        return Register(lib, s) != -1;
    auto* record = const_cast<LibraryDevice*>(lib.FindDevice(IdentityOf(s)));
    if (!record)
        return false;
    return change == LibraryChange::LogOut ? lib.UnregisterDevice(record) == 1 : lib.ChangeDeviceIcon(record, 35);
}

// The lists as text: types, vendors with their types, devices with their revisions.
inline std::string DumpLibrary(const CEDSLibManager& lib)
{
    std::string out;
    for (const auto& t : lib.DeviceTypes())
        out += "T" + std::to_string(t->index) + " " + std::to_string(t->typeCode) + " " + t->name + "\n";
    for (const auto& v : lib.Vendors()) {
        out += "V" + std::to_string(v->index) + " " + std::to_string(v->vendorCode) + " " + v->name + " [";
        for (const LibraryDeviceType* t : v->deviceTypes)
            out += t->name + ";";
        out += "]\n";
    }
    const auto device = [&](const LibraryDevice& d, const std::string& indent) {
        out += indent + "D" + std::to_string(d.index) + " " + d.identity.productName + " " +
               std::to_string(d.identity.majorRevision) + "." + std::to_string(d.identity.minorRevision) + " " +
               d.edsFileName + " icon" + std::to_string(d.iconIndex) + " v" + std::to_string(d.vendorIndex) + " t" +
               std::to_string(d.typeIndex) + "\n";
    };
    for (const auto& d : lib.Devices()) {
        device(*d, "");
        for (const auto& r : d->revisions)
            device(*r, "  ");
    }
    return out;
}

// Index-file fields as bytes.
inline QByteArray Le32(uint32_t v)
{
    const char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    return QByteArray(b, 4);
}
inline QByteArray Text(const char* s)
{
    return char(std::strlen(s)) + QByteArray(s);
}
inline QByteArray Name40(const char* s)
{
    QByteArray b(s);
    b.resize(40, '\0');
    return b;
}

// One device record of "deviceindex.ind" without its revision count.
inline QByteArray DeviceFields(const char* eds, int32_t vendorId, int32_t type, int32_t code, const char* name,
                        int32_t vendorIndex, int32_t typeIndex)
{
    return Text(eds)                                   // EDS file name
           + Le32(0) + QByteArray(1, '\0')             // icon, master
           + Le32(uint32_t(vendorId)) + Le32(uint32_t(type)) + Le32(uint32_t(code))  // identity
           + Le32(1) + Le32(0)                         // revision 1.0
           + Name40(name) + Name40("")                 // product and catalog name
           + Le32(uint32_t(vendorIndex)) + Le32(uint32_t(typeIndex));
}

// An EDS file of a device, naming its vendor and type as a registration takes them.
inline QByteArray EdsOf(int32_t vendorId, const char* vendor, int32_t type, const char* typeName, int32_t code, const char* name)
{
    return QStringLiteral("[File]\nDescText = \"%1\";\nCreateDate = 01-15-03;\nCreateTime = 10:00:00;\nRevision = 1.0;\n\n"
                          "[Device]\nVendCode = %2;\nVendName = \"%3\";\nProdType = %4;\nProdTypeStr = \"%5\";\n"
                          "ProdCode = %6;\nMajRev = 1;\nMinRev = 0;\nProdName = \"%1\";\nCatalog = \"\";\n")
        .arg(QLatin1String(name))
        .arg(vendorId)
        .arg(QLatin1String(vendor))
        .arg(type)
        .arg(QLatin1String(typeName))
        .arg(code)
        .toLatin1();
}

// A vendtype.ind of many device types, numbered, with empty names, under the given count, and
// no vendors.
inline QByteArray EmptyTypes(uint32_t count, uint32_t types)
{
    QByteArray b = Le32(count);
    b.resize(4 + qsizetype(types) * 5);
    for (uint32_t i = 0; i < types; ++i) {
        char* at = b.data() + 4 + qsizetype(i) * 5;
        std::memcpy(at, Le32(i).constData(), 4);
        at[4] = '\0';  // an empty name
    }
    return b + Le32(0);
}

// A deviceindex.ind as long as the length bound allows, of empty device records (every text
// empty, every number 0, no revisions) under the given count.
inline QByteArray EmptyDevices(uint32_t count)
{
    constexpr qsizetype kRecord = 118;
    return Le32(count) + QByteArray(qsizetype(52800000 / kRecord) * kRecord, '\0');
}

// The index files of a library that holds as much as a library can, all of it in order: types
// and vendors numbered from 0 ("Type 00000", "Vendor 00000"), each vendor listing the type of the
// same number, and devices named "Device 000000" with EDS files "d<n>.eds" (not written), device
// n of the type and vendor n modulo their count, without revisions.
struct FullLibraryFiles {
    QByteArray vendtype;
    QByteArray deviceindex;
};
inline FullLibraryFiles FullLibrary(int codes = 65536, int devices = 100000)
{
    FullLibraryFiles f;
    const auto numbered = [](const char* what, int n, int width) {
        std::string digits = std::to_string(n);
        return std::string(what) + " " + std::string(size_t(std::max(0, width - int(digits.size()))), '0') + digits;
    };
    f.vendtype = Le32(uint32_t(codes));
    for (int i = 0; i < codes; ++i)
        f.vendtype += Le32(uint32_t(i)) + Text(numbered("Type", i, 5).c_str());
    f.vendtype += Le32(uint32_t(codes));
    for (int i = 0; i < codes; ++i)
        f.vendtype += Le32(uint32_t(i)) + Text(numbered("Vendor", i, 5).c_str()) + Le32(1) + Le32(uint32_t(i));
    f.deviceindex = Le32(uint32_t(devices));
    f.deviceindex.reserve(qsizetype(devices) * 130);
    for (int i = 0; i < devices; ++i) {
        const int code = codes > 0 ? i % codes : 0;
        f.deviceindex += Text(("d" + std::to_string(i) + ".eds").c_str()) + Le32(uint32_t(i % 36)) + QByteArray(1, '\0') +
                         Le32(uint32_t(code)) + Le32(uint32_t(code)) + Le32(uint32_t(i)) + Le32(1) + Le32(0) +
                         Name40(numbered("Device", i, 6).c_str()) + Name40("") + Le32(uint32_t(code)) +
                         Le32(uint32_t(code)) + Le32(0);
    }
    return f;
}

// The folder's files, name by name, with their bytes in hex ("<folder>" or "<pipe>" for what is
// no file). The library's lock file, empty, which any start may make, is not among them: a
// library whose files are as they were may have gained it.
inline std::map<std::string, std::string> FilesOf(const QString& folder)
{
    std::map<std::string, std::string> files;
    for (const QString& name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (const QFileInfo lock(folder + u'/' + name);
            name == QLatin1String(kLibraryLockFileName) && !lock.isSymLink() && lock.isFile() && lock.size() == 0)
            continue;
        const QByteArray path = QFile::encodeName(folder + u'/' + name);
        struct stat st {};
        ::lstat(path.constData(), &st);
        // A file's bytes, also through a link; any other link is told by where it points (what it
        // names may be endless, as a device, or not there).
        struct stat named {};
        const bool regular = ::stat(path.constData(), &named) == 0 && S_ISREG(named.st_mode);
        files[name.toStdString()] = S_ISDIR(st.st_mode)    ? "<folder>"
                                    : S_ISFIFO(st.st_mode) ? "<pipe>"
                                    : regular              ? readFile(folder + u'/' + name).toHex(' ').toStdString()
                                    : S_ISLNK(st.st_mode)  ? "<link to " + QFile::symLinkTarget(folder + u'/' + name).toStdString() + ">"
                                                           : "<other>";
    }
    return files;
}
