/*
 * Holds the network document and tells the views about it through signals. The file commands read
 * and write the network's archive form (flag false), and the clipboard commands move nodes in that
 * same form with the flag true. Commands that change the nodes redraw through UpdateAllViews and
 * set the modified flag. Selection and display-order changes only redraw. The path is kept
 * absolute and announced with pathNameChanged, and modifiedChanged fires only when the flag
 * actually flips.
 */
#include "tesvik_doc.h"

#include "platform/core/archive.h"
#include "platform/ui/prompt.h"
#include "platform/core/safe_file.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>

namespace {

// The sentence, an empty line, then the file and why, as every box with a detail shows them.
QString WithDetail(const QString& text, const QString& path, const QString& detail)
{
    // The path is shown with the platform's separators, between the sentence and the detail line.
    return QStringLiteral("%1\n\n%2\n%3").arg(text, QDir::toNativeSeparators(path), detail);
}

}  // namespace

CTesvikDoc::CTesvikDoc(const DeviceLookup* library, QObject* parent)
    : QObject(parent), m_network(library, this)
{
}

CTesvikDoc::~CTesvikDoc() = default;

void CTesvikDoc::ShowMessage(const QString& text, plat::Icon icon)
{
    plat::MessageBox(text, plat::Buttons::Ok, icon);
}

void CTesvikDoc::ResetViewState()
{
    // Resets only the online state, marks, path radio, display order and interface row; the nodes
    // and the modified flag stay.
    online = 0;
    m_network.ClearOnlineMarks();
    pathRadio = 0;
    m_network.displayOrder = 0;
    interfaceRow = 1;
}

void CTesvikDoc::SetModifiedFlag(bool modified)
{
    // Setting the flag to its current value emits nothing.
    if (m_modified == modified)
        return;
    m_modified = modified;
    emit modifiedChanged(modified);
}

void CTesvikDoc::SetPathName(const QString& path)
{
    // An empty path means untitled; any other path is stored absolute, so Title and later saves do
    // not depend on the working directory.
    m_path = path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
    emit pathNameChanged(m_path);
}

QString CTesvikDoc::Title() const
{
    return m_path.isEmpty() ? QStringLiteral("Untitled") : QFileInfo(m_path).fileName();
}

void CTesvikDoc::UpdateAllViews()
{
    emit redrawRequested();
}

bool CTesvikDoc::OnNewDocument()
{
    // Empties the network and leaves an untitled, unmodified document.
    m_network.RemoveAll();
    SetPathName(QString());
    SetModifiedFlag(false);
    UpdateAllViews();
    return true;
}

bool CTesvikDoc::OnOpenDocument(const QString& path)
{
    // Only a regular file is read: a named pipe or a device given as the network would hang the
    // program or never end.
    QByteArray data;
    QString error;
    if (!plat::ReadRegularFile(path, &data, &error)) {
        plat::MessageBox(WithDetail(QStringLiteral("Failed to open document."), path, error),
                         plat::Buttons::Ok, plat::Icon::Critical);
        return false;
    }
    try {
        // The flag is false for a whole document and true for clipboard nodes, as in OnEditPaste.
        m_network.Load(data, false);
    } catch (const plat::ArchiveError& e) {
        // Nothing of the file has reached the network.
        plat::MessageBox(WithDetail(QStringLiteral("Unexpected file format."), path, QString::fromStdString(e.what())),
                         plat::Buttons::Ok, plat::Icon::Critical);
        return false;
    }
    // The path and the clean flag are set only after the load succeeded.
    SetPathName(path);
    SetModifiedFlag(false);
    UpdateAllViews();
    return true;
}

bool CTesvikDoc::OnSaveDocument(const QString& path)
{
    QString error;
    // The user's file: a link is followed to the file it names, a read-only file is refused.
    if (!plat::WriteFileAtomically(path, m_network.Store(false), &error, plat::SaveTarget::UsersFile)) {
        plat::MessageBox(WithDetail(QStringLiteral("Failed to save document."), path, error), plat::Buttons::Ok,
                         plat::Icon::Critical);
        return false;
    }
    // The path does not change here; SaveAs sets it only after the write succeeded.
    SetModifiedFlag(false);
    plat::MessageBox(QStringLiteral("Successfully saved!"));
    return true;
}

bool CTesvikDoc::SaveAs(const QString& path)
{
    if (!OnSaveDocument(path))
        return false;
    SetPathName(path);
    return true;
}

bool CTesvikDoc::CanPaste()
{
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    // Only the format is checked; a damaged payload is caught later, when OnEditPaste loads it.
    return mime != nullptr && mime->hasFormat(QString::fromLatin1(kNodeClipboardMimeType));
}

bool CTesvikDoc::CanRegisterAgain() const
{
    const auto& selection = m_network.Selection();
    // Only the first selected node decides: true when it has no library device.
    return !selection.empty() && selection.front()->libraryDevice == nullptr;
}

void CTesvikDoc::OnEditCopy()
{
    if (!CanCopy())
        return;
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(kNodeClipboardMimeType), m_network.Store(true));
    // The clipboard takes ownership of the QMimeData.
    QGuiApplication::clipboard()->setMimeData(mime);
}

void CTesvikDoc::OnEditCut()
{
    if (!CanCut())
        return;
    // Copying first puts the nodes on the clipboard before they go; if DeleteSelected reports
    // nothing deleted, there is no redraw and no modified flag.
    OnEditCopy();
    if (m_network.DeleteSelected()) {
        UpdateAllViews();
        SetModifiedFlag(true);
    }
}

void CTesvikDoc::OnEditPaste()
{
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    const QString format = QString::fromLatin1(kNodeClipboardMimeType);
    if (mime == nullptr || !mime->hasFormat(format))
        return;
    const QByteArray data = mime->data(format);
    try {
        // Clipboard form (flag true), the same form that OnEditCopy stored.
        m_network.Load(data, true);
    } catch (const plat::ArchiveError& e) {
        plat::MessageBox(QStringLiteral("The nodes on the clipboard are damaged and cannot be pasted.\n%1")
                             .arg(QString::fromStdString(e.what())),
                         plat::Buttons::Ok, plat::Icon::Critical);
        return;
    }
    UpdateAllViews();
    SetModifiedFlag(true);
}

void CTesvikDoc::OnEditDelete()
{
    if (m_network.Selection().empty())
        return;
    if (m_network.DeleteSelected()) {
        UpdateAllViews();
        SetModifiedFlag(true);
    }
}

void CTesvikDoc::OnEditSelectAll()
{
    m_network.SelectAll();
    UpdateAllViews();
}

void CTesvikDoc::SetDisplayOrder(int order)
{
    if (m_network.displayOrder == order)
        return;
    m_network.displayOrder = order;
    UpdateAllViews();
}

int CTesvikDoc::AddLibraryDevice(const LibraryDevice& device)
{
    const int added = m_network.AddLibraryDevice(device);
    // A return of 0 leaves the document as it was, with no redraw and no output line.
    if (added) {
        UpdateAllViews();
        SetModifiedFlag(true);
        emit outputMessage(kOutputDeviceEvent,
                           QStringLiteral("Add device: %1").arg(ShownText(device.identity.productName)));
    }
    return added;
}

int CTesvikDoc::AddScannedDevice(BrowseNodeRecord& record, const EthernetInterfaceChoice& link)
{
    // A report the merge refused (no MAC id, no room left) changed nothing: nothing to show or save.
    if (m_network.MergeScannedDevice(record, link) == 0)
        return 0;
    UpdateAllViews();
    SetModifiedFlag(true);
    emit outputMessage(kOutputDeviceEvent, QStringLiteral("Scan to device with address %1: %2")
                                               .arg(record.macId)
                                               .arg(ShownText(record.identity.productName)));
    return 1;
}

void CTesvikDoc::RelinkLibrary(const LibraryDevice& device)
{
    bool linked = false;
    for (const auto& n : m_network.Nodes()) {
        // Only unlinked nodes whose configured identity equals the device's identity are linked;
        // nodes that already have a library device keep it.
        if (n->libraryDevice == nullptr && NodeIdentityEquals(n->configuredIdentity, device.identity)) {
            // The node keeps a pointer to the device, so the device must outlive the node's use of
            // it.
            n->libraryDevice = &device;
            linked = true;
        }
    }
    if (linked) {
        UpdateAllViews();
        SetModifiedFlag(true);
    }
}
