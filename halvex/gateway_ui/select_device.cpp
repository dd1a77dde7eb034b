/*
 * Implements the "Select device" dialog over a shared gw::DeviceSelection. A gwui::DcpSearchRun,
 * set up with Halvex's texts, acceptor and row layout, runs the timed DCP search and fills the
 * list. A click records the pick in the selection, and OK ends the search and acts on the pick by
 * mode. In view-information mode OK first shows CDeviceVersion with a temporary station name set
 * around its query. In plain mode it hands the pick to the assignment dialog and sends a DCP Get
 * before closing.
 */
#include "select_device.h"

#include "gateway/dcp_steps.h"
#include "gateway/gateway_identity.h"
#include "gateway_ui/device_list.h"
#include "halvex/gateway_ui/device_version_dialog.h"
#include "halvex/gateway_ui/select_device_steps.h"
#include "halvex/gateway_ui/set_ip_name.h"
#include "halvex/texts.h"
#include "platform/ui/prompt.h"
#include "platform/net/raw_ethernet.h"
#include "platform/core/texts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using halvex::CDeviceVersion;

using namespace gw;

namespace {

// An empty text for the id falls back to the fixed English string.
QString textOr(int id, const char* fallback)
{
    const QString t = plat::Text(id);
    return t.isEmpty() ? QString::fromLatin1(fallback) : t;
}

// Halvex's search: its gateways, its row texts and messages; the bar goes on from the search
// before, and OK waits only for the search's end.
gwui::DcpSearchRun::Program halvexSearch()
{
    gwui::DcpSearchRun::Program p;
    p.searchingText = textOr(halvex::texts::kSearching, "Searching");
    p.completedText = textOr(halvex::texts::kSearchCompleted, "Search completed");
    p.bar = gwui::DcpSearchRun::Bar::GoesOn;
    p.ok = gwui::DcpSearchRun::Ok::WhenIdle;
    // Each call loads GatewayIdentity once and returns a filter that keeps that copy for every
    // response it judges.
    p.acceptor = [] {
        const GatewayIdentity identity = GatewayIdentity::Load();
        return [identity](const dcp::IdentifyResponse& r) { return dcp::AcceptedByHalvex(r, identity); };
    };
    // The columns follow the header order set in the constructor: IP, MAC, name, gateway, mask.
    // The row index is not used.
    p.rowTexts = [](int, const dcp::FoundDevice& d) {
        return QStringList{plat::FromRaw(d.response.ip), QString::fromLatin1(d.response.macText().c_str()),
                           plat::FromRaw(d.response.stationName), plat::FromRaw(d.response.gateway),
                           plat::FromRaw(d.response.mask)};
    };
    p.adaptersFailed = [](const std::string& error) {
        plat::MessageBoxId(halvex::texts::kAdapterListError, plat::Buttons::Ok, plat::Icon::None, QString::fromLocal8Bit(error.c_str()));
    };
    p.nothingFound = [] { plat::MessageBoxId(halvex::texts::kSearchAgain); };
    return p;
}

}  // namespace

CSelectDevice::CSelectDevice(gw::DeviceSelection& selection, QWidget* parent)
    : QDialog(parent), m_selection(selection), m_run(*this, selection, halvexSearch())
{
    setWindowTitle(QStringLiteral("Select device"));
    setObjectName(QStringLiteral("CSelectDevice"));

    const QString address = QStringLiteral("255.255.255.255");
    // Each column is given its title, width and sample text in the same order as rowTexts.
    m_list = gwui::MakeDeviceList(this,
                                  {{plat::Text(halvex::texts::kIpAddress), 120, address},
                                   {plat::Text(halvex::texts::kMacAddress), 150, QStringLiteral("DD-DD-DD-DD-DD-DD")},
                                   {plat::Text(halvex::texts::kDeviceName), 120, QStringLiteral("wwwwwwwwwwwwwwww")},
                                   {plat::Text(halvex::texts::kColumnGatewayAddress), 120, address},
                                   {plat::Text(halvex::texts::kSubnetMask), 120, address}},
                                  [this](int row) { OnClickList(row); });
    m_list->setObjectName(QStringLiteral("list1001"));
    m_list->setMinimumHeight(180);

    m_status = gwui::MakeSearchStatus(this, m_run.program().searchingText, m_run.program().completedText);
    m_progress = gwui::MakeSearchProgress(this, QStringLiteral("progress1015"));

    m_refresh = new QPushButton(QStringLiteral("Refresh"), this);
    m_refresh->setObjectName(QStringLiteral("button1073"));
    // This OK button reads "Sign In" unless view-information mode renames it in OnInitDialog.
    m_ok = new QPushButton(QStringLiteral("Sign In"), this);
    m_ok->setObjectName(QStringLiteral("button1"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("button2"));
    connect(m_refresh, &QPushButton::clicked, this, &CSelectDevice::OnRefresh);
    connect(m_ok, &QPushButton::clicked, this, &CSelectDevice::OnOK);
    connect(m_cancel, &QPushButton::clicked, this, &CSelectDevice::OnCancel);

    auto* statusRow = new QHBoxLayout;
    statusRow->addWidget(m_status);
    statusRow->addWidget(m_progress, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_refresh);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(statusRow);
    layout->addLayout(buttons);
}

CSelectDevice::~CSelectDevice() = default;

int CSelectDevice::exec()
{
    if (!m_initialised)
        OnInitDialog();
    return QDialog::exec();
}

// ---- Search ----

void CSelectDevice::OnInitDialog()
{
    m_initialised = true;
    if (m_bViewInfoMode)
        m_ok->setText(textOr(halvex::texts::kViewButton, "View"));
    // The pick is cleared before the search starts, so OK needs a click on this run's list.
    m_selection.selectedDevice = -1;
    m_run.Start(m_nTickMs, m_nSearchTicks);
}

void CSelectDevice::OnRefresh()
{
    // Refresh restarts the same run with the same tick period and count.
    m_run.Refresh(m_nTickMs, m_nSearchTicks);
}

void CSelectDevice::OnClickList(int clicked)
{
    gw::DeviceSelection& s = m_selection;
    // A negative row, including -1 for a click beside every row, clears both the pick and the
    // list's highlight.
    const int row = s.ValidRow(clicked);
    s.selectedDevice = row;
    if (row < 0) {
        m_list->clearSelection();
        return;
    }
    const gw::ListedDevice& d = s.listed[size_t(row)];
    // Return mode also copies the addresses, the MAC and the row into the fields the transfers
    // read. The picked addresses are set in every mode, and then OK is enabled.
    if (m_bReturnMode) {
        s.deviceIp = d.ip;
        s.returnRow = row;
        s.deviceMask = d.mask;
        s.deviceGateway = d.gateway;
        s.deviceMac = plat::FormatMac(d.mac);
    }
    s.pickedIp = d.ip;
    s.pickedMask = d.mask;
    s.pickedGateway = d.gateway;
    m_ok->setEnabled(true);
}

void CSelectDevice::OnOK()
{
    // The search ends before the pick is checked, even when OK then stops for lack of a pick.
    m_run.EndForPick();
    const int row = m_selection.ValidRow(m_selection.selectedDevice);
    if (row < 0) {
        plat::MessageBoxId(halvex::texts::kSelectDevice);
        return;
    }
    // View mode asks first, and any answer but Yes leaves the dialog open. After the information
    // dialog closes, OK goes on to the return-mode or plain-mode step.
    if (m_bViewInfoMode) {
        if (plat::MessageBoxId(halvex::texts::kViewMayDisconnectPlc, plat::Buttons::YesNo) != plat::IDYES)
            return;
        showDeviceInformation(row);
    }
    if (m_bReturnMode) {
        QDialog::done(QDialog::Accepted);
        return;
    }
    // In plain mode the dialog stays open when the pick is gone or the Get cannot be sent.
    if (sendPlainPick())
        QDialog::done(QDialog::Accepted);
}

void CSelectDevice::OnCancel()
{
    // Cancel abandons the search rather than ending it for a pick.
    m_run.Abandon();
    QDialog::done(QDialog::Rejected);
}

void CSelectDevice::showDeviceInformation(int row)
{
    const gw::DeviceSelection& s = m_selection;
    // The target takes deviceIp and deviceMac, which OnClickList fills only in return mode, and
    // the station name of the picked row.
    CDeviceVersion info({QByteArray::fromStdString(s.deviceIp), QByteArray::fromStdString(s.deviceMac),
                         QByteArray::fromStdString(s.stationNames[size_t(row)])});
    info.queryOptions = m_queryOptions;
    // The steps object lives only for this call. The hooks capture it by reference and run inside
    // ExecDialog, around the dialog's query: the temporary name is set before it and restored
    // after it.
    SelectDeviceSteps steps(m_selection);
    steps.options.setWaitMs = m_nSetWaitMs;
    info.beforeQuery = [&steps] { steps.AssignTemporaryStationName(); };
    info.afterQuery = [&steps] { steps.RestoreStationName(); };
    plat::ExecDialog(info);
}

bool CSelectDevice::sendPlainPick()
{
    gw::DeviceSelection& s = m_selection;
    const int row = s.ValidRow(s.selectedDevice);
    if (row < 0)
        return false;
    const gw::ListedDevice& d = s.listed[size_t(row)];
    // The MAC is stored in browsedMac before the Get, so it is kept even when the send fails.
    std::copy(d.mac.begin(), d.mac.end(), s.browsedMac.begin());
    if (m_pAssignDialog)
        m_pAssignDialog->ApplyPickedDevice(QByteArray::fromStdString(plat::FormatMac(d.mac)), QByteArray::fromStdString(d.ip),
                                           QByteArray::fromStdString(s.stationNames[size_t(row)]),
                                           QByteArray::fromStdString(d.mask), QByteArray::fromStdString(d.gateway));
    // Only Sent lets the dialog close and unlocks the assignment controls.
    switch (TargetAndSendGet(s, d)) {
    case GetSent::Sent:
        break;
    case GetSent::AdapterGone:
        plat::MessageBoxId(halvex::texts::kAdapterGone);
        return false;
    case GetSent::SendFailed:
        plat::MessageBoxId(halvex::texts::kSendFailed);
        return false;
    }
    if (m_pAssignDialog)
        m_pAssignDialog->EnableAssignControls();
    return true;
}
