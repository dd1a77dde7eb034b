// Halvex's main window: menu bar, tool bar, status bar, the form view, and the command table.
#pragma once

#include "gateway/device_selection.h"

#include <QMainWindow>

#include <functional>
#include <map>

class CModbusConfigDoc;
class CModbusConfigView;
class QAction;
class QLabel;
class QToolBar;

namespace halvex {

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    // selection: the program's device selection, for the gateway commands.
    CMainFrame(CModbusConfigDoc* doc, gw::DeviceSelection& selection, QWidget* parent = nullptr);

    // Builds bars and menus; false when a bar cannot be made.
    bool OnCreate();

    CModbusConfigView* view() const { return m_view; }
    CModbusConfigDoc* document() const { return m_doc; }
    gw::DeviceSelection& selection() const { return m_selection; }
    QToolBar* toolBar() const { return m_toolBar; }
    QLabel* messagePane() const { return m_messagePane; }

    // Every command of the program by its id (menu, tool bar and context-menu commands).
    QAction* action(int id) const;
    // Binds a command to its handler, and optionally to the rule that enables it; a command
    // without a handler stays disabled.
    void setCommandHandler(int id, std::function<void()> handler, std::function<bool()> enabled = {});
    // Runs a command as a menu choice would; false when it is disabled or has no handler.
    bool runCommand(int id);
    // Re-evaluates which commands are enabled.
    void updateCommandUi();

    // Frame commands.
    void OnAssignEthernet();
    void OnUploadConfiguration();
    void OnDownloadConfiguration();
    void OnViewDeviceInfo();
    void OnHelpContent();
    void OnRecalculateMappedAddress();

    void updateTitle();

signals:
    void newRequested();
    void openRequested();
    void aboutRequested();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    QAction* makeAction(int id, const QString& text, const QString& toolTip = {});
    void OnFilePrint();

    CModbusConfigDoc* m_doc;
    gw::DeviceSelection& m_selection;
    CModbusConfigView* m_view = nullptr;
    // A transfer's pauses let timers and sockets run: a command must not start a second one meanwhile.
    bool m_bTransferCommandRunning = false;
    QToolBar* m_toolBar = nullptr;
    QLabel* m_messagePane = nullptr;
    std::map<int, QAction*> m_actions;
    std::map<int, std::function<void()>> m_handlers;
    std::map<int, std::function<bool()>> m_enablers;
};

}  // namespace halvex

// The frame's close question: true when the window may close (or a configuration may be
// replaced); asks the save prompt only while there are unsaved changes.
bool QuerySaveChanges(CModbusConfigDoc* doc, QWidget* parent);
