/*
 * Writes and reads the "*.chg" file image through the platform archive, in one fixed order:
 * version, model, the role block when the version is 2000 or more, the variant word, then the
 * FIELDBUS and CONFIG objects behind their headers. StoreChgFile and LoadChgFile must keep exactly
 * the same order and conditions. writeAdapter and readAdapter must keep the same list of six
 * adapter fields.
 */
#include "chg_file.h"

#include "platform/core/archive.h"

namespace {

void writeAdapter(plat::ArchiveWriter& ar, const AdapterSettings& a)
{
    // The file's order differs from the record's: address first.
    for (const Text* t : {&a.address, &a.baudRate, &a.inputBytes, &a.outputBytes, &a.clearHold, &a.byteSwap})
        ar.writeString(*t);
}

void readAdapter(plat::ArchiveReader& ar, AdapterSettings& a)
{
    for (Text* t : {&a.address, &a.baudRate, &a.inputBytes, &a.outputBytes, &a.clearHold, &a.byteSwap})
        *t = ar.readString();
}

}  // namespace

QByteArray StoreChgFile(int32_t version, int32_t model, const Text& role, const AdapterSettings& adapter,
                        uint32_t variant, const FIELDBUS& fieldbus, const CONFIG& config)
{
    plat::ArchiveWriter ar;
    ar.writeInt32(version);
    ar.writeInt32(model);
    // A version below 2000 writes no role. FileVersionToWrite therefore raises the version for a
    // role whose settings must survive.
    if (version >= kCurrentFileVersion) {
        ar.writeString(role);
        if (role != kRoleScanner)
            writeAdapter(ar, adapter);
    }
    ar.writeUInt32(variant);
    ar.writeObjectHeader("FIELDBUS", 1);
    fieldbus.Serialize(ar);
    ar.writeObjectHeader("CONFIG", 1);
    config.Serialize(ar);
    return ar.take();
}

int32_t FileVersionToWrite(int32_t lastLoadedVersion, const Text& role)
{
    // A scanner configuration loaded from a version 1000 file is written back as 1000, so its form
    // stays as loaded.
    if (role != kRoleScanner && lastLoadedVersion < kCurrentFileVersion)
        return kCurrentFileVersion;
    return lastLoadedVersion;
}

std::unique_ptr<ChgFileContent> LoadChgFile(const QByteArray& data)
{
    // The configuration is the whole file: bytes after it mean a file of another kind.
    return plat::ReadWhole(data, "the configuration", [](plat::ArchiveReader& ar) {
        auto c = std::make_unique<ChgFileContent>();
        c->version = ar.readInt32();
        c->model = ar.readInt32();
        // Reading mirrors StoreChgFile: the version read decides whether a role follows, and the
        // role decides whether the adapter fields follow.
        if (c->version >= kCurrentFileVersion) {
            c->hasRole = true;
            c->role = ar.readString();
            if (c->role != kRoleScanner) {
                c->hasAdapter = true;
                readAdapter(ar, c->adapter);
            }
        }
        c->variant = ar.readUInt32();
        ar.readObjectHeader("FIELDBUS", 1);
        c->fieldbus.Serialize(ar);
        ar.readObjectHeader("CONFIG", 1);
        c->config.Serialize(ar);
        return c;
    });
}
