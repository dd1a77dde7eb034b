// "Select device": finds the maker's gateways on every Ethernet adapter by DCP Identify, lists them
// for six seconds and leaves the user's pick in the device-selection state (device_selection.h).
// The same class carries the operations that the transfers and the device-information dialog run
// on an instance they construct and never show: the temporary station name, the restores and the
// UDP mode query.
//
// Modes, set by the opener before exec():
//   return mode        m_bReturnMode: OK ends the dialog (upload, download).
//   view-information   m_bReturnMode and m_bViewInfoMode: OK asks, shows "Device Information",
//                      then ends the dialog.
//   plain              neither: OK fills the assignment dialog m_pAssignDialog with the pick, sends
//                      the device a DCP Get and ends the dialog (Browse of CSetIPName).
#pragma once

#include "gateway/dcp_search.h"
#include "gateway/device_query.h"
#include "halvex/gateway/device_selection.h"
#include "platform/worker.h"

#include <QDialog>

#include <memory>

class CSetIPName;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QTimer;

class CSelectDevice : public QDialog {
    Q_OBJECT
public:
    explicit CSelectDevice(QWidget* parent = nullptr);
    // Stops and joins every capture.
    ~CSelectDevice() override;

    bool m_bReturnMode = false;
    bool m_bViewInfoMode = false;
    CSetIPName* m_pAssignDialog = nullptr;  // plain mode

    // Runs the initialisation (which starts the search), then the dialog modally; 1 OK, 0 Cancel.
    int exec() override;

    // ---- Operations on an unshown instance ----
    // Each reports its failures in a message box and returns; the result (true when the step's
    // requests went out and the device did not refuse) is for callers that want it.
    //
    // Gives the selected device (g_nSelectedDevice) a temporary station name: Get, Identify,
    // pause 1000 ms, Set NameOfStation. Saves the device's found name in g_strOriginalStationName
    // and what it changed in g_temporaryName.
    bool AssignTemporaryStationName();
    // Gives the device of the last temporary naming its saved name back (Get, Identify, pause,
    // Set NameOfStation). Nothing is sent when no temporary name went out.
    bool RestoreStationName();
    // Writes the IP parameters saved by the last temporary naming back into that device
    // (Identify, pause, Set IP). Nothing is sent without a temporary naming.
    bool RestoreIpParameters();
    // One UDP information query of g_strDeviceIP: the reply's CANopen role byte, or 80 after a
    // failure, which it has reported (61761..61764). Sets g_bDeviceScannerMode and g_nFirmwareMajor
    // from a reply, and g_nDeviceQueryStatus always (so that a role byte of 80 can be told apart).
    int QueryDeviceMode();
    // A temporary name for the selected device (row g_nSelectedDevice; g_nReturnRow when none is
    // selected), unique among g_aDeviceStationName; saves the row's name in g_strOriginalStationName.
    QByteArray MakeUniqueStationName();

    // ---- Dialog handlers ----
    void OnInitDialog();
    void OnRefresh();
    void OnClickList(int row);  // -1: a click beside every row
    void OnTimer();
    void OnOK();
    void OnCancel();
    void accept() override { OnOK(); }
    void reject() override { OnCancel(); }

    // ---- Settings for tests ----
    gw::QueryOptions m_queryOptions;  // of QueryDeviceMode and the device-information dialog
    int m_nTickMs = 1000;             // timer period; the search lasts m_nSearchTicks periods
    int m_nSearchTicks = 6;
    int m_nSetWaitMs = 1000;          // wait for a DCP Set response

    // ---- State ----
    int m_nTimerTicks = 0;
    bool m_bDeviceFound = false;
    bool m_bNoDeviceNoticeShown = false;
    // Each search (start or Refresh) has a number of its own; a found device of an older search
    // that reaches the dialog late is dropped.
    int generation() const { return m_generation; }
    bool searching() const;

    // Controls, for the opener and tests.
    QTableWidget* list() const { return m_list; }
    QLabel* statusText() const { return m_status; }
    QProgressBar* progress() const { return m_progress; }
    QPushButton* refreshButton() const { return m_refresh; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    void startSearch();
    // Joins every capture and shows what they found before they ended.
    void stopSearch();
    void finishSearch(bool noticeWhenEmpty);
    void addDevice(int generation, const dcp::FoundDevice& device);
    void showDeviceInformation(int row);
    bool sendPlainPick();

    QTableWidget* m_list = nullptr;
    QLabel* m_status = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_refresh = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QTimer* m_timer = nullptr;
    // Found devices, handed from the capture threads to the dialog's thread in the order found.
    plat::OwnerQueue m_found;
    std::unique_ptr<dcp::DcpSearch> m_search;
    int m_generation = 0;
    bool m_initialised = false;
};
