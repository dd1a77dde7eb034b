/*
 * Builds the main window: the central view, two dock bars, menus, tool bar, status bar and context
 * menus. All of these work over one CommandTable, so each action appears in several places. The
 * constructor makes the view and sizes the window. OnCreate must then run to add the commands,
 * install the frame's and the view's handlers, and hook the bars, menus and recent file list to
 * the table's update. Closing asks to save before the link is closed, and dropped files open
 * through the application.
 */
#include "main_frame.h"

#include "commands.h"
#include "druvon/texts.h"
#include "output_bar.h"
#include "property_window_hook.h"
#include "tesvik_app.h"
#include "tesvik_view.h"
#include "workspace_bar.h"
#include "druvon/library_ui/device_lib_tree.h"
#include "druvon/document/tesvik_doc.h"
#include "platform/ui/prompt.h"
#include "platform/ui/status_panes.h"
#include "platform/core/texts.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

namespace {

// The maker's page on its DeviceNet products (Help > Content).
constexpr char kDeviceNetProductsPage[] = "https://www.orvane-company.example/Products/DeviceNet/";

// A menu of commands; 0 stands for a separator.
void addCommands(QMenu* menu, CommandTable& commands, std::initializer_list<int> ids)
{
    // Each id other than 0 must already have been added to the table, because action returns only
    // existing actions.
    for (int id : ids) {
        if (id == 0)
            menu->addSeparator();
        else
            menu->addAction(commands.action(id));
    }
}

// The "*.qvn" files among dropped URLs.
QStringList droppedNetworkFiles(const QMimeData* data)
{
    // Only local-file URLs are kept, in drop order. Data without URLs gives an empty list, and an
    // empty list makes both drag handlers refuse the drop.
    QStringList files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            files.append(url.toLocalFile());
    return files;
}

}  // namespace

namespace druvon {

CMainFrame::CMainFrame(CTesvikApp& app, QWidget* parent)
    : QMainWindow(parent), m_app(app), m_commands(new CommandTable(this))
{
    setObjectName(QStringLiteral("mainFrame"));
    setWindowIcon(QIcon(QStringLiteral(":/druvon/images/device_00.png")));
    // The view takes the frame by reference and exists before any command does. Its handlers are
    // installed later, in OnCreate.
    m_view = new CTesvikView(app, *this);
    InstallPropertyWindow(app, *m_view);
    setCentralWidget(m_view);
    setAcceptDrops(true);
    // 1100 x 760 where the screen has room; on a smaller screen the window, its title bar and its
    // frame stay within the screen when it is restored from maximised.
    const int border = style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, this);
    const QSize frame(2 * border, style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this) + 2 * border);
    resize(QSize(1100, 760).boundedTo(screen()->availableGeometry().size() - frame));
}

CMainFrame::~CMainFrame()
{
    // The bars report their hiding while the window goes away; the commands must not look then.
    for (QDockWidget* bar : findChildren<QDockWidget*>())
        disconnect(bar, nullptr, m_commands, nullptr);
}

bool CMainFrame::OnCreate()
{
    // Menus come first. The tool bar, the context menus and the handlers all look up actions that
    // createMenus adds.
    createMenus();
    // A screen of 16 bits per pixel or fewer shows the basic pictures; warn once.
    if (QScreen* screen = QGuiApplication::primaryScreen(); screen && screen->depth() <= 16)
        plat::MessageBoxId(druvon::texts::kUseTrueColour);
    createToolBar();
    createStatusBar();

    m_outputBar = new COutputBar(plat::Text(druvon::texts::kOutputWindow), this);
    m_outputBar->resize(150, 150);
    m_workspaceBar = new CWorkspaceBar(plat::Text(druvon::texts::kEquipmentManagement), this);
    m_workspaceBar->resize(200, 200);
    addDockWidget(Qt::BottomDockWidgetArea, m_outputBar);
    addDockWidget(Qt::LeftDockWidgetArea, m_workspaceBar);
    resizeDocks({m_outputBar}, {150}, Qt::Vertical);
    // The output bar is given the workspace bar's library tree, so the workspace bar must exist
    // first.
    m_outputBar->setLibraryTree(m_workspaceBar->libraryTree());
    // A bar closed by its own close button unchecks its command.
    for (QDockWidget* bar : {static_cast<QDockWidget*>(m_outputBar), static_cast<QDockWidget*>(m_workspaceBar)})
        connect(bar, &QDockWidget::visibilityChanged, m_commands, &CommandTable::update);
    createContextMenus();

    CommandTable& c = *m_commands;
    // Each bar's command flips the bar through toggleBar and is checked while the bar is not
    // hidden.
    c.setHandler(cmd::ViewWorkspace, [this] { toggleBar(m_workspaceBar); });
    c.setChecked(cmd::ViewWorkspace, [this] { return !m_workspaceBar->isHidden(); });
    c.setHandler(cmd::ViewOutput, [this] { toggleBar(m_outputBar); });
    c.setChecked(cmd::ViewOutput, [this] { return !m_outputBar->isHidden(); });
    c.setHandler(cmd::ViewToolBar, [this] { toggleBar(m_toolBar); });
    c.setChecked(cmd::ViewToolBar, [this] { return !m_toolBar->isHidden(); });
    c.setHandler(cmd::ViewStatusBar, [this] { toggleBar(statusBar()); });
    c.setChecked(cmd::ViewStatusBar, [this] { return !statusBar()->isHidden(); });
    c.setHandler(cmd::OneClickSave, [this] { OnOneClickSave(); });
    c.setHandler(cmd::HelpContent, [this] { OnHelpContent(); });
    c.setHandler(cmd::AppAbout, [this] { m_app.OnAppAbout(); });
    c.setHandler(cmd::AppExit, [this] { close(); });
    c.setHandler(cmd::FileNew, [this] { m_app.OnFileNew(); });
    c.setHandler(cmd::FileOpen, [this] { m_app.OnFileOpen(); });
    // Each of the four recent-file commands opens the entry at its position. It checks the list
    // when it runs, so it does nothing when the list now has fewer entries.
    for (int i = 0; i < 4; ++i)
        c.setHandler(cmd::FileMru1 + i, [this, i] {
            if (i < m_app.recentFiles().files().size())
                m_app.OpenDocumentFile(m_app.recentFiles().files().at(i));
        });
    // "Device Added to Test" has no handler: it always stays disabled.
    installLibraryCommands();
    // The library bar starts as wide as the rows its tree shows need, within a third of the window.
    const int barWidth = std::clamp(m_workspaceBar->libraryTree()->contentWidth(), 200, std::max(200, width() / 3));
    resizeDocks({m_workspaceBar}, {barWidth}, Qt::Horizontal);
    // The view adds its handlers after the frame's, once every action exists.
    m_view->InstallCommands(c);
    connect(&m_app, &CTesvikApp::recentFilesChanged, this, &CMainFrame::updateRecentFiles);
    // Both run once now, so the recent files and the caption are filled before any change signal
    // arrives.
    updateRecentFiles();
    updateTitle();
    return true;
}

// Adds every command with its menu text, where a tab separates the key shown, and places the
// commands in the menu bar. The text only shows a key, so the keys themselves are installed
// separately below. Some commands are added here but placed only in the tool bar or the context
// menus.
void CMainFrame::createMenus()
{
    CommandTable& c = *m_commands;
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("menuBar"));

    m_fileMenu = bar->addMenu(QStringLiteral("File(&F)"));
    c.add(cmd::FileNew, QStringLiteral("New(&N)\tCtrl+N"));
    c.add(cmd::FileOpen, QStringLiteral("Open(&O)...\tCtrl+O"));
    c.add(cmd::FileSave, QStringLiteral("Save(&S)\tCtrl+S"));
    c.add(cmd::FileSaveAs, QStringLiteral("Save as(&A)..."));
    c.add(cmd::FilePrint, QStringLiteral("Print(&P)...\tCtrl+P"));
    c.add(cmd::FilePrintDirect, QStringLiteral("Print Direct"));
    c.add(cmd::FilePrintPreview, QStringLiteral("Printing Preview(&V)"));
    c.add(cmd::FilePrintSetup, QStringLiteral("Print Settings(&R)..."));
    c.add(cmd::AppExit, QStringLiteral("Exit(&X)"));
    addCommands(m_fileMenu, c, {cmd::FileNew, cmd::FileOpen, cmd::FileSave, cmd::FileSaveAs, 0, cmd::FilePrint,
                                cmd::FilePrintPreview, cmd::FilePrintSetup});
    // Kept so updateRecentFiles can hide this separator when there are no recent files.
    m_recentSeparator = m_fileMenu->addSeparator();
    for (int i = 0; i < 4; ++i)
        m_fileMenu->addAction(c.add(cmd::FileMru1 + i, QString()));
    m_fileMenu->addSeparator();
    m_fileMenu->addAction(c.action(cmd::AppExit));

    QMenu* edit = bar->addMenu(QStringLiteral("Edit(&E)"));
    c.add(cmd::EditUndo, QStringLiteral("Undo(&U)\tCtrl+Z"));
    c.add(cmd::EditCut, QStringLiteral("Cut(&T)\tCtrl+X"));
    c.add(cmd::EditCopy, QStringLiteral("Copy(&C)\tCtrl+C"));
    c.add(cmd::EditPaste, QStringLiteral("Paste(&P)\tCtrl+V"));
    c.add(cmd::EditDelete, QStringLiteral("Delete(&D)"));
    c.add(cmd::SelectAll, QStringLiteral("Select All(&F)\tCtrl+A"));
    c.add(cmd::RegisterAgain, QStringLiteral("Register Again(&R)"));
    addCommands(edit, c, {cmd::EditUndo, 0, cmd::EditCut, cmd::EditCopy, cmd::EditPaste, cmd::EditDelete, 0,
                          cmd::SelectAll, 0, cmd::RegisterAgain});

    QMenu* view = bar->addMenu(QStringLiteral("View(&V)"));
    c.add(cmd::ViewToolBar, QStringLiteral("Toolbar(&T)"));
    c.add(cmd::ViewStatusBar, QStringLiteral("Status Bar(&S)"));
    c.add(cmd::ViewWorkspace, QStringLiteral("Device management(&W)"));
    c.add(cmd::ViewOutput, QStringLiteral("Output(&O)"));
    c.add(cmd::ByTime, QStringLiteral("By Time(&T)"));
    c.add(cmd::ByAddress, QStringLiteral("By Address(&A)"));
    c.add(cmd::Refresh, QStringLiteral("Refresh(&R)"));
    addCommands(view, c, {cmd::ViewToolBar, cmd::ViewStatusBar, cmd::ViewWorkspace, cmd::ViewOutput, 0, cmd::ByTime,
                          cmd::ByAddress, 0, cmd::Refresh});

    QMenu* network = bar->addMenu(QStringLiteral("Network(&N)"));
    c.add(cmd::Network, QStringLiteral("Network(&O)"));
    c.add(cmd::Disconnect, QStringLiteral("Disconnect(&S)"));
    c.add(cmd::UploadModbus, QStringLiteral("RQ720-HB-TE"));
    c.add(cmd::Download, QStringLiteral("Download(&D)"));
    c.add(cmd::Configure, QStringLiteral("Configure"));
    c.add(cmd::SendExplicitMessage, QStringLiteral("Send Explicit Message(&S)"));
    c.add(cmd::NodeProperty, QStringLiteral("Property(&P)"));
    c.add(cmd::DeviceNetProperty, QStringLiteral("DeviceNet Property(&P)"));
    c.add(cmd::PropertyTool, QStringLiteral("Property"));
    c.add(cmd::UploadNode, QStringLiteral("Upload(&U)"));
    c.add(cmd::DownloadNetwork, QStringLiteral("Download(D)"));
    addCommands(network, c, {cmd::Network, cmd::Disconnect, 0});
    // The upload submenu holds one command, labelled with the gateway model name.
    QMenu* upload = network->addMenu(QStringLiteral("Upload(&U)"));
    upload->addAction(c.action(cmd::UploadModbus));
    addCommands(network, c, {cmd::Download, 0, cmd::Configure, cmd::SendExplicitMessage, 0, cmd::NodeProperty,
                             cmd::DeviceNetProperty});

    QMenu* tools = bar->addMenu(QStringLiteral("Tools(&T)"));
    c.add(cmd::EdsWizard, QStringLiteral("EDS Wizard(&W)"));
    c.add(cmd::FindDevice, QStringLiteral("Find Device(&F)\tCtrl+F"));
    c.add(cmd::FindNext, QStringLiteral("Find Next(&N)\tCtrl+D"));
    c.add(cmd::ExpandAll, QStringLiteral("Expand All(&E)"));
    c.add(cmd::ContractAll, QStringLiteral("Contract All(&C)"));
    c.add(cmd::AddToDiagram, QStringLiteral("Add to Configuration Diagram(&I)"));
    c.add(cmd::LogOutDevice, QStringLiteral("Log out of The Device(&U)"));
    c.add(cmd::ChangeDeviceIcon, QStringLiteral("Change the Device's icon (&M)"));
    c.add(cmd::DeviceAddedToTest, QStringLiteral("Device Added to Test(&R)"));
    c.add(cmd::OneClickSave, QStringLiteral("One-Click Save"));
    addCommands(tools, c, {cmd::EdsWizard, 0, cmd::FindDevice, cmd::FindNext, 0, cmd::AddToDiagram, cmd::LogOutDevice,
                           cmd::ChangeDeviceIcon, 0, cmd::ExpandAll, cmd::ContractAll, 0, cmd::DeviceAddedToTest,
                           cmd::OneClickSave});

    QMenu* help = bar->addMenu(QStringLiteral("Help(&H)"));
    c.add(cmd::HelpContent, QStringLiteral("Content(&C)\tF1"));
    c.add(cmd::AppAbout, QStringLiteral("About Druvon(&A)..."));
    addCommands(help, c, {cmd::HelpContent, 0, cmd::AppAbout});

    c.add(cmd::NextPane, QStringLiteral("Next Pane"));
    c.add(cmd::PrevPane, QStringLiteral("Previous Pane"));
    // Accelerator table 128.
    const std::pair<int, QList<QKeySequence>> keys[] = {
        {cmd::SelectAll, {QKeySequence(Qt::CTRL | Qt::Key_A)}},
        {cmd::EditCopy, {QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_Insert)}},
        {cmd::FindNext, {QKeySequence(Qt::CTRL | Qt::Key_D)}},
        {cmd::FindDevice, {QKeySequence(Qt::CTRL | Qt::Key_F)}},
        {cmd::FileNew, {QKeySequence(Qt::CTRL | Qt::Key_N)}},
        {cmd::FileOpen, {QKeySequence(Qt::CTRL | Qt::Key_O)}},
        {cmd::FilePrint, {QKeySequence(Qt::CTRL | Qt::Key_P)}},
        {cmd::FileSave, {QKeySequence(Qt::CTRL | Qt::Key_S)}},
        {cmd::EditPaste, {QKeySequence(Qt::CTRL | Qt::Key_V), QKeySequence(Qt::SHIFT | Qt::Key_Insert)}},
        {cmd::EditUndo, {QKeySequence(Qt::ALT | Qt::Key_Backspace), QKeySequence(Qt::CTRL | Qt::Key_Z)}},
        {cmd::EditCut, {QKeySequence(Qt::SHIFT | Qt::Key_Delete), QKeySequence(Qt::CTRL | Qt::Key_X)}},
        {cmd::HelpContent, {QKeySequence(Qt::Key_F1)}},
        {cmd::NextPane, {QKeySequence(Qt::Key_F6)}},
        {cmd::PrevPane, {QKeySequence(Qt::SHIFT | Qt::Key_F6)}},
        {cmd::EdsWizard, {QKeySequence(Qt::CTRL | Qt::Key_W)}},
    };
    // Each action gets every sequence in its row and is added to the window itself, so its keys
    // work while its menu is closed. WindowShortcut limits the keys to this window.
    for (const auto& [id, sequences] : keys) {
        QAction* a = c.action(id);
        a->setShortcuts(sequences);
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
    }
    // Each menu of the bar, submenus included, refreshes the whole table just before it opens, so
    // the enabled and check marks are current when seen.
    for (QMenu* m : bar->findChildren<QMenu*>())
        connect(m, &QMenu::aboutToShow, m_commands, &CommandTable::update);
}

void CMainFrame::createToolBar()
{
    // Each tool bar id must already be an action from createMenus. Its icon is tool_<id>.png, for
    // example tool_32796.png for Refresh.
    m_toolBar = addToolBar(plat::Text(druvon::texts::kCommonToolbar));
    m_toolBar->setObjectName(QStringLiteral("toolBar"));
    m_toolBar->setIconSize(QSize(16, 16));
    const int ids[] = {cmd::FileNew, cmd::FileOpen, cmd::FileSave, 0, cmd::FilePrint, 0, cmd::EditCut, cmd::EditCopy,
                       cmd::EditPaste, 0, cmd::Refresh, 0, cmd::EdsWizard, 0, cmd::FindDevice, cmd::FindNext, 0,
                       cmd::Network, cmd::OneClickSave, cmd::Disconnect, 0, cmd::Configure, 0,
                       cmd::SendExplicitMessage, cmd::PropertyTool, cmd::ViewWorkspace, cmd::ViewOutput};
    for (int id : ids) {
        if (id == 0) {
            m_toolBar->addSeparator();
            continue;
        }
        QAction* a = m_commands->action(id);
        a->setIcon(QIcon(QStringLiteral(":/druvon/images/tool_%1.png").arg(id)));
        // A button's text is its tool tip, not its menu text with the access key.
        a->setIconText(a->toolTip());
        m_toolBar->addAction(a);
        // EDS Wizard and Network show their text beside their picture.
        if (id == cmd::EdsWizard || id == cmd::Network)
            if (auto* button = qobject_cast<QToolButton*>(m_toolBar->widgetForAction(a)))
                button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
}

void CMainFrame::createStatusBar()
{
    // The returned pane is kept for later status text. kReady gives its starting text.
    m_messagePane = plat::AddStatusPanes(statusBar(), druvon::texts::kReady);
}

void CMainFrame::createContextMenus()
{
    CommandTable& c = *m_commands;
    // Menu 135: "NETWORK(&N)" (nothing selected) and "MODEL_EDIT" (a selection).
    m_networkMenu = new QMenu(QStringLiteral("NETWORK(&N)"), this);
    m_networkMenu->setObjectName(QStringLiteral("networkMenu"));
    // This menu's Paste is its own action with a different access key. It runs EditPaste through
    // the table, and before the menu opens it refreshes the table and copies the shared action's
    // enabled state.
    auto* paste = m_networkMenu->addAction(QStringLiteral("Paste(&V)\tCtrl+V"));
    connect(paste, &QAction::triggered, this, [this] { m_commands->run(cmd::EditPaste); });
    connect(m_networkMenu, &QMenu::aboutToShow, this, [this, paste] {
        m_commands->update();
        paste->setEnabled(m_commands->action(cmd::EditPaste)->isEnabled());
    });
    addCommands(m_networkMenu, c, {cmd::SelectAll, 0, cmd::ByTime, cmd::ByAddress, cmd::Refresh, 0, cmd::Network,
                                   cmd::Disconnect, cmd::UploadModbus, cmd::DownloadNetwork, 0, cmd::Configure,
                                   cmd::DeviceNetProperty});
    m_modelEditMenu = new QMenu(QStringLiteral("MODEL_EDIT"), this);
    m_modelEditMenu->setObjectName(QStringLiteral("modelEditMenu"));
    addCommands(m_modelEditMenu, c, {cmd::EditCut, cmd::EditCopy, cmd::EditDelete, 0, cmd::NodeProperty,
                                     cmd::SendExplicitMessage, 0, cmd::UploadNode, cmd::Download, 0});
    // Register Again works like the Paste above: its own action, run through the table, enabled
    // like the shared one after a refresh each time the menu opens.
    auto* again = m_modelEditMenu->addAction(QStringLiteral("Register Again(&A)"));
    connect(again, &QAction::triggered, this, [this] { m_commands->run(cmd::RegisterAgain); });
    connect(m_modelEditMenu, &QMenu::aboutToShow, this, [this, again] {
        m_commands->update();
        again->setEnabled(m_commands->action(cmd::RegisterAgain)->isEnabled());
    });
    // The library tree's: "DEVICE_EDIT" and "DEVICE_EDIT_WITHDEVICE".
    m_deviceEditMenu = new QMenu(QStringLiteral("DEVICE_EDIT"), this);
    m_deviceEditMenu->setObjectName(QStringLiteral("deviceEditMenu"));
    addCommands(m_deviceEditMenu, c,
                {cmd::EdsWizard, cmd::FindDevice, cmd::FindNext, 0, cmd::ExpandAll, cmd::ContractAll});
    m_deviceEditWithDeviceMenu = new QMenu(QStringLiteral("DEVICE_EDIT_WITHDEVICE"), this);
    m_deviceEditWithDeviceMenu->setObjectName(QStringLiteral("deviceEditWithDeviceMenu"));
    addCommands(m_deviceEditWithDeviceMenu, c,
                {cmd::AddToDiagram, 0, cmd::EdsWizard, cmd::FindDevice, cmd::FindNext, 0, cmd::LogOutDevice,
                 cmd::ChangeDeviceIcon, 0, cmd::ExpandAll, cmd::ContractAll});
    // The library tree's menus hold only shared actions, so a plain update before they open is
    // enough.
    for (QMenu* m : {m_deviceEditMenu, m_deviceEditWithDeviceMenu})
        connect(m, &QMenu::aboutToShow, m_commands, &CommandTable::update);
}

void CMainFrame::updateRecentFiles()
{
    const QStringList& files = m_app.recentFiles().files();
    // With two recent files the first two actions show "&1 <path>" and "&2 <path>" with native
    // separators, and the other two are hidden.
    for (int i = 0; i < 4; ++i) {
        QAction* a = m_commands->action(cmd::FileMru1 + i);
        const bool shown = i < files.size();
        a->setVisible(shown);
        if (shown)
            a->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(QDir::toNativeSeparators(files.at(i))));
    }
    // The separator shows only when at least one recent file does.
    m_recentSeparator->setVisible(!files.isEmpty());
}

void CMainFrame::toggleBar(QWidget* bar)
{
    // Shows a hidden bar and hides a shown one. activateWindow runs only when the bar ended up
    // visible.
    bar->setVisible(bar->isHidden());
    if (!bar->isHidden())
        bar->activateWindow();
}

void CMainFrame::updateTitle()
{
    setWindowTitle(m_view->document().Title() + QStringLiteral(" - Druvon"));
}

void CMainFrame::OnOneClickSave()
{
    // Any answer but Yes leaves everything as it was. On Yes, oneClickSaveDone is set before the
    // gateway is told to save, so the flag is set whatever the save does.
    if (plat::MessageBoxCaptioned(plat::Text(druvon::texts::kOneClickSaveCaption), plat::Text(druvon::texts::kOneClickSaveQuestion), plat::Buttons::YesNo) != plat::IDYES)
        return;
    LinkSelection& link = m_app.linkSelection();
    link.oneClickSaveDone = 1;
    m_app.shellLink().SaveScanList(link);
}

void CMainFrame::OnHelpContent()
{
    // Help Content opens a web page in the system's handler instead of a help file.
    plat::OpenExternal(QString::fromLatin1(kDeviceNetProductsPage));
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // The save question comes first: a user who cancels it keeps the window and the link.
    if (!m_app.SaveModified()) {
        event->ignore();
        return;
    }
    // The link is closed by the selection's rule only after the save question has passed.
    // Accepting the event then lets the window close.
    m_app.shellLink().CloseLink(m_app.linkSelection());
    event->accept();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event)
{
    // Accepting only when a local path is present shows the drop cursor just for drags that carry
    // files.
    if (!droppedNetworkFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event)
{
    const QStringList files = droppedNetworkFiles(event->mimeData());
    if (files.isEmpty())
        return;
    event->acceptProposedAction();
    // One document at a time: the first dropped file is opened, as the framework does.
    m_app.OpenDocumentFile(files.first());
}

}  // namespace druvon
