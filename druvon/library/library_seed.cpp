#include "library_seed.h"

#include "eds_registration.h"
#include "lib_manager.h"

#include "druvon/eds/eds_file_test.h"
#include "druvon/eds/library_texts.h"
#include "druvon/texts.h"

#include "platform/core/safe_file.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

// The record that names the file of the EDS folder; null when none does.
const LibraryDevice* RecordNaming(const CEDSLibManager& library, const std::string& fileName)
{
    for (const auto& d : library.Devices()) {
        if (d->edsFileName == fileName)
            return d.get();
        for (const auto& r : d->revisions) {
            if (r->edsFileName == fileName)
                return r.get();
        }
    }
    return nullptr;
}

}  // namespace

SeedOutcome RegisterSeedEdsFile(CEDSLibManager& library, const QString& edsPath, int icon, std::string* message)
{
    namespace t = druvon::texts;
    const std::string path = edsPath.toStdString();
    CEDSPraser parser;
    EdsParseError parseError;
    if (CheckEdsFile(edsPath, parser, &parseError) != kEdsTestPassed) {
        *message = path + ": " + EdsErrorText(parseError);
        return SeedOutcome::kRefused;
    }
    EdsWizardData r;
    TakeRegistration(parser.deviceInfo, r);
    r.device.iconIndex = icon;
    const std::string product = r.device.identity.productName;
    // The copy and the registration are one change of the library, made under its lock on the
    // library as it stands on disk.
    const LibraryChangeScope change(library);
    if (!change.Held()) {
        *message = LibraryTextWith(t::kSeedEdsNotRegistered, {path});
        return SeedOutcome::kRefused;
    }
    // Everything that could refuse the registration is asked before the file is copied, so that a
    // refusal leaves no file behind and overwrites none.
    if (!library.MayChange()) {
        *message = LibraryTextWith(t::kSeedEdsNotRegistered, {path});
        return SeedOutcome::kRefused;
    }
    // A second copy of a device's EDS file would be a file that no record names.
    if (library.RegisteredRecord(r.device.identity)) {
        *message = LibraryTextWith(t::kSeedDeviceThereAlready, {path, product});
        return SeedOutcome::kThereAlready;
    }
    std::string full;
    if (!library.HasRoomFor(r.type, r.vendor, r.device.identity, &full)) {
        *message = path + ": " + LibraryTextWith(t::kLibFull, {product, full});
        return SeedOutcome::kRefused;
    }
    const QString fileName = QFileInfo(edsPath).fileName();
    const std::string name = fileName.toStdString();
    if (!IsBareFileName(name)) {
        *message = LibraryTextWith(t::kSeedEdsNotCopied, {path, LibraryText(t::kSeedNameNotInFolder)});
        return SeedOutcome::kRefused;
    }
    // A start would take the copy for what a killed change left behind.
    if (IsLibraryTemporaryName(name)) {
        *message = LibraryTextWith(t::kSeedEdsNotCopied, {path, LibraryText(t::kSeedNameTemporary)});
        return SeedOutcome::kRefused;
    }
    if (const LibraryDevice* owner = RecordNaming(library, name)) {
        *message = LibraryTextWith(t::kSeedEdsNotCopied,
                                   {path, LibraryTextWith(t::kSeedNameTaken, {owner->identity.productName})});
        return SeedOutcome::kRefused;
    }
    const QString target = library.EdsFolder() + fileName;
    QByteArray bytes;
    QString why;
    if (!plat::ReadRegularFile(edsPath, &bytes, &why)) {
        *message = LibraryTextWith(t::kSeedEdsNotCopied, {path, why.toStdString()});
        return SeedOutcome::kRefused;
    }
    // A file standing under the name may be the only copy of a device's EDS file: it is never
    // replaced. Where it holds the same bytes it is this file already, and is taken as it stands.
    struct stat st {};
    const bool stoodThere = ::lstat(QFile::encodeName(target).constData(), &st) == 0;
    if (stoodThere) {
        QByteArray there;
        if (!S_ISREG(st.st_mode) || !plat::ReadRegularFile(target, &there, &why) || there != bytes) {
            *message = LibraryTextWith(t::kSeedEdsNotCopied,
                                       {path, LibraryTextWith(t::kSeedNameStands, {target.toStdString()})});
            return SeedOutcome::kRefused;
        }
    } else if (!plat::WriteFileAtomically(target, bytes, &why)) {
        *message = LibraryTextWith(t::kSeedEdsNotCopied, {path, why.toStdString()});
        return SeedOutcome::kRefused;
    }
    int32_t added = 0;
    if (!library.RegisterDevice(r.type, r.vendor, r.device, &added, name)) {
        if (!stoodThere)
            QFile::remove(target);
        *message = LibraryTextWith(t::kSeedEdsNotRegistered, {path});
        return SeedOutcome::kRefused;
    }
    return SeedOutcome::kRegistered;
}
