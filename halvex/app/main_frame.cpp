/*
 * Runs the main window around a command table keyed by id. makeAction creates each QAction
 * disabled and sends its trigger to runCommand. setCommandHandler stores a handler and an optional
 * enabling rule. updateCommandUi enables an action only when it has a handler and its rule, if
 * there is one, agrees. OnCreate must be called after construction: it builds the menus, the
 * commands reached in other ways and the tool bar, binds the frame's own handlers, and then lets
 * the edit, mapping and gateway installers bind theirs. Closing the window asks QuerySaveChanges
 * first.
 */
#include "main_frame.h"

#include "about_dlg.h"
#include "command_install.h"
#include "commands.h"
#include "halvex/texts.h"
#include "modbus_config_doc.h"
#include "save_prompt.h"
#include "toolbar_icons.h"
#include "halvex/ui/mapping_type_dialog.h"
#include "halvex/ui/modbus_config_view.h"
#include "platform/ui/prompt.h"
#include "platform/ui/status_panes.h"
#include "platform/core/texts.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QGuiApplication>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>

// An unmodified document returns true without a prompt. Otherwise only a prompt result of 1 lets
// the close or replacement go ahead.
bool QuerySaveChanges(CModbusConfigDoc* doc, QWidget* parent)
{
    if (!doc->IsModified())
        return true;
    CDSave prompt(doc, parent);
    return plat::ExecDialog(prompt) == 1;
}

namespace halvex {

CMainFrame::CMainFrame(CModbusConfigDoc* doc, gw::DeviceSelection& selection, QWidget* parent)
    : QMainWindow(parent), m_doc(doc), m_selection(selection)
{
    resize(1034, 778);
    // The view is built on the document and becomes the central widget; the command installers
    // reach it through view().
    m_view = new CModbusConfigView(*m_doc, this);
    setCentralWidget(m_view);
    connect(m_doc, &CModbusConfigDoc::titleChanged, this, &CMainFrame::updateTitle);
    // Whenever the view reports a change in its state, every action's enabling is worked out
    // again.
    connect(m_view, &CModbusConfigView::commandStateChanged, this, &CMainFrame::updateCommandUi);
}

QAction* CMainFrame::makeAction(int id, const QString& text, const QString& toolTip)
{
    auto* a = new QAction(text, this);
    // Example: AddNode (32771) gets the object name "cmd32771".
    a->setObjectName(QStringLiteral("cmd%1").arg(id));
    a->setData(id);
    if (!toolTip.isEmpty())
        a->setToolTip(toolTip);
    // Stays disabled until a handler is bound and updateCommandUi confirms it.
    a->setEnabled(false);
    // Menu, tool bar and shortcut triggers all go through runCommand, so the handler only runs if
    // the command is enabled at that moment.
    connect(a, &QAction::triggered, this, [this, id] { runCommand(id); });
    m_actions[id] = a;
    return a;
}

QAction* CMainFrame::action(int id) const
{
    const auto it = m_actions.find(id);
    // Returns null for an id never made. OnCreate uses the result without checking for its
    // shortcut and tool bar ids, so those actions must be made first.
    return it == m_actions.end() ? nullptr : it->second;
}

void CMainFrame::setCommandHandler(int id, std::function<void()> handler, std::function<bool()> enabled)
{
    m_handlers[id] = std::move(handler);
    // Binding again without a rule removes any earlier rule, so the command is then enabled
    // whenever it has a handler.
    if (enabled)
        m_enablers[id] = std::move(enabled);
    else
        m_enablers.erase(id);
    updateCommandUi();
}

bool CMainFrame::runCommand(int id)
{
    // Refreshes first, so the check uses the rules' current answers and not those from the last
    // refresh.
    updateCommandUi();
    QAction* a = action(id);
    const auto it = m_handlers.find(id);
    // An empty std::function counts the same as no handler.
    if (!a || !a->isEnabled() || it == m_handlers.end() || !it->second)
        return false;
    it->second();
    // Refreshes again, because the handler may have changed what the rules allow.
    updateCommandUi();
    return true;
}

void CMainFrame::updateCommandUi()
{
    // Rules are only asked for commands that have a handler, and a command without a rule is
    // enabled just because it has one.
    for (auto& [id, a] : m_actions) {
        const auto h = m_handlers.find(id);
        bool on = h != m_handlers.end() && h->second;
        if (on) {
            const auto e = m_enablers.find(id);
            if (e != m_enablers.end())
                on = e->second();
        }
        a->setEnabled(on);
    }
}

bool CMainFrame::OnCreate()
{
    // Menu 182.
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("menuBar"));
    QMenu* file = bar->addMenu(QStringLiteral("File(&F)"));
    file->addAction(makeAction(cmd::FileNew, QStringLiteral("New(&N)"), QStringLiteral("New")));
    file->addAction(makeAction(cmd::FileOpen, QStringLiteral("Open(&O)"), QStringLiteral("Open")));
    file->addAction(makeAction(cmd::FileSave, QStringLiteral("Save(&S)"), QStringLiteral("Save")));
    file->addAction(makeAction(cmd::FileSaveAs, QStringLiteral("Save As(&A)...")));
    file->addSeparator();
    file->addAction(makeAction(cmd::AppExit, QStringLiteral("Exit(&X)")));
    QMenu* edit = bar->addMenu(QStringLiteral("Edit(&E)"));
    edit->addAction(makeAction(cmd::AddNode, QStringLiteral("Add Node")));
    edit->addAction(makeAction(cmd::DeleteNode, QStringLiteral("Delete Node")));
    edit->addAction(makeAction(cmd::IncreaseMapping, QStringLiteral("Increase Mapping")));
    edit->addAction(makeAction(cmd::DeleteMapping, QStringLiteral("Delete Mapping")));
    QMenu* tool = bar->addMenu(QStringLiteral("Tool(&T)"));
    tool->addAction(makeAction(cmd::UploadConfiguration, QStringLiteral("Upload Configuration")));
    tool->addAction(makeAction(cmd::DownloadConfiguration, QStringLiteral("Download Configuration")));
    tool->addAction(makeAction(cmd::RecalculateMappedAddress, QStringLiteral("Recalculate Mapped Address"),
                               QStringLiteral("Automatic calculation of mapped addresses")));
    tool->addAction(makeAction(cmd::DocumentOutput, QStringLiteral("Document Output")));
    tool->addAction(makeAction(cmd::AssignEthernet, QStringLiteral("Assign Ethernet parameters")));
    tool->addAction(makeAction(cmd::ViewDeviceInfo, QStringLiteral("View device information")));
    QMenu* help = bar->addMenu(QStringLiteral("Help(&H)"));
    help->addAction(makeAction(cmd::HelpContent, QStringLiteral("Content(C)")));
    help->addAction(makeAction(cmd::AppAbout, QStringLiteral("About(&A)...")));
    // Each menu refreshes its enabling just before it opens.
    for (QMenu* m : {file, edit, tool, help})
        connect(m, &QMenu::aboutToShow, this, &CMainFrame::updateCommandUi);

    // Commands reached otherwise: the tool bar's monitor button, the tree's context menu, print.
    makeAction(cmd::Monitor, QStringLiteral("Monitor"), QStringLiteral("Monitor"));
    makeAction(cmd::AddNodeContext, QStringLiteral("Add Node"));
    makeAction(cmd::DeleteNodeContext, QStringLiteral("Delete Node"));
    makeAction(cmd::IncreaseMappingContext, QStringLiteral("Increase Mapping"));
    makeAction(cmd::DeleteMappingContext, QStringLiteral("Delete Mapping"));
    makeAction(cmd::CopyNode, QStringLiteral("Copy Node"));
    makeAction(cmd::PasteNode, QStringLiteral("Paste Node"));
    QAction* print = makeAction(cmd::FilePrint, QStringLiteral("Print"));
    // Print appears in no menu or tool bar; adding its action to the window is what lets Ctrl+P
    // work.
    addAction(print);

    action(cmd::FileNew)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    action(cmd::FileOpen)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    action(cmd::FileSave)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    print->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));

    // A screen of 16 bits per pixel or fewer shows the basic pictures; warn once.
    if (QScreen* screen = QGuiApplication::primaryScreen(); screen && screen->depth() <= 16)
        plat::MessageBoxId(halvex::texts::kUseTrueColour);

    // The tool bar is fixed at the top and cannot be moved.
    m_toolBar = addToolBar(plat::Text(halvex::texts::kCommonToolbar));
    m_toolBar->setObjectName(QStringLiteral("toolBar"));
    m_toolBar->setMovable(false);
    m_toolBar->setAllowedAreas(Qt::TopToolBarArea);
    m_toolBar->setIconSize(QSize(23, 23));
    for (int id : std::initializer_list<int>{cmd::FileNew, cmd::FileOpen, cmd::FileSave, cmd::AddNode, cmd::DeleteNode,
                                             cmd::IncreaseMapping, cmd::DeleteMapping, cmd::UploadConfiguration,
                                             cmd::DownloadConfiguration, cmd::RecalculateMappedAddress,
                                             cmd::DocumentOutput, cmd::Monitor}) {
        QAction* a = action(id);
        // Each id in this list was made above, so action(id) is never null here.
        a->setIcon(ToolbarIcon(id));
        m_toolBar->addAction(a);
    }

    m_messagePane = plat::AddStatusPanes(statusBar(), halvex::texts::kReady);

    // The frame's own commands.
    setCommandHandler(cmd::AppExit, [this] { close(); });
    setCommandHandler(cmd::HelpContent, [this] { OnHelpContent(); });
    setCommandHandler(cmd::FilePrint, [this] { OnFilePrint(); });
    setCommandHandler(cmd::FileNew, [this] { emit newRequested(); });
    setCommandHandler(cmd::FileOpen, [this] { emit openRequested(); });
    setCommandHandler(cmd::FileSave, [this] { m_doc->DoFileSave(); });
    setCommandHandler(cmd::FileSaveAs, [this] { m_doc->DoSave(QString(), true); });
    setCommandHandler(cmd::AppAbout, [this] { emit aboutRequested(); });
    setCommandHandler(cmd::Monitor, [] { plat::MessageBoxId(halvex::texts::kMonitorMovedToTesvik); });
    // The installers run last: the edit commands hook into the tool bar's buttons and the menu
    // bar's menus, so both must already exist.
    InstallEditCommands(*this);
    InstallMappingCommands(*this);
    InstallGatewayCommands(*this);
    // Sets the title once now; after this, the document's titleChanged signal keeps it up to date.
    updateTitle();
    return true;
}

void CMainFrame::updateTitle()
{
    const QString docTitle = m_doc->title();
    // Example: an empty title gives "PROFINET/DeviceNet", and "Plant" gives "Plant -
    // PROFINET/DeviceNet".
    setWindowTitle(docTitle.isEmpty() ? QStringLiteral("PROFINET/DeviceNet")
                                      : docTitle + QStringLiteral(" - PROFINET/DeviceNet"));
}

void CMainFrame::closeEvent(QCloseEvent* e)
{
    if (!QuerySaveChanges(m_doc, this)) {
        // Ignoring the event keeps the window open when the save prompt does not allow closing.
        e->ignore();
        return;
    }
    e->accept();
}

void CMainFrame::OnHelpContent()
{
    plat::OpenExternal(QString::fromLatin1(kProductWebPage));
}

void CMainFrame::OnFilePrint()
{
    // The form view draws nothing of its own on a printed page; the print runs as the framework
    // runs it: the print dialog, then an empty page.
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    // If the print dialog is cancelled, nothing is printed.
    if (plat::ExecDialog(dialog) != QDialog::Accepted)
        return;
    QPainter painter(&printer);
}

}  // namespace halvex
