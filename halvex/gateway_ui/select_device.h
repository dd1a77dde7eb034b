// "Select device": finds the maker's gateways on every Ethernet adapter by DCP Identify, lists them
// for six seconds and leaves the user's pick in the device selection it is given (the program's).
//
// Modes, set by the opener before exec():
//   return mode        m_bReturnMode: OK ends the dialog (upload, download).
//   view-information   m_bReturnMode and m_bViewInfoMode: OK asks, shows "Device Information",
//                      then ends the dialog.
//   plain              neither: OK fills the assignment dialog m_pAssignDialog with the pick, sends
//                      the device a DCP Get and ends the dialog (Browse of CSetIPName).
#pragma once

#include "gateway/device_query.h"
#include "gateway/device_selection.h"
#include "gateway_ui/dcp_search_run.h"
#include "gateway_ui/device_list.h"

#include <QDialog>

namespace halvex {
class CSetIPName;
}  // namespace halvex

// The controls (list() ... cancelButton()) are SearchControls'.
class CSelectDevice : public QDialog, public gwui::SearchControls {
    Q_OBJECT
public:
    explicit CSelectDevice(gw::DeviceSelection& selection, QWidget* parent = nullptr);
    // Stops and joins every capture.
    ~CSelectDevice() override;

    bool m_bReturnMode = false;
    bool m_bViewInfoMode = false;
    halvex::CSetIPName* m_pAssignDialog = nullptr;  // plain mode

    // Runs the initialisation (which starts the search), then the dialog modally; 1 OK, 0 Cancel.
    int exec() override;

    // ---- Dialog handlers ----
    void OnInitDialog();
    void OnRefresh();
    void OnClickList(int row);  // -1: a click beside every row
    void OnOK();
    void OnCancel();
    void accept() override { OnOK(); }
    void reject() override { OnCancel(); }

    gw::DeviceSelection& selection() const { return m_selection; }

    // ---- Settings for tests ----
    gw::QueryOptions m_queryOptions;  // of the device-information dialog
    int m_nTickMs = 1000;             // timer period; the search lasts m_nSearchTicks periods
    int m_nSearchTicks = 6;
    int m_nSetWaitMs = 1000;          // wait for a DCP Set response

    // ---- State ----
    // Each search (start or Refresh) has a number of its own; a found device of an older search
    // that reaches the dialog late is dropped.
    int generation() const { return m_run.Generation(); }
    bool searching() const { return m_run.Searching(); }

private:
    void showDeviceInformation(int row);
    bool sendPlainPick();

    gw::DeviceSelection& m_selection;
    gwui::DcpSearchRun m_run;  // after what its captures' finds touch: it goes first
    bool m_initialised = false;
};
