// "Path Selection": before every browse the user picks the gateway model at the head of the
// network and how to reach it. Of the seven buttons only RQ710-KV-TW (PROFINET) and RQ720-HB-TE
// (Modbus TCP) can be chosen; the dialog always opens on RQ720-HB-TE. The list shows the path of
// the checked model (the picked gateway, or the serial interface row); "Setting interface" runs
// the model's gateway search and then the interface settings; the other button assigns the
// PROFINET gateway's IP parameters and name, or shows the Modbus TCP gateway's information.
//
// OK with a gateway picked makes the model and its medium the selection state's; Cancel leaves
// the whole selection state as it was when the dialog opened.
#pragma once

#include "druvon/link/link_selection.h"
#include "interface_settings_dlg.h"

#include <QDialog>

#include <functional>
#include <vector>

class QButtonGroup;
class QLabel;
class QPushButton;
class QRadioButton;
class QTreeWidget;

// The dialogs of other parts that the access path opens; each is run modally on the parent.
struct AccessPathDialogs {
    // The DCP gateway search in its plain mode: true when it ended with OK (a row picked).
    std::function<bool(QWidget* parent)> profinetSearch;
    // The IP address and station name assignment.
    std::function<void(QWidget* parent)> setIpName;
    // The UDP search for Modbus TCP gateways: true when it ended with OK. infoMode: its OK shows
    // the picked gateway's device information.
    std::function<bool(QWidget* parent, bool infoMode)> modbusSearch;
    // The serial ports for the serial interface settings.
    std::function<std::vector<SerialPortChoice>()> serialPorts;
};

class CNetPathSel : public QDialog {
    Q_OBJECT
public:
    // Button ids in template order; m_nPathRadio is the index of the checked one in this list.
    static constexpr int kButtonIds[7] = {1019, 1020, 1021, 1203, 1169, 1202, 1201};

    CNetPathSel(LinkSelection& link, AccessPathDialogs dialogs, QWidget* parent = nullptr);

    // Preset by the caller, read back after OK.
    int m_nPathRadio = 1;
    int m_nInterfaceRow = 1;

    // The button of a template id (1019 .. 1203).
    QRadioButton* button(int id) const;
    QTreeWidget* pathList() const { return m_list; }
    QPushButton* refreshButton() const { return m_refresh; }
    QPushButton* settingButton() const { return m_setting; }
    // The model the dialog stands on (4 from its opening until OK).
    int model() const { return m_model; }

    void accept() override;
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnInitDialog();
    // The template id of the first checked button.
    int CheckedId() const;
    void ShowPath(int id);
    void ShowSerialRow();
    void ShowProfinetRow();
    void ShowModbusRow();
    void OnRefresh();
    void OnSettingInterface();
    // After an interface setting on the Ethernet path: the scanning gateway's node address and
    // baud rate.
    void RunEtherNetSetting(const QByteArray& ip);
    // The 1-based index of the first selected row, or 0.
    int FirstSelectedRow() const;

    LinkSelection& m_link;
    const LinkSelection m_opened;  // the state when the dialog opened, for Cancel
    AccessPathDialogs m_dialogs;
    int m_model = 4;
    bool m_initialised = false;
    QButtonGroup* m_group;
    QTreeWidget* m_list;
    QPushButton* m_refresh;
    QPushButton* m_setting;
};
