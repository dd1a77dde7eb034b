// "Search": finds the maker's PROFINET gateways on every Ethernet adapter by DCP Identify, lists
// them for six seconds (Refresh searches again) and hands the one the user picks on.
//
// What it takes: the program's device selection (the rows of the search, the pick, the target of
// the DCP requests that follow) and its link selection state. What it hands back:
//   - a click on a row, in either mode, makes that gateway the link selection's PROFINET gateway:
//     profinetGatewayIp, profinetGatewayMac, profinetStationName, profinetDefaultGateway,
//     profinetSubnetMask (the row's five texts) and profinetGatewayAdapter (the adapter on which
//     it answered). A click beside the rows picks nothing but changes none of these.
//   - plain mode (the access path): OK ("Select") ends the dialog with QDialog::Accepted once a
//     row is picked. The temporary name before a browse then goes to that gateway (SearchSteps).
//   - set-IP mode (m_bSetIpMode, Browse of the assignment dialog): OK also makes the device the
//     target of the DCP Set requests that follow (the device selection's targetMac and
//     sendAdapter) and sends it a DCP Get; it ends the dialog only when the Get went out.
// Cancel (also Escape and the close box) ends it with QDialog::Rejected; the link selection keeps
// what a click gave it.
#pragma once

#include "gateway/device_selection.h"
#include "gateway_ui/dcp_search_run.h"
#include "gateway_ui/device_list.h"
#include "druvon/link/link_selection.h"

#include <QDialog>

// The controls (list() ... cancelButton()) are SearchControls'.
class CSearch : public QDialog, public gwui::SearchControls {
    Q_OBJECT
public:
    CSearch(gw::DeviceSelection& selection, LinkSelection& link, QWidget* parent = nullptr);
    // Stops and joins every capture.
    ~CSearch() override;

    bool m_bSetIpMode = false;

    // Runs the initialisation (which starts the search), then the dialog modally.
    int exec() override;

    // ---- Dialog handlers ----
    void OnInitDialog();
    void OnRefresh();
    void OnClickList(int row);  // -1: a click beside every row
    void OnOK();
    void OnCancel();
    void accept() override { OnOK(); }
    void reject() override { OnCancel(); }

    // ---- Settings for tests ----
    int m_nTickMs = 1000;  // period of the search's timer; a search lasts m_nSearchTicks of them
    int m_nSearchTicks = 6;

    // ---- State ----
    bool searching() const { return m_run.Searching(); }

private:
    bool targetPickedDevice(int row);

    gw::DeviceSelection& m_selection;
    LinkSelection& m_link;
    gwui::DcpSearchRun m_run;  // a device that a finished search found late is not shown
    bool m_initialised = false;
};
