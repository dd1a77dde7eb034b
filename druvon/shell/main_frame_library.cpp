// The main window's device library commands: the EDS wizard and what Finish does, the library
// tree's commands and context menus, and the library search with Find Next.
#include "main_frame.h"

#include "commands.h"
#include "druvon/texts.h"
#include "output_bar.h"
#include "tesvik_app.h"
#include "tesvik_view.h"
#include "workspace_bar.h"
#include "druvon/library_ui/device_lib_tree.h"
#include "druvon/library_ui/device_search_dlg.h"
#include "druvon/library_ui/eds_wizard.h"
#include "druvon/library_ui/icon_list_dlg.h"
#include "platform/core/text_format.h"
#include "platform/ui/prompt.h"
#include "platform/core/texts.h"

#include <QMenu>
#include <QRandomGenerator>

namespace druvon {

// Hands the library tree the app's library and images, fills it, creates the hidden search dialog
// and registers the library command handlers; it reads m_workspaceBar, m_outputBar and m_commands,
// so these must already exist when it runs.
void CMainFrame::installLibraryCommands()
{
    CDeviceLibTree* tree = m_workspaceBar->libraryTree();
    tree->setLibrary(&m_app.library(), &m_app.libraryImages());
    // The Find tab's rows stand for the tree's rows: they go whenever those do.
    connect(tree, &CDeviceLibTree::rebuilt, m_outputBar, &COutputBar::Clear);
    connect(tree, &CDeviceLibTree::contextMenuWanted, this, &CMainFrame::showLibraryMenu);
    tree->Fill();

    m_search = new CDeviceSearch(m_app.search(), this);
    m_search->hide();
    connect(m_search, &CDeviceSearch::findRequested, this, &CMainFrame::FindInLibrary);
    // Showing or hiding the search dialog refreshes the command table, so the FindDevice check
    // mark follows the dialog.
    connect(m_search, &CDeviceSearch::visibilityChanged, m_commands, &CommandTable::update);

    CommandTable& c = *m_commands;
    c.setHandler(cmd::EdsWizard, [this] { OnEdsWizard(); });
    c.setHandler(cmd::FindDevice, [this] { OnFindDevice(); });
    // FindDevice shows as checked only while the dialog is visible; the null test covers any query
    // made before m_search exists.
    c.setChecked(cmd::FindDevice, [this] { return m_search && m_search->isVisible(); });
    c.setHandler(cmd::FindNext, [this] { OnFindNext(); });
    c.setHandler(cmd::ExpandAll, [tree] { tree->ExpandAll(); });
    c.setHandler(cmd::ContractAll, [tree] { tree->ContractAll(); });
    c.setHandler(cmd::AddToDiagram, [this] { OnAddToDiagram(); });
    c.setHandler(cmd::LogOutDevice, [this] { OnLogOutDevice(); });
    c.setHandler(cmd::ChangeDeviceIcon, [this] { OnChangeDeviceIcon(); });
}

void CMainFrame::showLibraryMenu(const QPoint& globalPos, bool onDevice)
{
    // The command table is brought up to date before the menu pops up.
    m_commands->update();
    (onDevice ? m_deviceEditWithDeviceMenu : m_deviceEditMenu)->popup(globalPos);
}

void CMainFrame::OnEdsWizard()
{
    // The wizard works on the app's library, images and search state; nothing happens unless it is
    // accepted.
    CEDSWizard wizard({&m_app.library(), &m_app.libraryImages(), &m_app.search()}, this);
    if (plat::ExecDialog(wizard) != QDialog::Accepted)
        return;
    CEDSLibManager& library = m_app.library();
    // The wizard's chosen action decides what Finish does; any other action does nothing.
    switch (wizard.action()) {
    case CEDSWizard::kRegister: {
        // The new EDS file name is built from the current time, the app's elapsed milliseconds and
        // a random number in 0..32767.
        const EdsFileNameSource name{QDateTime::currentDateTime(), m_app.elapsedMs(),
                                     [] { return int(QRandomGenerator::global()->bounded(32768)); }};
        RegisterEdsDevice(library, wizard.data(), NewEdsFileName(name), *this);
        break;
    }
    case CEDSWizard::kLogOut: LogOutLibraryDevice(library, wizard.deviceToLogOut(), *this); break;
    case CEDSWizard::kChangeIcon:
        ChangeLibraryDeviceIcon(library, wizard.iconChange().device, wizard.iconChange().newIcon, *this);
        break;
    default: break;
    }
}

void CMainFrame::OnAddToDiagram()
{
    // Does nothing when no device is selected in the tree.
    if (const LibraryDevice* device = m_workspaceBar->libraryTree()->selectedDevice())
        m_app.AddLibraryDeviceToActiveDoc(*device);
}

void CMainFrame::OnLogOutDevice()
{
    LibraryDevice* device = m_workspaceBar->libraryTree()->selectedDevice();
    if (!device)
        return;
    // The question names the device's product name; only a Yes answer logs the device out, any
    // other answer leaves the library as it was.
    const QString question = plat::FormatTextId(druvon::texts::kRemoveDeviceQuestion, {plat::FromRaw(QByteArray(device->identity.productName))});
    if (plat::MessageBoxCaptioned(plat::Text(druvon::texts::kWarningCaption), question, plat::Buttons::YesNo, plat::Icon::Question) !=
        plat::IDYES)
        return;
    LogOutLibraryDevice(m_app.library(), device, *this);
}

void CMainFrame::OnChangeDeviceIcon()
{
    LibraryDevice* device = m_workspaceBar->libraryTree()->selectedDevice();
    if (!device)
        return;
    CIconList chooser(m_app.libraryImages(), this);
    // The chooser opens on the device's current icon, and the icon changes only if the chooser is
    // accepted.
    chooser.setCurrentIcon(device->iconIndex);
    if (plat::ExecDialog(chooser) != QDialog::Accepted)
        return;
    ChangeLibraryDeviceIcon(m_app.library(), device, chooser.currentIcon(), *this);
}

void CMainFrame::OnFindDevice()
{
    // Toggles the dialog: hidden becomes shown, shown becomes hidden; when it is shown it is also
    // raised and focused.
    m_search->setVisible(m_search->isHidden());
    if (m_search->isVisible()) {
        m_search->raise();
        m_search->activateWindow();
    }
}

void CMainFrame::OnFindNext()
{
    const LibrarySearchState& search = m_app.search();
    // When no search has started and the dialog is hidden, or the last search has completed, Find
    // Next does not search: it selects Find Next in the dialog and toggles the dialog through
    // OnFindDevice. Otherwise it continues the search.
    if ((search.findStarted == 0 && m_search->isHidden()) || search.findCompleted == 1) {
        m_search->SelectFindNext();
        OnFindDevice();
        return;
    }
    FindInLibrary();
}

void CMainFrame::FindInLibrary()
{
    // Passes two callbacks: one clears the output bar's results, the other shows each found tree
    // item there.
    FindInLibraryTree(*m_workspaceBar->libraryTree(), m_app.search(),
                      {[this] { m_outputBar->Clear(); },
                       [this](const QModelIndex& item) { m_outputBar->ShowLibraryItem(item); }});
}

void CMainFrame::OutputMessage(int kind, const QString& text)
{
    // Messages are handed to the app to post, not written to the output bar directly.
    m_app.PostOutputMessage({kind, text});
}

void CMainFrame::ClearFindResults()
{
    m_outputBar->Clear();
}

void CMainFrame::RefreshTree()
{
    m_workspaceBar->RefreshTree();
}

void CMainFrame::RepaintView()
{
    m_view->Redraw();
}

}  // namespace druvon
