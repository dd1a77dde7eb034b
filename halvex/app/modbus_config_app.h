// Halvex's application object: start-up, the document commands New and Open, and exit.
#pragma once

#include "gateway/device_selection.h"
#include "platform/core/profile.h"

#include <QObject>
#include <QStringList>

#include <memory>

namespace halvex {
class CMainFrame;
}  // namespace halvex
class CModbusConfigDoc;

class CModbusConfigApp : public QObject {
    Q_OBJECT
public:
    CModbusConfigApp();
    ~CModbusConfigApp() override;

    // Start-up with the command-line arguments (without the program name). False: end at once.
    bool InitInstance(const QStringList& arguments);
    // Exit processing; returns the exit code.
    int ExitInstance(int code);

    void OnFileNew();
    void OnFileOpen();
    // Opens a file as File Open does; false when it could not be read.
    bool OpenDocumentFile(const QString& path);
    void OnAppAbout();

    halvex::CMainFrame* mainFrame() const { return m_frame.get(); }
    CModbusConfigDoc* document() const { return m_doc.get(); }
    const plat::RecentFileList& recentFiles() const { return m_recent; }
    gw::DeviceSelection& selection() { return m_selection; }

private:
    void newDocument();

    // The gateways found by the last search and the pick among them, for the gateway commands.
    gw::DeviceSelection m_selection;
    std::unique_ptr<CModbusConfigDoc> m_doc;
    std::unique_ptr<halvex::CMainFrame> m_frame;
    plat::RecentFileList m_recent{4};
};

// The status bar's notice after opening a file that holds commands without a node.
QString HiddenCommandsNotice(int count);

// The application name: caption of every message box and name of the settings profile.
inline constexpr char kAppName[] = "DUZEVEDERevuzo";
inline constexpr char kProfileKey[] = "Local AppWizard-Generated Applications";
