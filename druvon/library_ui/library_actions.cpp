#include "library_actions.h"

#include "druvon/eds/library_texts.h"
#include "druvon/library/lib_manager.h"
#include "platform/core/text_format.h"

#include "druvon/texts.h"
#include "platform/ui/prompt.h"
#include "platform/core/safe_file.h"
#include "platform/core/texts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

namespace {

void SayLibraryFull(const EdsWizardData& r, const std::string& why)
{
    // The library's texts are raw 8-bit, as the names in them.
    plat::MessageBoxCaptioned(plat::Text(druvon::texts::kWarningCaption),
                              plat::FromRaw(LibraryTextWith(druvon::texts::kLibFull, {r.device.identity.productName, why})),
                              plat::Buttons::Ok, plat::Icon::Information);
}

}  // namespace

bool LibraryTakesRegistration(const CEDSLibManager& library, const EdsWizardData& r)
{
    std::string why;
    if (library.HasRoomFor(r.type, r.vendor, r.device.identity, &why))
        return true;
    SayLibraryFull(r, why);
    return false;
}

bool RegisterEdsDevice(CEDSLibManager& library, const EdsWizardData& r, const QString& newFileName,
                       LibraryWindows& windows)
{
    // The copy and the registration are one change of the library, made under its lock on the
    // library as it stands on disk (another program may have registered the device meanwhile);
    // what is said of it is said once the lock is let go.
    enum class Outcome { NotMade, Full, CopyFailed, ThereAlready, Added } outcome = Outcome::NotMade;
    std::string full;
    const QString target = library.EdsFolder() + newFileName;
    QString error;
    {
        const LibraryChangeScope change(library);
        int32_t added = 0;
        if (!change.Held()) {
            outcome = Outcome::NotMade;
        } else if (!library.HasRoomFor(r.type, r.vendor, r.device.identity, &full)) {
            outcome = Outcome::Full;
        } else if (!CopyToNewFile(r.edsPath, target, &error)) {
            outcome = Outcome::CopyFailed;
        } else if (!library.RegisterDevice(r.type, r.vendor, r.device, &added, newFileName.toStdString())) {
            plat::RemoveFileForced(target);
        } else if (!added) {
            plat::RemoveFileForced(target);
            outcome = Outcome::ThereAlready;
        } else {
            outcome = Outcome::Added;
        }
    }
    const QString product = plat::FromRaw(r.device.identity.productName);
    switch (outcome) {
    case Outcome::NotMade: return false;
    case Outcome::Full: SayLibraryFull(r, full); return false;
    case Outcome::CopyFailed:
        plat::MessageBoxCaptioned(plat::Text(druvon::texts::kErrorCaption),
                                  plat::FormatTextId(druvon::texts::kCopyFileFailed,
                                                     {QDir::toNativeSeparators(r.edsPath),
                                                      QDir::toNativeSeparators(target), error}),
                                  plat::Buttons::Ok, plat::Icon::Information);
        return false;
    case Outcome::ThereAlready:
        plat::MessageBox(plat::FormatTextId(druvon::texts::kDeviceAlreadyInLibrary, {product}));
        return false;
    case Outcome::Added: break;
    }
    windows.OutputMessage(kLibraryEventKind,
                          plat::FormatTextId(druvon::texts::kDeviceAdded, {product, plat::FromRaw(r.vendor.name), plat::FromRaw(r.type.name)}));
    windows.ClearFindResults();
    return true;
}

bool LogOutLibraryDevice(CEDSLibManager& library, LibraryDevice* device, LibraryWindows& windows)
{
    if (!device)
        return false;
    // The record goes away with the registration: take what is shown of it first.
    const QString product = plat::FromRaw(device->identity.productName);
    if (!library.UnregisterDevice(device))
        return false;
    windows.ClearFindResults();
    windows.OutputMessage(kLibraryEventKind, plat::FormatTextId(druvon::texts::kDeviceRemoved, {product}));
    return true;
}

void ChangeLibraryDeviceIcon(CEDSLibManager& library, LibraryDevice* device, int icon, LibraryWindows& windows)
{
    if (!device)
        return;
    // The library may be read again before the change (another program changed it): the record
    // is then another one, and this one gone.
    const QString product = plat::FromRaw(device->identity.productName);
    if (!library.ChangeDeviceIcon(device, icon))
        return;
    windows.RefreshTree();
    windows.RepaintView();
    windows.OutputMessage(kLibraryEventKind, plat::FormatTextId(druvon::texts::kDeviceIconChanged, {product}));
    windows.ClearFindResults();
}

QString EdsViewCopyPath()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    return folder + QStringLiteral("/Druvon/tempedsfiletoopen.txt");
}

void ViewEdsFile(const QString& edsPath)
{
    const QString copy = EdsViewCopyPath();
    const QByteArray folder = QFile::encodeName(QFileInfo(copy).absolutePath());
    QDir().mkpath(QFileInfo(copy).absolutePath());
    // The folder is the user's own; a symbolic link standing in its place keeps its target's mode.
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        ::fchmod(fd, S_IRWXU);
        ::close(fd);
    }
    plat::RemoveFileForced(copy);
    QString error;
    if (CopyToNewFile(edsPath, copy, &error))
        plat::OpenExternal(copy);
}
