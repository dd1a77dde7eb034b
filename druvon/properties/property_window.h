// The "Property" window of one node. A slave shows its general information, EDS parameters, I/O
// data and EDS file; a gateway its general information, scan list, input and output mapping and
// its settings pages (PROFINET and DeviceNet, or Modbus TCP and DeviceNet M/S). The gateway pages
// work on a working copy of the scan list: OK commits it and stores the pages into the node;
// Apply does the same and downloads the configuration to the gateway; Cancel leaves the saved scan
// list as it is and puts the nodes' owners back.
#pragma once

#include "property_environment.h"
#include "druvon/mapping/scan_list_rules.h"
#include "druvon/property_rules/working_scan_list.h"

#include "druvon/eds/eds_parser.h"

#include <QDialog>

#include <array>
#include <vector>

class CPropertyDeviceNet;
class CPropertyDeviceNetMS;
class CPropertyEDSFile;
class CPropertyGeneral;
class CPropertyInput;
class CPropertyIO;
class CPropertyModbusTCP;
class CPropertyOutput;
class CPropertyParam;
class CPropertyProfibus;
class CPropertyScanList;
class QPushButton;
class QTabWidget;

class CProperty : public QDialog {
    Q_OBJECT
public:
    CProperty(PropertyEnvironment& environment, QWidget* parent = nullptr);
    ~CProperty() override;

    // Set by the opener before the window runs; not owned. The table marks the MAC ids that nodes
    // of the document held when the window opened.
    CConfigNode* node = nullptr;
    std::array<int, 64> macTable{};

    // Chooses and creates the pages. False when the node cannot be shown (its device is not in
    // the library): the user was told, the node stays unchanged and the window ends with Cancel.
    bool OnInitDialog();
    // OnInitDialog, then the modal run: plat::IDOK or plat::IDCANCEL. Cancel also ends with OK,
    // so that the opener redraws the network after the owners were put back.
    int DoModal();

    void OnOK();
    void OnCancel();
    void OnApply();

    // The window's shared working state.
    CConfigNodeMaster* Master() const;
    const std::vector<uint8_t>& OccupancyMap() const { return m_occupancy; }

    QTabWidget* sheet() const { return m_sheet; }
    QPushButton* applyButton() const { return m_apply; }
    CPropertyGeneral* generalPage() const { return m_general; }
    CPropertyScanList* scanListPage() const { return m_scanList; }
    CPropertyProfibus* profinetPage() const { return m_profinet; }
    CPropertyDeviceNet* deviceNetPage() const { return m_deviceNet; }
    CPropertyDeviceNetMS* deviceNetMsPage() const { return m_deviceNetMs; }
    CPropertyModbusTCP* modbusTcpPage() const { return m_modbusTcpPage; }
    CPropertyEDSFile* edsFilePage() const { return m_edsFile; }
    CPropertyIO* ioPage() const { return m_io; }
    CPropertyParam* parameterPage() const { return m_param; }

    void accept() override { OnOK(); }
    void reject() override { OnCancel(); }

private:
    void OpenMaster(CConfigNodeMaster& master);
    void OpenSlave();
    void ReadEdsText();
    void LayOut();
    void AddPage(QWidget* page, const QString& title);
    // True when the node is still part of the network; a node removed meanwhile ends the window.
    bool NodeStillThere();
    // The checks OK and Apply run, in their order; the first that fails shows its page.
    bool RunChecks();
    // The ownership check, the commit, and the gateway pages' stores; false when a store refused.
    bool CommitAndStore();

    PropertyEnvironment& m_env;
    CEDSPraser m_parser;
    bool m_modbusTcp = false;
    bool m_applying = false;

    // The working copies and every entry the pages make live as long as the window.
    ScanEntryPool m_pool;
    WorkingScanList m_working{};
    std::vector<uint8_t> m_occupancy;

    QTabWidget* m_sheet = nullptr;
    QPushButton* m_apply = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;

    CPropertyGeneral* m_general = nullptr;
    CPropertyParam* m_param = nullptr;
    CPropertyIO* m_io = nullptr;
    CPropertyEDSFile* m_edsFile = nullptr;
    CPropertyScanList* m_scanList = nullptr;
    CPropertyInput* m_input = nullptr;
    CPropertyOutput* m_output = nullptr;
    CPropertyProfibus* m_profinet = nullptr;
    CPropertyDeviceNet* m_deviceNet = nullptr;
    CPropertyDeviceNetMS* m_deviceNetMs = nullptr;
    CPropertyModbusTCP* m_modbusTcpPage = nullptr;
};
