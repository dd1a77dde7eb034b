/*
 * Holds the library actions the windows call: registering a device from a chosen EDS file, logging
 * a device out, changing its icon, and opening a copy of an EDS file for viewing. Each action
 * works on the library first and updates the windows only once the library has accepted the
 * change. EDS files are copied with CopyToNewFile, which never overwrites an existing file, so
 * each target is a fresh name or a path cleared just before the copy.
 */
#include "library_actions.h"

#include "lib_manager.h"
#include "platform/text_format.h"

#include "platform/prompt.h"
#include "platform/safe_file.h"
#include "platform/texts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// Copies a file to a new one in one piece; false, with the reason, when the source cannot be
// read or is not a regular file, the target exists or cannot be written whole.
bool CopyToNewFile(const QString& from, const QString& to, QString* error)
{
    if (QFileInfo::exists(to)) {
        *error = QStringLiteral("The file exists");
        return false;
    }
    QByteArray bytes;
    return plat::ReadRegularFile(from, &bytes, error) && plat::WriteFileAtomically(to, bytes, error);
}

}  // namespace

QString NewEdsFileName(const EdsFileNameSource& s)
{
    // The fields are not zero-padded. For example, r1=250, r2=1234, r3=17 and r4=7 give 7*100+34 =
    // 734 and 17 % (50+1) = 17, so the name ends in "-73417.eds".
    const int r1 = s.random(), r2 = s.random(), r3 = s.random(), r4 = s.random();
    const QDate d = s.now.date();
    const QTime t = s.now.time();
    return QStringLiteral("%1%2%3-%4%5%6-%7-%8%9.eds")
        .arg(d.year())
        .arg(d.month())
        .arg(d.day())
        .arg(t.hour())
        .arg(t.minute())
        .arg(t.second())
        .arg(s.elapsedMs)
        .arg(r4 * 100 + r2 % 100)
        .arg(r3 % (r1 % 100 + 1));
}

// An empty or absent path counts as removed. The owner's write bit is added first, so a file made
// read-only still goes.
bool RemoveFileForced(const QString& path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return true;
    QFile::setPermissions(path, QFile::permissions(path) | QFile::WriteOwner);
    return QFile::remove(path);
}

bool RegisterEdsDevice(CEDSLibManager& library, const EdsWizardData& r, const QString& newFileName,
                       LibraryWindows& windows)
{
    const QString target = library.EdsFolder() + newFileName;
    QString error;
    // The EDS file is copied before the device is registered, so the index never names a file that
    // is not there yet.
    if (!CopyToNewFile(r.edsPath, target, &error)) {
        plat::MessageBoxCaptioned(plat::Text(65072),
                              plat::FormatTextId(65096, {QDir::toNativeSeparators(r.edsPath),
                                                   QDir::toNativeSeparators(target), error}),
                              plat::Buttons::Ok, plat::Icon::Information);
        return false;
    }
    int32_t added = 0;
    if (!library.RegisterDevice(r.type, r.vendor, r.device, &added, newFileName.toStdString())) {
        // Removing the copy here and below keeps a failed or empty registration from leaving an
        // unreferenced file in the EDS folder.
        RemoveFileForced(target);
        return false;
    }
    const QString product = plat::FromRaw(r.device.identity.productName);
    if (!added) {
        RemoveFileForced(target);
        plat::MessageBox(plat::FormatTextId(65097, {product}));
        return false;
    }
    windows.OutputMessage(kLibraryEventKind,
                          plat::FormatTextId(65098, {product, plat::FromRaw(r.vendor.name), plat::FromRaw(r.type.name)}));
    windows.ClearFindResults();
    return true;
}

bool LogOutLibraryDevice(CEDSLibManager& library, LibraryDevice* device, LibraryWindows& windows)
{
    if (!device)
        return false;
    // The record goes away with the registration: take what is shown of it first.
    const QString edsFile = library.EdsFilePath(*device);
    const QString product = plat::FromRaw(device->identity.productName);
    if (!library.UnregisterDevice(device))
        return false;
    // The EDS file goes only once the registration is gone, and a failed removal does not undo the
    // log-out.
    RemoveFileForced(edsFile);
    windows.ClearFindResults();
    windows.OutputMessage(kLibraryEventKind, plat::FormatTextId(65099, {product}));
    return true;
}

void ChangeLibraryDeviceIcon(CEDSLibManager& library, LibraryDevice* device, int icon, LibraryWindows& windows)
{
    if (!device)
        return;
    // The new icon is set in memory, so the tree and view show it before the device index is
    // written.
    device->iconIndex = icon;
    windows.RefreshTree();
    windows.RepaintView();
    library.SaveDeviceIndex();
    windows.OutputMessage(kLibraryEventKind, plat::FormatTextId(65100, {plat::FromRaw(device->identity.productName)}));
    windows.ClearFindResults();
}

QString EdsViewCopyPath()
{
    // Falls back to the cache location when the runtime location is empty. The fixed file name
    // means each view replaces the last copy.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    return folder + QStringLiteral("/Druvon/tempedsfiletoopen.txt");
}

void ViewEdsFile(const QString& edsPath)
{
    const QString copy = EdsViewCopyPath();
    QDir().mkpath(QFileInfo(copy).absolutePath());
    // Only the owner may read, write or enter the folder that holds the copy.
    QFile::setPermissions(QFileInfo(copy).absolutePath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The old copy must go first, because CopyToNewFile refuses an existing target. If the copy
    // fails, nothing is opened and no message is shown.
    RemoveFileForced(copy);
    QString error;
    if (CopyToNewFile(edsPath, copy, &error))
        plat::OpenExternal(copy);
}
