// libFuzzer target: the device library's two index files from any bytes (the input split in
// two at its first 0xFF 0xFE 0xFD marker, or all of it as both files). Whatever loads must hold
// together (every device under a type and a vendor of the library, bare EDS file names), and what
// the library then writes must load again to the same lists without a message. A library that
// cannot be mended (devices whose types and vendors vendtype.ind lost, and no EDS file to name
// them) leaves both files as they were and refuses every change.
#include "druvon/library/lib_manager.h"
#include "platform/core/safe_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <cstring>

namespace {

struct Quiet : LibraryEvents {
    int messages = 0;
    void Message(int, const std::string&, const std::string&) override { ++messages; }
};

std::string Dump(const CEDSLibManager& lib)
{
    std::string out;
    for (const auto& t : lib.DeviceTypes())
        out += std::to_string(t->typeCode) + t->name + "|";
    for (const auto& v : lib.Vendors()) {
        out += std::to_string(v->vendorCode) + v->name + ":";
        for (const LibraryDeviceType* t : v->deviceTypes)
            out += std::to_string(t->index) + ",";
    }
    for (const auto& d : lib.Devices()) {
        out += d->edsFileName + std::to_string(d->vendorIndex) + "/" + std::to_string(d->typeIndex) + ";";
        for (const auto& r : d->revisions)
            out += r->edsFileName + std::to_string(r->identity.minorRevision) + ";";
    }
    return out;
}

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // tmpfs keeps the many small writes fast.
    static QTemporaryDir dir(QDir("/dev/shm").exists() ? QStringLiteral("/dev/shm/library-fuzz-XXXXXX") : QString());
    QDir root(dir.path());
    root.removeRecursively();
    root.mkpath(QStringLiteral("System/Index"));
    root.mkpath(QStringLiteral("System/EDS"));

    const QByteArray all(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype split = all.indexOf("\xFF\xFE\xFD");
    const QByteArray vendtype = split < 0 ? all : all.left(split);
    const QByteArray devices = split < 0 ? all : all.mid(split + 3);
    QString error;
    Check(plat::WriteFileAtomically(dir.path() + "/System/Index/vendtype.ind", vendtype, &error));
    Check(plat::WriteFileAtomically(dir.path() + "/System/Index/deviceindex.ind", devices, &error));

    Quiet events;
    CEDSLibManager lib(dir.path(), &events);
    Check(lib.Load() == 1);
    for (const auto& d : lib.Devices()) {
        Check(size_t(d->typeIndex) < lib.DeviceTypes().size() && size_t(d->vendorIndex) < lib.Vendors().size());
        Check(d->edsFileName.empty() || IsBareFileName(d->edsFileName));
        Check(std::memchr(d->identity.productName, 0, sizeof d->identity.productName) != nullptr);
        lib.FindLibraryDevice(d->identity);
    }
    if (!lib.MayChange()) {
        QFile typesFile(dir.path() + "/System/Index/vendtype.ind");
        QFile devicesFile(dir.path() + "/System/Index/deviceindex.ind");
        Check(typesFile.open(QIODevice::ReadOnly) && typesFile.readAll() == vendtype);
        Check(devicesFile.open(QIODevice::ReadOnly) && devicesFile.readAll() == devices);
        Check(lib.SaveVendorTypeIndex() == 0 && lib.SaveDeviceIndex() == 0);
        Check(lib.Devices().empty() || lib.UnregisterDevice(lib.Devices().front().get()) == 0);
        return 0;
    }
    Check(lib.SaveVendorTypeIndex() == 1 && lib.SaveDeviceIndex() == 1);

    Quiet again;
    CEDSLibManager reloaded(dir.path(), &again);
    Check(reloaded.Load() == 1);
    Check(again.messages == 0);
    Check(Dump(reloaded) == Dump(lib));

    // Removing every device leaves an empty library (each removal purges what no device uses).
    const bool hadDevices = !lib.Devices().empty();
    while (!lib.Devices().empty())
        Check(lib.UnregisterDevice(lib.Devices().front().get()) == 1);
    Check(!hadDevices || (lib.Vendors().empty() && lib.DeviceTypes().empty()));
    return 0;
}
