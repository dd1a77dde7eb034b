#include "tesvik_app.h"

#include "about_dlg.h"
#include "druvon/discovery_ui/search_modbus_gateway.h"
#include "online_commands.h"
#include "druvon/discovery_ui/search_dlg.h"
#include "druvon/discovery_ui/set_ip_name_dlg.h"
#include "main_frame.h"
#include "druvon/library/library_root.h"
#include "druvon/properties/explicit_message_dlg.h"
#include "druvon/forms/gateway_wait.h"
#include "druvon/properties/quenlo_device_link.h"
#include "druvon/document/tesvik_doc.h"
#include "tesvik_view.h"
#include "workspace_bar.h"
#include "druvon/texts.h"
#include "platform/ui/modal_wait.h"
#include "platform/core/safe_file.h"
#include "platform/ui/program_start.h"
#include "platform/ui/prompt.h"
#include "platform/core/texts.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>

#include <algorithm>
#include <utility>

using druvon::CAboutDlg;
using druvon::CMainFrame;
using druvon::CSetIPName;

// What start-up did, for whoever watches the program start (QT_LOGGING_RULES="druvon.startup=true").
Q_LOGGING_CATEGORY(lcStartup, "druvon.startup", QtWarningMsg)

namespace {

const char* const kFindHistory[] = {
    "AC Drive", "Barcode Scanner", "Communication Adapter", "General Purpose Discrete I/O", "Generic Device",
    "Human Machine Interface", "Inductive Proximity Switch", "Limit Switch", "Motor Overload", "Motor Starter",
};

QString withSlash(const QString& folder)
{
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

}  // namespace

CTesvikApp::CTesvikApp()
{
    m_started.start();
    makeLinks();
    m_pathDialogs.modbusSearch = [this](QWidget* parent, bool infoMode) {
        SearchModbusGateway search(m_link, *m_calls, parent);
        search.m_bInfoMode = infoMode ? 1 : 0;
        return plat::ExecDialog(search) == plat::IDOK;
    };
    m_pathDialogs.profinetSearch = [this](QWidget* parent) {
        CSearch search(m_deviceSelection, m_link, parent);
        return plat::ExecDialog(search) == plat::IDOK;
    };
    m_pathDialogs.setIpName = [this](QWidget* parent) {
        CSetIPName assign(m_deviceSelection, m_link, parent);
        plat::ExecDialog(assign);
    };
}

void CTesvikApp::makeLinks()
{
    const QuenloCalls& table = *m_quenloCalls;
    m_calls = std::make_unique<QuenloGatewayCalls>(table);
    m_upload = std::make_unique<QuenloUpload>(table);
    m_deviceLink = std::make_unique<QuenloDeviceLink>(m_link, table);
    auto link = std::make_unique<QuenloShellLink>(table);
    link->restoreStationName = [this] { m_steps->RestoreStationName(); };
    link->waitFor = [this, &table](const std::function<int()>& request) {
        plat::ModalWait wait(m_frame.get(), GatewayWaitText(), [&table] { table.QuenloAbandonWait(); });
        return wait.Call(request);
    };
    m_shellLink = std::move(link);
}

void CTesvikApp::setQuenloCalls(const QuenloCalls& table)
{
    m_quenloCalls = &table;
    makeLinks();
}

void CTesvikApp::setProfinetSteps(ProfinetSteps& steps)
{
    m_steps = &steps;
}

CTesvikApp::~CTesvikApp()
{
    // The frame holds the view, which reads the document.
    m_frame.reset();
    m_doc.reset();
}

CTesvikView* CTesvikApp::view() const
{
    return m_frame ? m_frame->view() : nullptr;
}

bool CTesvikApp::InitInstance(const QStringList& arguments)
{
    // Before anything is written, the library's first setup too.
    plat::LetWritesPastTheSizeLimitFail();
    QCoreApplication::setApplicationName(QString::fromLatin1(kAppName));
    plat::LoadStringTable(QStringLiteral(":/druvon/strings.tsv"));
    plat::SetPromptCaption(QString::fromLatin1(kAppName));
    // The link library asks its questions (the remote reset's) while a window waits for it.
    SetLinkQuestions(*m_quenloCalls, &AskDuringGatewayWait);

    m_programDir = withSlash(QCoreApplication::applicationDirPath());
    LoadDeviceIcons();
    // The user's library; the program folder's System folder only seeds it on the first start.
    QString libraryProblem;
    m_libraryDir = withSlash(DefaultLibraryRoot(m_programDir, &libraryProblem));
    m_library = std::make_unique<CEDSLibManager>(m_libraryDir, static_cast<LibraryEvents*>(this));
    m_library->SetLockPatience(m_libraryPatience);
    if (libraryProblem.isEmpty())
        m_library->Load();
    else
        plat::MessageBox(libraryProblem, plat::Buttons::Ok, plat::Icon::Information);
    qCInfo(lcStartup, "device library: %s (%d devices)", qPrintable(m_libraryDir), int(m_library->Devices().size()));

    // A profile that cannot be read now (a named pipe or a folder in its place) is said once; the
    // program then runs with the defaults and writes nothing over it until its next start. The
    // first argument that is not an option is a network file to open.
    const QString file = plat::StartProgram(QString::fromLatin1(kProfileKey), QString::fromLatin1(kAppName),
                                            druvon::texts::kSettingsFileUnreadable, arguments);
    // So are the link library's settings that it cannot use (its file unreadable, a malformed cipher
    // pair): the browse would otherwise fail later with no word of why.
    char linkProblem[1024] = {};
    if (m_quenloCalls->QuenloSettingsError(linkProblem, int(sizeof linkProblem)) > 0)
        plat::MessageBox(plat::Text(druvon::texts::kLinkSettingsProblem).arg(QString::fromUtf8(linkProblem)),
                         plat::Buttons::Ok, plat::Icon::Information);
    m_recent.load();

    m_doc = std::make_unique<CTesvikDoc>(m_library.get());
    connect(m_doc.get(), &CTesvikDoc::outputMessage, this,
            [this](int kind, const QString& text) { PostOutputMessage({kind, text}); });
    m_frame = std::make_unique<CMainFrame>(*this);
    if (!m_frame->OnCreate())
        return false;
    m_frame->view()->setOnlineCommands(std::make_unique<DruvonOnlineCommands>(*this, *m_frame->view()));
    connect(m_doc.get(), &CTesvikDoc::pathNameChanged, m_frame.get(), &CMainFrame::updateTitle);
    m_frame->view()->setExplicitMessageWindow(
        [this](int mac) { RunSendExplicitMessage(*m_deviceLink, mac, m_frame.get()); });

    if (file.isEmpty())
        newDocument();
    else if (!OpenDocumentFile(file))
        return false;

    m_frame->showMaximized();
    m_frame->update();
    qCInfo(lcStartup, "main window shown: \"%s\" maximised=%d visible=%d", qPrintable(m_frame->windowTitle()),
           int(m_frame->isMaximized()), int(m_frame->isVisible()));
    return true;
}

int CTesvikApp::ExitInstance(int code)
{
    m_recent.save();
    // The window and bar layout is not kept from one run to the next.
    if (auto profile = plat::OpenProfile())
        profile->remove(QStringLiteral("Settings"));
    m_search.history.clear();
    return code;
}

void CTesvikApp::LoadDeviceIcons()
{
    m_images.load();
    m_diagramImages = m_images.ForDiagram();
    m_libraryImages = LibraryImages();
    for (int i = 0; i < m_images.small.count(); ++i)
        m_libraryImages.small.append(m_images.small.image(i));
    for (int i = 0; i < m_images.large.count(); ++i)
        m_libraryImages.large.append(m_images.large.image(i));
    m_libraryImages.dragCursor = QPixmap(QStringLiteral(":/druvon/images/drop_cursor.png"));
    // The search starts with every option off: the user picks the range before the first search.
    m_search = LibrarySearchState();
    for (const char* name : kFindHistory)
        m_search.history.append(QString::fromLatin1(name));
}

void CTesvikApp::newDocument()
{
    if (!m_doc->OnNewDocument())
        return;
    m_frame->view()->OnInitialUpdate();
}

bool CTesvikApp::SaveModified()
{
    if (!m_doc->IsModified())
        return true;
    switch (plat::MessageBox(QStringLiteral("Save changes to %1?").arg(m_doc->Title()), plat::Buttons::YesNoCancel,
                             plat::Icon::Warning)) {
    case plat::IDYES: return m_frame->view()->OnFileSave();
    case plat::IDNO: return true;
    default: return false;
    }
}

void CTesvikApp::OnFileNew()
{
    if (!SaveModified())
        return;
    newDocument();
}

void CTesvikApp::OnFileOpen()
{
    if (!SaveModified())
        return;
    const QString path = plat::AskOpenFile(QStringLiteral("Tesv Files (*.qvn);;All Files (*.*)"), QStringLiteral("qvn"),
                                           m_frame.get());
    // The question was asked before the file was chosen: a No there is not asked again.
    if (!path.isEmpty())
        OpenChosenFile(path);
}

bool CTesvikApp::OpenDocumentFile(const QString& path)
{
    if (m_frame->isVisible() && !SaveModified())
        return false;
    return OpenChosenFile(path);
}

bool CTesvikApp::OpenChosenFile(const QString& path)
{
    if (!m_doc->OnOpenDocument(path))
        return false;
    m_frame->view()->OnInitialUpdate();
    AddToRecentFileList(path);
    return true;
}

void CTesvikApp::AddToRecentFileList(const QString& path)
{
    m_recent.add(path);
    m_recent.save();
    emit recentFilesChanged();
}

void CTesvikApp::OnAppAbout()
{
    CAboutDlg about(m_programDir, m_frame.get());
    plat::ExecDialog(about);
}

const LibraryDevice* CTesvikApp::FindLibraryDevice(const NodeIdentity& identity) const
{
    return m_library ? m_library->FindLibraryDevice(identity) : nullptr;
}

void CTesvikApp::Message(int textId, const std::string& text, const std::string& details)
{
    // The store's texts carry raw 8-bit product names and paths. Details (every file a notice
    // counts) are under the box's Show Details.
    const QString shown = plat::FromRaw(QByteArray::fromStdString(text));
    if (details.empty())
        plat::MessageBox(shown, plat::Buttons::Ok, plat::Icon::Information);
    else
        plat::MessageBoxDetailed(shown, plat::FromRaw(QByteArray::fromStdString(details)), plat::Buttons::Ok,
                                 plat::Icon::Information);
}

void CTesvikApp::LibraryChanged()
{
    if (m_frame && m_frame->workspaceBar())
        m_frame->workspaceBar()->RefreshTree();
}

void CTesvikApp::RelinkLibrary()
{
    const std::vector<const CConfigNode*> held = std::exchange(m_heldRecords, {});
    if (!m_doc)
        return;
    bool linked = false;
    for (const auto& node : m_doc->Network().Nodes())
        if (!node->libraryDevice) {
            node->libraryDevice = FindLibraryDevice(node->configuredIdentity);
            linked = linked || (node->libraryDevice && std::find(held.begin(), held.end(), node.get()) == held.end());
        }
    if (linked)
        m_doc->SetModifiedFlag(true);
    // After the library was read again every node may show another picture, or none.
    if (linked || !held.empty())
        m_doc->UpdateAllViews();
}

void CTesvikApp::LibraryReloading()
{
    m_heldRecords.clear();
    if (!m_doc)
        return;
    for (const auto& node : m_doc->Network().Nodes())
        if (node->libraryDevice) {
            m_heldRecords.push_back(node.get());
            node->libraryDevice = nullptr;
        }
}

plat::LockWaitEnd CTesvikApp::WaitForLibrary(const std::function<bool()>& tryOnce, std::chrono::milliseconds patience)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + patience;
    // Over the dialog that asked for the change (the EDS Wizard), else the main window; at the
    // start there is none yet, and the wait window stands alone.
    QWidget* over = QApplication::activeModalWidget();
    if (!over)
        over = m_frame.get();
    plat::ModalWait wait(over, plat::Text(druvon::texts::kLibWaiting), [] {});
    bool taken = false;
    const bool waited = wait.Until([&] {
        taken = taken || tryOnce();
        return taken || wait.Cancelled() || Clock::now() >= end;
    });
    // Another wait of the program is under way (a change asked from within it): this one passes
    // without a window of its own.
    if (!waited)
        return LibraryEvents::WaitForLibrary(tryOnce, patience);
    if (taken)
        return plat::LockWaitEnd::Taken;
    return wait.Cancelled() ? plat::LockWaitEnd::Cancelled : plat::LockWaitEnd::Patience;
}

void CTesvikApp::DeviceRemoved(const LibraryDevice& device)
{
    if (!m_doc)
        return;
    bool dropped = false;
    for (const auto& node : m_doc->Network().Nodes())
        if (node->libraryDevice == &device) {
            node->libraryDevice = nullptr;
            dropped = true;
        }
    if (dropped)
        m_doc->UpdateAllViews();
}

void CTesvikApp::PostOutputMessage(const OutputMessage& message)
{
    if (m_frame && m_frame->outputBar())
        m_frame->outputBar()->AddMessage(message);
}

int CTesvikApp::AddLibraryDeviceToActiveDoc(const LibraryDevice& device)
{
    return m_doc ? m_doc->AddLibraryDevice(device) : 0;
}
