#include "modbus_config_app.h"

#include "about_dlg.h"
#include "halvex/texts.h"
#include "main_frame.h"
#include "modbus_config_doc.h"
#include "halvex/config/live_config.h"
#include "halvex/ui/modbus_config_view.h"
#include "platform/core/safe_file.h"
#include "platform/ui/program_start.h"
#include "platform/ui/prompt.h"
#include "platform/core/texts.h"

#include <QApplication>
#include <QStatusBar>

using halvex::CAboutDlg;
using halvex::CMainFrame;

CModbusConfigApp::CModbusConfigApp() = default;
CModbusConfigApp::~CModbusConfigApp()
{
    // The frame holds the view, which the document points at.
    m_frame.reset();
    m_doc.reset();
}

bool CModbusConfigApp::InitInstance(const QStringList& arguments)
{
    plat::LetWritesPastTheSizeLimitFail();
    LoadHalvexTexts();
    plat::SetPromptCaption(plat::Text(halvex::texts::kMessageCaption));
    // A profile that cannot be read now (a named pipe or a folder in its place) is said once; the
    // program then runs with the defaults and writes nothing over it until its next start. The
    // first argument that is not an option is a configuration file to open.
    const QString file = plat::StartProgram(QString::fromLatin1(kProfileKey), QString::fromLatin1(kAppName),
                                            halvex::texts::kSettingsFileUnreadable, arguments);
    m_recent.load();

    m_doc = std::make_unique<CModbusConfigDoc>();
    m_doc->setDeviceModel(1);  // set at start; a file or an upload replaces it
    m_frame = std::make_unique<CMainFrame>(m_doc.get(), m_selection);
    if (!m_frame->OnCreate())
        return false;
    connect(m_frame.get(), &CMainFrame::newRequested, this, &CModbusConfigApp::OnFileNew);
    connect(m_frame.get(), &CMainFrame::openRequested, this, &CModbusConfigApp::OnFileOpen);
    connect(m_frame.get(), &CMainFrame::aboutRequested, this, &CModbusConfigApp::OnAppAbout);
    connect(m_doc.get(), &CModbusConfigDoc::pathSaved, this, [this](const QString& path) {
        m_recent.add(path);
        m_recent.save();
    });

    if (file.isEmpty()) {
        newDocument();
    } else if (!OpenDocumentFile(file)) {
        return false;
    }

    m_frame->showNormal();
    m_frame->repaint();
    return true;
}

int CModbusConfigApp::ExitInstance(int code)
{
    // Window and bar layout never survive a run; only the recent-file list is kept.
    m_recent.save();
    return code;
}

void CModbusConfigApp::newDocument()
{
    if (!m_doc->OnNewDocument())
        return;
    m_frame->view()->OnInitialUpdate();
    m_frame->statusBar()->clearMessage();
}

void CModbusConfigApp::OnFileNew()
{
    if (!QuerySaveChanges(m_doc.get(), m_frame.get()))
        return;
    newDocument();
}

void CModbusConfigApp::OnFileOpen()
{
    if (!QuerySaveChanges(m_doc.get(), m_frame.get()))
        return;
    const QString path = plat::AskOpenFile(QStringLiteral("Config File(*.chg)"), QStringLiteral("chg"), m_frame.get());
    if (path.isEmpty())
        return;
    OpenDocumentFile(path);
}

QString HiddenCommandsNotice(int count)
{
    return count == 1 ? QStringLiteral("1 command of this file names no node: it is kept and saved with the file, "
                                       "but the device tree does not show it.")
                      : QStringLiteral("%1 commands of this file name no node: they are kept and saved with the "
                                       "file, but the device tree does not show them.")
                            .arg(count);
}

bool CModbusConfigApp::OpenDocumentFile(const QString& path)
{
    if (!m_doc->OnOpenDocument(path))
        return false;
    m_frame->view()->OnInitialUpdate();
    // Commands whose node index names no node load with the file but have no place in the tree;
    // the status bar says that they are there.
    if (const int hidden = CountCommandsWithoutNode(m_frame->view()->config()))
        m_frame->statusBar()->showMessage(HiddenCommandsNotice(hidden));
    else
        m_frame->statusBar()->clearMessage();
    m_recent.add(path);
    m_recent.save();
    return true;
}

void CModbusConfigApp::OnAppAbout()
{
    CAboutDlg about(m_frame.get());
    plat::ExecDialog(about);
}
