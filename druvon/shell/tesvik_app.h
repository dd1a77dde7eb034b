// Druvon's application object: start-up, the things the other windows share (program and library
// folders, device library, device image lists, find history, clipboard format, link selection),
// the document commands New and Open, the recent files, and exit.
#pragma once

#include "device_images.h"
#include "druvon/params/device_link.h"
#include "druvon/library/lib_manager.h"
#include "access_path_dlg.h"
#include "druvon/library_ui/library_images.h"
#include "druvon/library_ui/library_search.h"
#include "druvon/link/link_calls.h"
#include "druvon/link/link_selection.h"
#include "druvon/link/shell_link.h"
#include "druvon/property_rules/gateway_calls.h"
#include "druvon/property_rules/quenlo_gateway_calls.h"
#include "gateway/device_selection.h"
#include "online_link.h"
#include "output_bar.h"
#include "platform/core/profile.h"
#include "druvon/discovery_ui/search_steps.h"

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>

#include <memory>
#include <vector>

namespace druvon {
class CMainFrame;
}  // namespace druvon
class CConfigNode;
class CTesvikDoc;
class CTesvikView;

// The profile's key and the application name: caption of every message box and name of the
// settings profile.
inline constexpr char kAppName[] = "Druvon";
inline constexpr char kProfileKey[] = "BCGP AppWizard-Generated Applications";

class CTesvikApp : public QObject, private LibraryEvents {
    Q_OBJECT
public:
    CTesvikApp();
    ~CTesvikApp() override;

    // Start-up with the command-line arguments (without the program name). False: end at once.
    bool InitInstance(const QStringList& arguments);
    // Exit processing; returns the exit code.
    int ExitInstance(int code);

    void OnFileNew();
    void OnFileOpen();
    // Opens a file as File Open does (after the save question); false when it was not opened.
    bool OpenDocumentFile(const QString& path);
    void OnAppAbout();
    // The framework's question before the network is replaced or the window closes: true when
    // it may go on (nothing to save, saved, or the user chose No).
    bool SaveModified();
    // Records a saved or opened file in the recent-file list.
    void AddToRecentFileList(const QString& path);

    // Shared helpers.
    const LibraryDevice* FindLibraryDevice(const NodeIdentity& identity) const;
    void PostOutputMessage(const OutputMessage& message);
    int AddLibraryDeviceToActiveDoc(const LibraryDevice& device);

    // The folder of the executable, ending in '/'; any length.
    const QString& programDirectory() const { return m_programDir; }
    // The folder that holds the device library ("System/Index/", "System/EDS/"), ending in '/':
    // the user's data folder's "Druvon/".
    const QString& libraryDirectory() const { return m_libraryDir; }
    CEDSLibManager& library() { return *m_library; }
    const DeviceImageLists& images() const { return m_images; }
    const DiagramImages& diagramImages() const { return m_diagramImages; }
    // The device library windows' pictures: the same lists as images().
    const LibraryImages& libraryImages() const { return m_libraryImages; }
    // The library search's state: options, find text, progress and the find history.
    LibrarySearchState& search() { return m_search; }
    const QStringList& findHistory() const { return m_search.history; }
    // A text the user searched for: put at the head of the history unless it is there already
    // (compared without case).
    void AddFindText(const QString& text) { m_search.AddFindText(text); }
    // Milliseconds since the program started.
    qint64 elapsedMs() const { return m_started.elapsed(); }
    LinkSelection& linkSelection() { return m_link; }
    // The steps on the picked PROFINET gateway that the scan dialog, the view's commands and the
    // frame's close run: its temporary station name, the restore of its own, its mode query.
    SearchSteps& gatewaySearch() { return m_gatewaySearch; }
    // The link as the online commands use it: the export rule's calls (browse, cancel,
    // disconnect, scan-list save) through the library's table, the configuration calls, the
    // upload, and the steps on a picked PROFINET gateway (gatewaySearch()'s). shellLink() closes
    // the browse link by the rule and then gives the PROFINET gateway its name back; its scan-list
    // save and Configure's goodbye wait for the gateway over the main window. Every one of them
    // calls the library through quenloCalls().
    const QuenloCalls& quenloCalls() const { return *m_quenloCalls; }
    GatewayCalls& gatewayCalls() { return *m_calls; }
    UploadCall& uploadCall() { return *m_upload; }
    ProfinetSteps& profinetSteps() { return *m_steps; }
    ShellLink& shellLink() { return *m_shellLink; }
    // Stand-ins (tests): the library's table (not owned), over which the configuration calls, the
    // upload, the device link and the shell link are made anew; the PROFINET steps; the shell link.
    void setQuenloCalls(const QuenloCalls& table);
    void setProfinetSteps(ProfinetSteps& steps);
    void setShellLink(std::unique_ptr<ShellLink> link) { m_shellLink = std::move(link); }
    // How long the library waits for another program's change, from the start on (set before it).
    void setLibraryLockPatience(std::chrono::milliseconds patience) { m_libraryPatience = patience; }
    // The dialogs the access path opens (the gateway searches, the IP and name assignment).
    AccessPathDialogs& accessPathDialogs() { return m_pathDialogs; }
    // The link as the property pages and the node dialogs use it (attributes, live I/O), and the
    // live input as last read, which the input dialog shows again when a read brings no data.
    DeviceLink& deviceLink() { return *m_deviceLink; }
    LiveInputData& liveInput() { return m_liveInput; }
    const plat::RecentFileList& recentFiles() const { return m_recent; }

    druvon::CMainFrame* mainFrame() const { return m_frame.get(); }
    CTesvikDoc* document() const { return m_doc.get(); }
    CTesvikView* view() const;

signals:
    void recentFilesChanged();

private:
    // Opens a file once the save question is answered; false when it was not opened.
    bool OpenChosenFile(const QString& path);
    void LoadDeviceIcons();
    // What the library store reports.
    void Message(int textId, const std::string& text, const std::string& details) override;
    void LibraryChanged() override;
    void RelinkLibrary() override;
    void DeviceRemoved(const LibraryDevice& device) override;
    void LibraryReloading() override;
    // A wait for another program's change of the library shows the wait window after a moment.
    plat::LockWaitEnd WaitForLibrary(const std::function<bool()>& tryOnce, std::chrono::milliseconds patience) override;
    void newDocument();
    // The link's adapters over the library's table; the shell link with the station-name restore
    // and its waits over the main window.
    void makeLinks();

    QString m_programDir;
    QString m_libraryDir;
    std::unique_ptr<CEDSLibManager> m_library;
    // The nodes that held a library record when the library was read again: finding their device
    // again is no change of the network.
    std::vector<const CConfigNode*> m_heldRecords;
    DeviceImageLists m_images;
    DiagramImages m_diagramImages;
    LibraryImages m_libraryImages;
    LibrarySearchState m_search;
    QElapsedTimer m_started;
    LinkSelection m_link;
    gw::DeviceSelection m_deviceSelection;
    SearchSteps m_gatewaySearch{m_deviceSelection, m_link};
    SearchStepsOnline m_searchSteps{m_gatewaySearch};
    const QuenloCalls* m_quenloCalls = &LinkedQuenloCalls();
    std::unique_ptr<GatewayCalls> m_calls;
    std::unique_ptr<UploadCall> m_upload;
    ProfinetSteps* m_steps = &m_searchSteps;
    std::unique_ptr<ShellLink> m_shellLink;
    std::chrono::milliseconds m_libraryPatience = kLibraryLockPatience;
    AccessPathDialogs m_pathDialogs;
    std::unique_ptr<DeviceLink> m_deviceLink;
    LiveInputData m_liveInput;
    plat::RecentFileList m_recent{4};
    std::unique_ptr<CTesvikDoc> m_doc;
    std::unique_ptr<druvon::CMainFrame> m_frame;
};
