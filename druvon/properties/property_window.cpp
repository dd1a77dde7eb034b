/*
 * Runs a node's property window. OnInitDialog picks the pages by node kind: a gateway gets
 * scan-list, mapping and protocol pages over working copies of its scan list, and a slave gets
 * parameter, I/O and EDS pages that share one parser filled from the device's EDS file. OK and
 * Apply check that the node is still in the network, run the pages' checks in order, and commit
 * the working scan list and protocol pages; Apply then downloads to the gateway. While it runs,
 * m_applying shuts out OK, Cancel and a second Apply. Cancel gives back the owner changes the
 * scan-list page made at once.
 */
#include "property_window.h"

#include "druvon/property_rules/apply_download.h"
#include "druvon/forms/gateway_wait.h"
#include "live_io_dialogs.h"
#include "mapping_sheet.h"
#include "property_devicenet.h"
#include "property_eds_file.h"
#include "property_general.h"
#include "property_io.h"
#include "property_mapping.h"
#include "property_modbus_tcp.h"
#include "property_param.h"
#include "property_profinet.h"
#include "property_scan_list.h"
#include "druvon/discovery_ui/search_modbus_gateway.h"

#include "druvon/library/lib_manager.h"
#include "druvon/document/tesvik_doc.h"
#include "druvon/texts.h"
#include "platform/ui/prompt.h"
#include "platform/core/texts.h"

#include <QFile>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The download's questions and results as the program's message boxes.
class WindowMessages : public ApplyMessages {
public:
    int Show(int textId, plat::Buttons buttons) override
    {
        // A box offering only OK is shown as information; any other button set is shown as a
        // question.
        return plat::MessageBoxId(textId, buttons,
                                  buttons == plat::Buttons::Ok ? plat::Icon::Information : plat::Icon::Question);
    }
};

}  // namespace

CProperty::CProperty(PropertyEnvironment& environment, QWidget* parent) : QDialog(parent), m_env(environment)
{
    setWindowTitle(QStringLiteral("Property"));
    // The buttons are made here but laid out only by LayOut, after the pages exist.
    m_sheet = new QTabWidget;
    m_sheet->setObjectName(QStringLiteral("sheet"));
    // Every page's tab stays in sight: the window is as wide as its tabs.
    m_sheet->setUsesScrollButtons(false);
    m_apply = new QPushButton(QStringLiteral("Apply"));
    m_apply->setObjectName(QStringLiteral("apply"));
    m_ok = new QPushButton(QStringLiteral("OK"));
    m_ok->setObjectName(QStringLiteral("ok"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Cancel"));
    m_cancel->setObjectName(QStringLiteral("cancel"));
    connect(m_apply, &QPushButton::clicked, this, &CProperty::OnApply);
    connect(m_ok, &QPushButton::clicked, this, &CProperty::OnOK);
    connect(m_cancel, &QPushButton::clicked, this, &CProperty::OnCancel);
}

CProperty::~CProperty() = default;

CConfigNodeMaster* CProperty::Master() const
{
    return node != nullptr && node->IsMaster() ? static_cast<CConfigNodeMaster*>(node) : nullptr;
}

void CProperty::AddPage(QWidget* page, const QString& title)
{
    m_sheet->addTab(page, title);
}

bool CProperty::OnInitDialog()
{
    const bool online = m_env.Online();
    m_apply->setEnabled(online);
    m_general = new CPropertyGeneral(m_env);
    m_general->SetNode(node);
    m_general->SetWorkingScanList(&m_working);
    AddPage(m_general, QStringLiteral("General information"));
    // Both early returns leave the general page as the only page, and DoModal then returns
    // IDCANCEL without showing the window.
    if (node == nullptr)
        return false;
    if (node->libraryDevice == nullptr) {
        // Nothing of the node can be shown, but it is the user's work: it stays as it is (a
        // gateway with its scan list), drawn as an unknown device until its device is registered
        // again.
        plat::MessageBoxId(druvon::texts::kEdsMissing);
        return false;
    }
    m_modbusTcp = node->IsMaster() && IsModbusTcpGateway(*node);
    if (CConfigNodeMaster* master = Master())
        OpenMaster(*master);
    else
        OpenSlave();
    // This runs after the pages are made, so the parser they were handed is filled before any of
    // them is first shown.
    ReadEdsText();
    LayOut();
    return true;
}

void CProperty::OpenMaster(CConfigNodeMaster& master)
{
    const bool online = m_env.Online();
    m_apply->setEnabled(online);
    // An offline Modbus TCP gateway still gets an enabled Apply, renamed to the download text.
    if (!online && m_modbusTcp) {
        m_apply->setEnabled(true);
        m_apply->setText(plat::Text(druvon::texts::kDownloadButton));
    }
    // The working copies, and an occupancy map holding 1 for each map entry, are made even when
    // the pages below are skipped, so OK and Cancel always have a working list to work on.
    MakeWorkingCopies(master, m_pool, m_working);
    m_occupancy.assign(size_t(TablesOf(master).MapEntries()), 1);

    MappingSheet sheet;
    sheet.network = m_env.document ? &m_env.document->Network() : nullptr;
    sheet.master = &master;
    sheet.workingScanList = &m_working;
    sheet.occupancyMap = &m_occupancy;
    sheet.pool = &m_pool;
    sheet.services = m_env.mapping;

    // Online over the serial path a gateway shows its general page alone.
    if (!(m_env.link != nullptr && m_env.link->linkMedium == 1) && online)
        return;
    m_scanList = new CPropertyScanList;
    m_scanList->SetSheet(sheet);
    m_input = new CPropertyInput;
    m_input->SetSheet(sheet, m_scanList);
    m_output = new CPropertyOutput;
    m_output->SetSheet(sheet, m_scanList);
    AddPage(m_scanList, QStringLiteral("Scan List"));
    AddPage(m_input, QStringLiteral("Input"));
    AddPage(m_output, QStringLiteral("Output"));
    if (m_modbusTcp) {
        m_modbusTcpPage = new CPropertyModbusTCP(m_env);
        m_modbusTcpPage->SetNode(&master);
        m_deviceNetMs = new CPropertyDeviceNetMS;
        m_deviceNetMs->SetNode(&master);
        AddPage(m_modbusTcpPage, QStringLiteral("Modbus TCP Parameter"));
        AddPage(m_deviceNetMs, QStringLiteral("DeviceNet M/S"));
    } else {
        m_profinet = new CPropertyProfibus;
        m_profinet->SetNode(&master);
        m_deviceNet = new CPropertyDeviceNet;
        m_deviceNet->SetNode(&master);
        AddPage(m_profinet, QStringLiteral("PROFINET Parameter"));
        AddPage(m_deviceNet, QStringLiteral("DeviceNet parameter"));
    }
}

void CProperty::OpenSlave()
{
    // The view never opens a node named "No Product Name": it has nothing of its own to show.
    if (node->name == kNoProductName)
        return;
    // A slave's window never enables Apply; OnApply also refuses any node that is not a gateway.
    m_apply->setEnabled(false);
    m_param = new CPropertyParam;
    m_param->SetNode(node, &m_parser);
    m_param->SetLink(m_env.deviceLink);
    AddPage(m_param, QStringLiteral("Parameter"));
    m_io = new CPropertyIO;
    m_io->SetNode(node, &m_parser);
    if (m_env.deviceLink != nullptr && m_env.liveInput != nullptr)
        ConnectLiveIoDialogs(*m_io, *m_env.deviceLink, *m_env.liveInput);
    AddPage(m_io, QStringLiteral("I/O Data"));
    m_edsFile = new CPropertyEDSFile(m_env);
    m_edsFile->SetNode(node, &m_parser);
    AddPage(m_edsFile, QStringLiteral("EDS File"));
}

void CProperty::ReadEdsText()
{
    if (m_env.library == nullptr || node->libraryDevice == nullptr)
        return;
    const QString path = m_env.library->EdsFilePath(*node->libraryDevice);
    QFile file(path);
    // An empty path or a file that cannot be opened leaves the parser untouched, and a gateway
    // opens without a warning.
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        // A slave's pages are read from its EDS file; say why they stay empty.
        if (!node->IsMaster())
            plat::MessageBox(QStringLiteral("The EDS file of the device cannot be read:\n%1").arg(path),
                             plat::Buttons::Ok, plat::Icon::Warning);
        return;
    }
    const QByteArray text = file.readAll();
    // An empty file also leaves the parser as it was, without a reset.
    if (text.isEmpty())
        return;
    m_parser.Reset();
    m_parser.SetText(MakeEdsText(std::string_view(text.constData(), size_t(text.size()))));
    // A lexical error is not reported here; the pages show what their readers make of the text.
    m_parser.Tokenize();
}

void CProperty::LayOut()
{
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch(1);
    buttons->addWidget(m_apply);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 10, 0);
    layout->addWidget(m_sheet, 1);
    // The button row is 58 pixels at scale 1 and grows with larger scales but never shrinks: a
    // scale of 1.5 gives 87, and one of 0.8 still gives 58.
    const int below = int(58 * std::max(1.0, m_env.scale));
    auto* row = new QWidget;
    row->setFixedHeight(below);
    row->setLayout(buttons);
    layout->addWidget(row);
    buttons->setContentsMargins(0, 0, 0, 0);
}

int CProperty::DoModal()
{
    if (!OnInitDialog())
        return plat::IDCANCEL;
    const int r = plat::ExecDialog(*this);
    // Both QDialog::Accepted and IDOK count as IDOK; every other result counts as IDCANCEL.
    return r == QDialog::Accepted || r == plat::IDOK ? plat::IDOK : plat::IDCANCEL;
}

bool CProperty::NodeStillThere()
{
    // With a document, the node must be found among the network's nodes by address. Without one,
    // any non-null node passes.
    if (node != nullptr && m_env.document != nullptr) {
        for (const auto& n : m_env.document->Network().Nodes())
            if (n.get() == node)
                return true;
    } else if (node != nullptr) {
        return true;
    }
    plat::MessageBox(QStringLiteral("The node of this window is no longer in the network; nothing was stored."),
                     plat::Buttons::Ok, plat::Icon::Warning);
    // The node is cleared and the window closed as accepted, and false tells the caller to store
    // nothing.
    node = nullptr;
    QDialog::done(QDialog::Accepted);
    return false;
}

bool CProperty::RunChecks()
{
    // The checks run in page order and stop at the first failure, whose page is brought to the
    // front.
    if (!m_general->Validate()) {
        m_sheet->setCurrentWidget(m_general);
        return false;
    }
    CConfigNodeMaster* master = Master();
    if (master == nullptr)
        return true;
    // A nonzero result is the text id of the message to show. The PROFINET page is brought forward
    // only when it exists.
    if (const int message = SlaveTotalsMessage(m_modbusTcp, master->profinet, m_working)) {
        plat::MessageBoxId(message);
        if (m_profinet != nullptr)
            m_sheet->setCurrentWidget(m_profinet);
        return false;
    }
    for (CPropertyMapping* page : {static_cast<CPropertyMapping*>(m_input), static_cast<CPropertyMapping*>(m_output)})
        if (page != nullptr && !page->StoreTableSettings()) {
            m_sheet->setCurrentWidget(page);
            return false;
        }
    return true;
}

bool CProperty::CommitAndStore()
{
    CConfigNodeMaster* master = Master();
    // Slaves, and windows without a document, have nothing to commit and count as stored.
    if (master == nullptr || m_env.document == nullptr)
        return true;
    CConfigManager& network = m_env.document->Network();
    // Checked before the commit, which makes this master the owner of every node it keeps.
    DropForeignEntries(network, *master, m_working);
    CommitScanList(network, *master, m_working);
    bool stored = true;
    if (m_modbusTcpPage != nullptr)
        m_modbusTcpPage->Store();
    if (m_deviceNetMs != nullptr)
        stored = m_deviceNetMs->Store();
    if (m_profinet != nullptr)
        m_profinet->Store();
    if (m_deviceNet != nullptr)
        stored = m_deviceNet->Store();
    return stored;
}

void CProperty::OnOK()
{
    if (m_applying || !NodeStillThere())
        return;
    if (!RunChecks() || !CommitAndStore())
        return;
    QDialog::done(QDialog::Accepted);
}

void CProperty::OnCancel()
{
    if (m_applying)
        return;
    if (node != nullptr && m_env.document != nullptr) {
        if (CConfigNodeMaster* master = Master())
            RestoreScanListOwners(m_env.document->Network(), *master, m_working);
        // A DeviceNet slave in mode 1 gets its node address back as its MAC id in text: MAC id 5
        // gives "5".
        if (node->deviceNetSlave.slaveMode == 1)
            node->deviceNetSlave.nodeAddress = std::to_string(node->macId);
    }
    // Cancel also closes with Accepted, the same result OK gives.
    QDialog::done(QDialog::Accepted);
}

void CProperty::OnApply()
{
    if (m_applying || Master() == nullptr || m_env.document == nullptr || m_env.link == nullptr || !NodeStillThere())
        return;
    m_applying = true;
    // The guard clears m_applying on every return below, including the early ones.
    struct Guard {
        bool& flag;
        ~Guard() { flag = false; }
    } guard{m_applying};

    if (!RunChecks())
        return;
    bool stored = CommitAndStore();
    // The defaults are filled in for a Modbus TCP gateway with an empty packet timeout even when a
    // page's Store failed, since this runs before that result is checked.
    if (m_modbusTcp && node->deviceNet.explicitPacketTimeout.empty())
        SetDeviceNetDefaults(node->deviceNet, node->macId);
    if (!stored)
        return;
    CConfigManager& network = m_env.document->Network();
    std::vector<tagSCANNODEINFO*> entries = EntriesToSend(network, m_working, m_env.link->gatewayModel);
    WindowMessages messages;
    NoGatewayLink none;
    // Without a gateway interface, the calls go to a local NoGatewayLink instead.
    GatewayCalls& link = m_env.gateway ? *m_env.gateway : static_cast<GatewayCalls&>(none);
    // Each call waits for the gateway over this window, which keeps painting; Cancel gives it up.
    WaitingGatewayCalls waiting(link, this);
    ApplyDownload download(waiting, messages, *m_env.link, m_env.document->online, network);
    // The download may run the Modbus gateway search over this window; the search counts as done
    // only when that dialog ends with OK.
    download.runGatewaySearch = [this, &link] {
        SearchModbusGateway search(*m_env.link, link, this);
        return plat::ExecDialog(search) == plat::IDOK;
    };
    // Whenever the download calls onlineLeft, all views of the document are updated.
    download.onlineLeft = [this] { m_env.document->UpdateAllViews(); };
    download.Download(*node, m_modbusTcp, std::move(entries));
}
