// "Set the IP address and device name": the user picks a PROFINET gateway with Browse (the DCP
// search in its set-IP mode), may change its subnet mask, default gateway and device name, and OK
// writes them into the gateway with DCP Set requests, after an ARP probe that no other station
// holds its IP address (with the user's consent, the next free address of the subnet is taken
// instead). The IP address field shows the gateway's present address and cannot be edited.
//
// What it takes: the program's device selection and link selection state. What it hands back:
// the search's pick (the link selection's PROFINET gateway, see search_dlg.h); once the gateway
// has confirmed its new IP parameters or name, those texts of the link selection follow, so that
// the browse reaches the gateway at its new address and gives it back its new name.
// An assignment counts as done only when the gateway's Set response confirms it.
#pragma once

#include "gateway/device_selection.h"
#include "gateway_ui/address_fields.h"
#include "druvon/link/link_selection.h"

#include <QDialog>

#include <functional>

class CSearch;

namespace druvon {

// The fields and buttons (macEdit() ... cancelButton()) are AddressFields'.
class CSetIPName : public QDialog, public gwui::AddressFields {
    Q_OBJECT
public:
    CSetIPName(gw::DeviceSelection& selection, LinkSelection& link, QWidget* parent = nullptr);

    // Runs the initialisation, then the dialog modally. When the adapters cannot be listed the
    // initialisation says so and the dialog ends at once (QDialog::Rejected).
    int exec() override;
    bool OnInitDialog();

    void OnBrowse();
    // The device-name checks, the mask and gateway check, then ApplyAll and the end of the dialog
    // (QDialog::Accepted); a broken check shows its message and the dialog stays.
    void OnOK();
    void ApplyAll();
    void accept() override { OnOK(); }

    // ---- Settings for tests ----
    int m_nSetWaitMs = 1000;  // wait for a DCP Set response
    int m_nArpWaitMs = 1000;  // wait for the answers to one ARP probe
    std::function<void(CSearch&)> prepareSearch;  // applied to the search Browse opens

private:
    class Host;
    // The gateway the link selection holds is the one the Set requests went to.
    bool targetIsPickedGateway() const;

    gw::DeviceSelection& m_selection;
    LinkSelection& m_link;
    bool m_initialised = false;
    bool m_busy = false;  // OK runs (its pauses keep the event loop going)
};

}  // namespace druvon
