/*
 * Reads and writes the document's "*.chg" file and keeps its path and title. Opening parses the
 * whole file into a separate ChgFileContent first and replaces the live configuration only once
 * that has succeeded. Saving builds the file image with StoreDocument and writes it through the
 * platform's atomic write. DoSave asks for a name when it gets none, saves, adopts the new path
 * only when asked to, and emits pathSaved so that the application can add the file to its
 * recent-file list. Both setPathName and OnNewDocument emit titleChanged.
 */
#include "modbus_config_doc.h"

#include "halvex/config/chg_file.h"
#include "halvex/texts.h"
#include "platform/core/archive.h"
#include "platform/ui/prompt.h"
#include "platform/core/safe_file.h"
#include "platform/core/texts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
const char kFilter[] = "Config File(*.chg)";
const char kExtension[] = "chg";
}  // namespace

bool CModbusConfigDoc::OnNewDocument()
{
    // An empty path makes the next DoFileSave ask for a file name, because DoSave treats an empty
    // path as Save As.
    m_path.clear();
    m_title = plat::Text(halvex::texts::kProgramTitle);
    // A new configuration is written in the current form of the file whatever was loaded before.
    setFileVersion(kCurrentFileVersion);
    setFromFile(false);
    SetModifiedFlag(false);
    emit titleChanged();
    return true;
}

void CModbusConfigDoc::setPathName(const QString& path)
{
    // The stored path is made absolute, so a relative path given on the command line still names
    // the same file later; the title is only the file name.
    m_path = QFileInfo(path).absoluteFilePath();
    m_title = QFileInfo(path).fileName();
    emit titleChanged();
}

QByteArray StoreDocument(ConfigDocument& doc)
{
    const SaveRecords records = doc.CollectIntoRecords();
    const CONFIG& live = doc.config();
    // The chosen version is stored back in the document. For example, after an adapter
    // configuration loaded from a version 1000 file is saved, the document reports 2000.
    doc.setFileVersion(FileVersionToWrite(doc.fileVersion(), live.role));
    return StoreChgFile(doc.fileVersion(), doc.deviceModel(), live.role, live.adapter, doc.configVariant(),
                        *records.fieldbus, *records.config);
}

bool CModbusConfigDoc::OnSaveDocument(const QString& path)
{
    const QByteArray bytes = StoreDocument(*this);
    QString error;
    if (!plat::WriteFileAtomically(path, bytes, &error, plat::SaveTarget::UsersFile)) {
        plat::MessageBoxId(halvex::texts::kSaveFailed, plat::Buttons::Ok, plat::Icon::Critical,
                           QStringLiteral("%1\n%2").arg(QDir::toNativeSeparators(path), error));
        return false;
    }
    // The modified flag is cleared only after the write has succeeded, so a failed save still
    // counts as unsaved changes.
    SetModifiedFlag(false);
    plat::MessageBox(QStringLiteral("Successfully saved!"));
    return true;
}

bool CModbusConfigDoc::OnOpenDocument(const QString& path)
{
    QByteArray data;
    QString error;
    if (!plat::ReadRegularFile(path, &data, &error)) {
        plat::MessageBoxId(halvex::texts::kOpenFailed, plat::Buttons::Ok, plat::Icon::Critical,
                           QStringLiteral("%1\n%2").arg(QDir::toNativeSeparators(path), error));
        return false;
    }
    std::unique_ptr<ChgFileContent> c;
    try {
        // LoadChgFile throws on a damaged file. Its result lives in its own ChgFileContent, so
        // returning from the catch leaves the live configuration untouched.
        c = LoadChgFile(data);
    } catch (const plat::ArchiveError& e) {
        // Nothing of the file has reached the configuration on screen.
        plat::MessageBoxId(halvex::texts::kUnexpectedFileFormat, plat::Buttons::Ok, plat::Icon::Critical,
                           QStringLiteral("%1\n%2").arg(QDir::toNativeSeparators(path), QString::fromStdString(e.what())));
        return false;
    }

    // The whole file is read: now replace the configuration.
    ResetToDefaults();
    setFileVersion(c->version);
    setDeviceModel(c->model);
    CONFIG& live = config();
    // Files below version 2000 carry no role, so they load in the scanner role. The adapter
    // settings are taken only when the file has them; otherwise the values from ResetToDefaults
    // stay.
    live.role = kRoleScanner;
    if (c->hasRole) {
        live.role = c->role;
        if (c->hasAdapter)
            live.adapter = c->adapter;
    }
    setConfigVariant(c->variant);
    ApplyRecords(c->fieldbus, c->config);
    UpdateAllViews();
    setFromFile(true);
    SetModifiedFlag(false);
    setPathName(path);
    return true;
}

bool CModbusConfigDoc::DoSave(const QString& path, bool replace)
{
    QString target = path;
    if (target.isEmpty()) {
        // The dialog starts at the current file when the document has one.
        target = plat::AskSaveFile(QString::fromLatin1(kFilter), QString::fromLatin1(kExtension),
                                   m_path.isEmpty() ? QString() : m_path);
        if (target.isEmpty())
            return false;
    }
    if (!OnSaveDocument(target))
        return false;
    // Without replace the document keeps its old path and title, but the saved path is still sent
    // to pathSaved.
    if (replace)
        setPathName(target);
    emit pathSaved(QFileInfo(target).absoluteFilePath());
    return true;
}

bool CModbusConfigDoc::DoFileSave()
{
    // For a new document m_path is empty, which turns File Save into the Save As prompt inside
    // DoSave.
    return DoSave(m_path, true);
}
