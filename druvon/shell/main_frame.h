// Druvon's main window: menu bar, tool bar, status bar, the network view in the middle, the
// workspace bar at the left and the output bar at the bottom, and the frame's own commands.
#pragma once

#include "command_table.h"
#include "druvon/library_ui/library_actions.h"

#include <QMainWindow>

class CDeviceSearch;
class COutputBar;
class CTesvikApp;
class CTesvikView;
class CWorkspaceBar;
class QLabel;
class QMenu;
class QToolBar;

namespace druvon {

class CMainFrame : public QMainWindow, private LibraryWindows {
    Q_OBJECT
public:
    explicit CMainFrame(CTesvikApp& app, QWidget* parent = nullptr);
    ~CMainFrame() override;

    // Builds the bars and menus; false when one cannot be made.
    bool OnCreate();

    CommandTable& commands() { return *m_commands; }
    CTesvikView* view() const { return m_view; }
    COutputBar* outputBar() const { return m_outputBar; }
    CWorkspaceBar* workspaceBar() const { return m_workspaceBar; }
    QToolBar* toolBar() const { return m_toolBar; }
    QLabel* messagePane() const { return m_messagePane; }
    // The view's context menus: "NETWORK(&N)" with nothing selected, "MODEL_EDIT" else.
    QMenu* networkMenu() const { return m_networkMenu; }
    QMenu* modelEditMenu() const { return m_modelEditMenu; }

    // The library search dialog and the library tree's context menus ("DEVICE_EDIT" without a
    // device, "DEVICE_EDIT_WITHDEVICE" on a device).
    CDeviceSearch* searchDialog() const { return m_search; }
    QMenu* deviceEditMenu() const { return m_deviceEditMenu; }
    QMenu* deviceEditWithDeviceMenu() const { return m_deviceEditWithDeviceMenu; }

    void OnOneClickSave();
    void OnHelpContent();
    void updateTitle();

    // The library's commands.
    void OnEdsWizard();
    void OnAddToDiagram();
    void OnLogOutDevice();
    void OnChangeDeviceIcon();
    void OnFindDevice();
    void OnFindNext();
    // Runs the library search with the current search state.
    void FindInLibrary();

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void createMenus();
    void createToolBar();
    void createStatusBar();
    void createContextMenus();
    void updateRecentFiles();
    void toggleBar(QWidget* bar);
    void installLibraryCommands();
    void showLibraryMenu(const QPoint& globalPos, bool onDevice);
    // LibraryWindows.
    void OutputMessage(int kind, const QString& text) override;
    void ClearFindResults() override;
    void RefreshTree() override;
    void RepaintView() override;

    CTesvikApp& m_app;
    CommandTable* m_commands;
    CTesvikView* m_view;
    COutputBar* m_outputBar = nullptr;
    CWorkspaceBar* m_workspaceBar = nullptr;
    QToolBar* m_toolBar = nullptr;
    QLabel* m_messagePane = nullptr;
    QMenu* m_fileMenu = nullptr;
    QAction* m_recentSeparator = nullptr;
    QMenu* m_networkMenu = nullptr;
    QMenu* m_modelEditMenu = nullptr;
    QMenu* m_deviceEditMenu = nullptr;
    QMenu* m_deviceEditWithDeviceMenu = nullptr;
    CDeviceSearch* m_search = nullptr;
};

}  // namespace druvon
