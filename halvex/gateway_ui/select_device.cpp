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
#include <QTimer>
#include <QVBoxLayout>

using namespace gw;

namespace {

QString textOr(int id, const char* fallback)
{
    const QString t = plat::Text(id);
    return t.isEmpty() ? QString::fromLatin1(fallback) : t;
}

}  // namespace

CSelectDevice::CSelectDevice(gw::DeviceSelection& selection, QWidget* parent) : QDialog(parent), m_selection(selection)
{
    setWindowTitle(QStringLiteral("Select device"));
    setObjectName(QStringLiteral("CSelectDevice"));

    const QString address = QStringLiteral("255.255.255.255");
    m_list = gwui::MakeDeviceList(this,
                                  {{plat::Text(halvex::texts::kIpAddress), 120, address},
                                   {plat::Text(halvex::texts::kMacAddress), 150, QStringLiteral("DD-DD-DD-DD-DD-DD")},
                                   {plat::Text(halvex::texts::kDeviceName), 120, QStringLiteral("wwwwwwwwwwwwwwww")},
                                   {plat::Text(halvex::texts::kColumnGatewayAddress), 120, address},
                                   {plat::Text(halvex::texts::kSubnetMask), 120, address}},
                                  [this](int row) { OnClickList(row); });
    m_list->setObjectName(QStringLiteral("list1001"));
    m_list->setMinimumHeight(180);

    m_status = gwui::MakeSearchStatus(this, textOr(halvex::texts::kSearching, "Searching"), textOr(halvex::texts::kSearchCompleted, "Search completed"));
    m_progress = gwui::MakeSearchProgress(this, QStringLiteral("progress1015"));

    m_refresh = new QPushButton(QStringLiteral("Refresh"), this);
    m_refresh->setObjectName(QStringLiteral("button1073"));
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

    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &CSelectDevice::OnTimer);
}

CSelectDevice::~CSelectDevice()
{
    m_timer->stop();
    if (m_search)
        m_search->Stop();
}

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
    m_selection.selectedDevice = -1;
    startSearch();
}

void CSelectDevice::OnRefresh()
{
    m_status->setText(textOr(halvex::texts::kSearching, "Searching"));
    startSearch();
}

bool CSelectDevice::searching() const
{
    return m_search && m_timer->isActive();
}

void CSelectDevice::startSearch()
{
    // The captures of the search before are joined; what they found and not yet showed is dropped
    // by the new generation number.
    stopSearch();
    ++m_generation;
    m_nTimerTicks = 0;
    m_selection.selectedDevice = -1;
    m_list->clearSelection();
    m_list->setRowCount(0);
    m_selection.BeginDeviceTable();

    std::vector<plat::NetAdapter> adapters;
    std::string error;
    if (!m_selection.LoadAdapters(&adapters, &error)) {
        plat::MessageBoxId(halvex::texts::kAdapterListError, plat::Buttons::Ok, plat::Icon::None, QString::fromLocal8Bit(error.c_str()));
        m_refresh->setEnabled(true);
        m_ok->setEnabled(true);
        return;
    }
    const GatewayIdentity identity = GatewayIdentity::Load();
    m_search = std::make_unique<dcp::DcpSearch>(
        [identity](const dcp::IdentifyResponse& r) { return dcp::AcceptedByHalvex(r, identity); });
    const int generation = m_generation;
    m_search->onFound = [this, generation](const dcp::FoundDevice& d) {
        // On a capture thread: the dialog records the device on its own thread.
        m_found.Post([this, generation, d] { addDevice(generation, d); });
    };
    m_search->Start(adapters);
    m_refresh->setEnabled(false);
    m_ok->setEnabled(false);
    // The bar keeps its place from the search before: its steps go on from there.
    m_progress->setRange(0, 100);
    m_timer->start(m_nTickMs);
}

void CSelectDevice::stopSearch()
{
    if (m_search)
        m_search->Stop();
    // Devices found before the stop reach the list now.
    m_found.DeliverPending();
}

void CSelectDevice::addDevice(int generation, const dcp::FoundDevice& d)
{
    if (generation != m_generation)
        return;
    const int row = m_selection.RecordFoundDevice(d);
    if (row < 0)
        return;  // the table is full; further answers are ignored
    m_bDeviceFound = true;
    gwui::InsertDeviceRow(m_list, row,
                          {plat::FromRaw(d.response.ip), QString::fromLatin1(d.response.macText().c_str()),
                           plat::FromRaw(d.response.stationName), plat::FromRaw(d.response.gateway),
                           plat::FromRaw(d.response.mask)});
}

void CSelectDevice::OnTimer()
{
    ++m_nTimerTicks;
    if (m_nTimerTicks < m_nSearchTicks) {
        // A step past the end starts the bar over from its beginning.
        const int next = m_progress->value() + 100 / std::max(1, m_nSearchTicks - 1);
        m_progress->setValue(next > 100 ? next % 100 : next);
        return;
    }
    finishSearch(true);
}

void CSelectDevice::finishSearch(bool noticeWhenEmpty)
{
    m_timer->stop();
    stopSearch();
    m_progress->setValue(100);
    m_status->setText(textOr(halvex::texts::kSearchCompleted, "Search completed"));
    m_refresh->setEnabled(true);
    m_ok->setEnabled(true);
    if (noticeWhenEmpty && !m_bDeviceFound && !m_bNoDeviceNoticeShown) {
        m_bNoDeviceNoticeShown = true;
        plat::MessageBoxId(halvex::texts::kSearchAgain);
    }
}

void CSelectDevice::OnClickList(int clicked)
{
    gw::DeviceSelection& s = m_selection;
    const int row = s.ValidRow(clicked);
    s.selectedDevice = row;
    if (row < 0) {
        m_list->clearSelection();
        return;
    }
    const gw::ListedDevice& d = s.listed[size_t(row)];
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
    if (m_timer->isActive())
        finishSearch(false);
    else
        stopSearch();
    const int row = m_selection.ValidRow(m_selection.selectedDevice);
    if (row < 0) {
        plat::MessageBoxId(halvex::texts::kSelectDevice);
        return;
    }
    if (m_bViewInfoMode) {
        if (plat::MessageBoxId(halvex::texts::kViewMayDisconnectPlc, plat::Buttons::YesNo) != plat::IDYES)
            return;
        showDeviceInformation(row);
    }
    if (m_bReturnMode) {
        QDialog::done(QDialog::Accepted);
        return;
    }
    if (sendPlainPick())
        QDialog::done(QDialog::Accepted);
}

void CSelectDevice::OnCancel()
{
    m_timer->stop();
    stopSearch();
    QDialog::done(QDialog::Rejected);
}

void CSelectDevice::showDeviceInformation(int row)
{
    const gw::DeviceSelection& s = m_selection;
    CDeviceVersion info({QByteArray::fromStdString(s.deviceIp), QByteArray::fromStdString(s.deviceMac),
                         QByteArray::fromStdString(s.stationNames[size_t(row)])});
    info.queryOptions = m_queryOptions;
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
    std::copy(d.mac.begin(), d.mac.end(), s.browsedMac.begin());
    if (m_pAssignDialog)
        m_pAssignDialog->ApplyPickedDevice(QByteArray::fromStdString(plat::FormatMac(d.mac)), QByteArray::fromStdString(d.ip),
                                           QByteArray::fromStdString(s.stationNames[size_t(row)]),
                                           QByteArray::fromStdString(d.mask), QByteArray::fromStdString(d.gateway));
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
