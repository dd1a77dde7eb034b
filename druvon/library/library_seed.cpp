#include "library_seed.h"

#include "eds_registration.h"
#include "lib_manager.h"

#include "druvon/eds/eds_file_test.h"
#include "druvon/eds/library_texts.h"
#include "druvon/texts.h"

#include "platform/core/safe_file.h"

#include <QFileInfo>

bool RegisterSeedEdsFile(CEDSLibManager& library, const QString& edsPath, int icon, std::string* error)
{
    CEDSPraser parser;
    EdsParseError parseError;
    if (CheckEdsFile(edsPath, parser, &parseError) != kEdsTestPassed) {
        *error = edsPath.toStdString() + ": " + EdsErrorText(parseError);
        return false;
    }
    EdsWizardData r;
    TakeRegistration(parser.deviceInfo, r);
    r.device.iconIndex = icon;
    const QString name = QFileInfo(edsPath).fileName();
    // A library without room for the device takes no EDS file of it either.
    std::string full;
    if (!library.HasRoomFor(r.type, r.vendor, r.device.identity, &full)) {
        *error = LibraryTextWith(druvon::texts::kLibFull, {r.device.identity.productName, full});
        return false;
    }
    QByteArray bytes;
    QString why;
    if (!plat::ReadRegularFile(edsPath, &bytes, &why) ||
        !plat::WriteFileAtomically(library.EdsFolder() + name, bytes, &why)) {
        *error = LibraryTextWith(druvon::texts::kSeedEdsNotCopied, {edsPath.toStdString(), why.toStdString()});
        return false;
    }
    int32_t added = 0;
    if (!library.RegisterDevice(r.type, r.vendor, r.device, &added, name.toStdString())) {
        *error = LibraryTextWith(druvon::texts::kSeedEdsNotRegistered, {edsPath.toStdString()});
        return false;
    }
    return true;
}
