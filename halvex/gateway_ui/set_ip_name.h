// "Set The IP Address and Device Name": picks a gateway through the device selection (Browse) and
// assigns its IP parameters and station name by DCP Set requests (the steps of gateway/dcp_steps.h).
// An assignment counts as done only when the device's Set response confirms it. OK first asks the
// segment by ARP whether another host holds the address and, with the user's consent, moves on to
// the next free address of the subnet.
#pragma once

#include "gateway/device_selection.h"
#include "gateway_ui/address_fields.h"
#include "halvex/texts.h"

#include <QDialog>

class CSelectDevice;
class ConfigDocument;
class QPushButton;

namespace halvex {

class CSetIPName : public QDialog, public gwui::AddressFields {
    Q_OBJECT
public:
    // document: the configuration whose Ethernet settings take an assigned address (may be null);
    // selection: the program's device selection, which Browse fills.
    CSetIPName(ConfigDocument* document, gw::DeviceSelection& selection, QWidget* parent = nullptr);

    // Runs the initialisation, then the dialog modally. When the adapters cannot be listed the
    // initialisation has said so and the dialog closes at once (result 0).
    int exec() override;
    bool OnInitDialog();

    void OnBrowse();
    void OnAssignEthernet();
    void OnAssignName();
    void OnOK();
    // The name rules; shows the message of the first rule broken and returns false.
    bool ValidateName(int illegalId = halvex::texts::kNameIllegalCharacterOnOk);
    void ApplyAll();
    // OK leaves the dialog open; only Cancel and the close box close it.
    void accept() override { OnOK(); }

    // What the device selection fills in plain mode: the fields (and the configuration's
    // Ethernet settings) from the picked row, then, once its Get request went out, the controls.
    void ApplyPickedDevice(const QByteArray& macText, const QByteArray& ip, const QByteArray& name,
                           const QByteArray& mask, const QByteArray& gateway);
    void EnableAssignControls();
    ConfigDocument* document() const { return m_pDocument; }

    // Settings for tests.
    int m_nSetWaitMs = 1000;  // wait for a DCP Set response
    int m_nArpWaitMs = 1000;  // wait for ARP answers to one probe
    // Applied to the device selection that Browse opens.
    std::function<void(CSelectDevice&)> prepareSelection;

    // The other fields and buttons (macEdit() ... cancelButton()) are AddressFields'.
    QPushButton* assignEthernetButton() const { return m_assignEthernet; }
    QPushButton* assignNameButton() const { return m_assignName; }

private:
    class StepHost;
    // The IP parameters the device took become the configuration's.
    void copyIntoConfiguration(const QByteArray& ip, const QByteArray& mask, const QByteArray& gateway);

    ConfigDocument* m_pDocument;
    gw::DeviceSelection& m_selection;
    QPushButton* m_assignEthernet = nullptr;
    QPushButton* m_assignName = nullptr;
    bool m_initialised = false;
    bool m_busy = false;  // an action runs (its pauses keep the event loop going)
};

}  // namespace halvex
