// Druvon's document: one network (CConfigManager) with the online state and the access-path
// choice of the view's online commands, the network file, the Edit commands through the clipboard,
// the display order, and the glue by which the device library and the network scan reach the
// network. Not a widget: the view draws it, calls its commands and listens to its signals.
#pragma once

#include "druvon/model/config_manager.h"

#include <QObject>
#include <QString>

class CTesvikDoc;

// Clipboard data of copied nodes: the node list in selection form, under this MIME type.
inline constexpr char kNodeClipboardMimeType[] = "application/x-Brevant_Kelvarotek";

// Kinds of output-bar lines the document posts.
inline constexpr int kOutputDeviceEvent = 2;

class CTesvikDoc : public QObject, private ModelMessages {
    Q_OBJECT
public:
    explicit CTesvikDoc(const DeviceLookup* library = nullptr, QObject* parent = nullptr);
    ~CTesvikDoc() override;

    CConfigManager& Network() { return m_network; }
    const CConfigManager& Network() const { return m_network; }

    // The view's online commands keep these here.
    int online = 0;        // 1 while connected to a gateway after a network scan
    int pathRadio = 1;     // model radio index the access-path dialog returned last
    int interfaceRow = 1;  // interface row the access-path dialog returned last

    // What the view's initial update resets: not online, no online marks, path radio 0,
    // interface row 1, display order by time.
    void ResetViewState();

    bool IsModified() const { return m_modified; }
    void SetModifiedFlag(bool modified = true);
    const QString& PathName() const { return m_path; }
    void SetPathName(const QString& path);
    // The document's name for the window title: the file name, or "Untitled".
    QString Title() const;

    // Empties the network for a new document.
    bool OnNewDocument();
    // Reads a "*.qvn" file. A file that cannot be read or is damaged is refused with a message
    // and the open network stays as it was. Nodes whose device the library lacks are named in a
    // message each.
    bool OnOpenDocument(const QString& path);
    // Writes the whole network to the path, replacing the old file only when every byte is
    // written; "Successfully saved!" then, else a message and the old file stays whole.
    bool OnSaveDocument(const QString& path);
    // Saves and, on success, makes the path the document's own.
    bool SaveAs(const QString& path);

    // Asks every view to repaint the whole diagram.
    void UpdateAllViews();

    // Edit commands and their enabled state.
    bool CanCopy() const { return !m_network.Selection().empty(); }
    bool CanCut() const { return CanCopy(); }
    bool CanDelete() const { return CanCopy(); }
    static bool CanPaste();
    bool CanRegisterAgain() const;
    void OnEditCopy();
    void OnEditCut();
    void OnEditPaste();
    void OnEditDelete();
    void OnEditSelectAll();
    void OnRegisterAgain() {}  // the command has no action
    int DisplayOrder() const { return m_network.displayOrder; }
    void OnViewByTime() { SetDisplayOrder(0); }
    void OnViewByAddress() { SetDisplayOrder(1); }
    void SetDisplayOrder(int order);

    // Glue for the device library and the network scan.
    int AddLibraryDevice(const LibraryDevice& device);
    // Merges a node the browse reported: 1, or 0 when the merge refused it (the document is then
    // unchanged: no redraw, no output line, not modified).
    int AddScannedDevice(BrowseNodeRecord& record, const EthernetInterfaceChoice& link);
    void RelinkLibrary(const LibraryDevice& device);

signals:
    void redrawRequested();
    void modifiedChanged(bool modified);
    void pathNameChanged(const QString& path);
    // A line for the output bar: kind (the row's icon) and text.
    void outputMessage(int kind, const QString& text);

private:
    void ShowMessage(const QString& text, plat::Icon icon) override;

    CConfigManager m_network;
    bool m_modified = false;
    QString m_path;
};
