#include "select_device.h"

#include "halvex/gateway/device_version_dialog.h"
#include "halvex/gateway/gateway_identity.h"
#include "halvex/gateway/set_ip_name.h"
#include "platform/pause.h"
#include "platform/prompt.h"
#include "platform/raw_ethernet.h"
#include "platform/texts.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <random>

using namespace gw;

namespace {

constexpr int kColumnWidths[] = {120, 150, 120, 120, 120};
constexpr int kColumnHeadings[] = {61619, 61661, 61662, 61663, 61620};

QString textOr(int id, const char* fallback)
{
    const QString t = plat::Text(id);
    return t.isEmpty() ? QString::fromLatin1(fallback) : t;
}

// Clicks on the list, on a row or beside every row (-1).
class ListClicks : public QObject {
public:
    ListClicks(QTableWidget* list, std::function<void(int)> onClick) : QObject(list), m_list(list), m_onClick(std::move(onClick)) {}

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
            const QModelIndex index = m_list->indexAt(static_cast<QMouseEvent*>(e)->position().toPoint());
            m_onClick(index.isValid() ? index.row() : -1);
        }
        return false;
    }

private:
    QTableWidget* m_list;
    std::function<void(int)> m_onClick;
};

// A row of the last search, or -1.
int validRow(int row)
{
    return row >= 0 && row < g_nFoundDevices && row < kMaxFoundDevices ? row : -1;
}

uint32_t drawRandom()
{
    static std::mt19937 generator{std::random_device{}()};
    return uint32_t(generator());
}

}  // namespace

CSelectDevice::CSelectDevice(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Select device"));
    setObjectName(QStringLiteral("CSelectDevice"));

    m_list = new QTableWidget(0, 5, this);
    m_list->setObjectName(QStringLiteral("list1001"));
    QStringList headings;
    for (int id : kColumnHeadings)
        headings << plat::Text(id);
    m_list->setHorizontalHeaderLabels(headings);
    m_list->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    m_list->verticalHeader()->hide();
    m_list->setShowGrid(true);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setWordWrap(false);
    // Each column at least as wide as its heading and the widest text it will show.
    const QFontMetrics fm = m_list->fontMetrics();
    const QString samples[] = {QStringLiteral("255.255.255.255"), QStringLiteral("DD-DD-DD-DD-DD-DD"),
                               QStringLiteral("wwwwwwwwwwwwwwww"), QStringLiteral("255.255.255.255"),
                               QStringLiteral("255.255.255.255")};
    int total = 0;
    for (int c = 0; c < 5; ++c) {
        const int w = std::max({kColumnWidths[c], fm.horizontalAdvance(headings[c]) + 24,
                                fm.horizontalAdvance(samples[c]) + 16});
        m_list->setColumnWidth(c, w);
        total += w;
    }
    m_list->setMinimumWidth(total + 2 * m_list->frameWidth() + 4);
    m_list->setMinimumHeight(180);
    m_list->viewport()->installEventFilter(new ListClicks(m_list, [this](int row) { OnClickList(row); }));

    m_status = new QLabel(textOr(61667, "Searching"), this);
    m_status->setMinimumWidth(std::max(m_status->fontMetrics().horizontalAdvance(textOr(61667, "Searching")),
                                       m_status->fontMetrics().horizontalAdvance(textOr(61668, "Search completed"))));
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("progress1015"));
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);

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
        m_ok->setText(textOr(61660, "View"));
    g_nSelectedDevice = -1;
    startSearch();
}

void CSelectDevice::OnRefresh()
{
    m_status->setText(textOr(61667, "Searching"));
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
    g_nSelectedDevice = -1;
    m_list->clearSelection();
    m_list->setRowCount(0);
    BeginDeviceTable();

    std::vector<plat::NetAdapter> adapters;
    std::string error;
    if (!LoadAdapters(&adapters, &error)) {
        plat::MessageBoxId(61823, plat::Buttons::Ok, plat::Icon::None, QString::fromLocal8Bit(error.c_str()));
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
        QMetaObject::invokeMethod(this, [this, generation, d] { addDevice(generation, d); }, Qt::QueuedConnection);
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
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void CSelectDevice::addDevice(int generation, const dcp::FoundDevice& d)
{
    if (generation != m_generation)
        return;
    const int row = RecordFoundDevice(d);
    if (row < 0)
        return;  // the table is full; further answers are ignored
    m_bDeviceFound = true;
    m_list->insertRow(row);
    const QString cells[] = {plat::FromRaw(d.response.ip), QString::fromLatin1(d.response.macText().c_str()),
                             plat::FromRaw(d.response.stationName), plat::FromRaw(d.response.gateway),
                             plat::FromRaw(d.response.mask)};
    for (int c = 0; c < 5; ++c) {
        auto* item = new QTableWidgetItem(cells[c]);
        item->setTextAlignment(Qt::AlignCenter);
        m_list->setItem(row, c, item);
    }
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
    m_status->setText(textOr(61668, "Search completed"));
    m_refresh->setEnabled(true);
    m_ok->setEnabled(true);
    if (noticeWhenEmpty && !m_bDeviceFound && !m_bNoDeviceNoticeShown) {
        m_bNoDeviceNoticeShown = true;
        plat::MessageBoxId(61669);
    }
}

void CSelectDevice::OnClickList(int clicked)
{
    const int row = validRow(clicked);
    g_nSelectedDevice = row;
    if (row < 0) {
        m_list->clearSelection();
        return;
    }
    const size_t r = size_t(row);
    if (m_bReturnMode) {
        g_strDeviceIP = g_aDeviceIp[r];
        g_nReturnRow = row;
        g_strDeviceMask = g_aDeviceMask[r];
        g_strDeviceGateway = g_aDeviceGateway[r];
        g_strDeviceMac = QByteArray::fromStdString(plat::FormatMac(g_aDeviceMac[r]));
    }
    g_strPickedIp = g_aDeviceIp[r];
    g_strPickedMask = g_aDeviceMask[r];
    g_strPickedGateway = g_aDeviceGateway[r];
    m_ok->setEnabled(true);
}

void CSelectDevice::OnOK()
{
    if (m_timer->isActive())
        finishSearch(false);
    else
        stopSearch();
    const int row = validRow(g_nSelectedDevice);
    if (row < 0) {
        plat::MessageBoxId(61664);
        return;
    }
    if (m_bViewInfoMode) {
        if (plat::MessageBoxId(61665, plat::Buttons::YesNo) != plat::IDYES)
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
    CDeviceVersion info({g_strDeviceIP, g_strDeviceMac, g_aDeviceStationName[size_t(row)]});
    info.queryOptions = m_queryOptions;
    CSelectDevice operations;
    operations.m_nSetWaitMs = m_nSetWaitMs;
    info.beforeQuery = [&operations] { operations.AssignTemporaryStationName(); };
    info.afterQuery = [&operations] { operations.RestoreStationName(); };
    plat::ExecDialog(info);
}

bool CSelectDevice::sendPlainPick()
{
    const int row = validRow(g_nSelectedDevice);
    if (row < 0)
        return false;
    const size_t r = size_t(row);
    const plat::MacAddress mac = g_aDeviceMac[r];
    const QByteArray macText = QByteArray::fromStdString(plat::FormatMac(mac));
    for (size_t i = 0; i < 6; ++i)
        g_anBrowsedMac[i] = mac[i];
    if (m_pAssignDialog)
        m_pAssignDialog->ApplyPickedDevice(macText, g_aDeviceIp[r], g_aDeviceStationName[r], g_aDeviceMask[r],
                                           g_aDeviceGateway[r]);
    g_strSendAdapter = g_aDeviceAdapter[r];
    g_abTargetMac = mac;
    plat::NetAdapter local;
    if (!LocalAddressOf(g_strSendAdapter, &local)) {
        plat::MessageBoxId(61672);
        return false;
    }
    const dcp::Frame get = dcp::BuildGet(g_abTargetMac, local.mac);
    if (!plat::SendRawFrame(g_strSendAdapter, get.data(), get.size())) {
        plat::MessageBoxId(61666);
        return false;
    }
    if (m_pAssignDialog)
        m_pAssignDialog->EnableAssignControls();
    return true;
}

// ---- Operations of the transfers and the device-information dialog ----

QByteArray CSelectDevice::MakeUniqueStationName()
{
    int row = validRow(g_nSelectedDevice);
    if (row < 0)
        row = validRow(g_nReturnRow);
    g_strOriginalStationName = row < 0 ? QByteArray() : g_aDeviceStationName[size_t(row)];
    auto taken = [](const QByteArray& name) {
        for (const QByteArray& n : g_aDeviceStationName) {
            if (n == name)
                return true;
        }
        return false;
    };
    int retries = 0;
    const QByteArray name = MakeTemporaryStationName(g_strOriginalStationName, taken, drawRandom, &retries);
    g_nNameRetry = retries;
    return name;
}

namespace {

// Sends one request to g_abTargetMac on g_strSendAdapter from that adapter's own address.
bool sendToTarget(const plat::NetAdapter& local, dcp::Frame (*build)(const dcp::MacAddress&, const dcp::MacAddress&))
{
    const dcp::Frame f = build(g_abTargetMac, local.mac);
    return plat::SendRawFrame(g_strSendAdapter, f.data(), f.size());
}

}  // namespace

bool CSelectDevice::AssignTemporaryStationName()
{
    // A new operation: whatever an earlier one saved is no longer what this one may restore.
    g_temporaryName = TemporaryNameRecord{};
    const int row = validRow(g_nSelectedDevice);
    if (row < 0) {
        plat::MessageBoxId(61664);
        return false;
    }
    const size_t r = size_t(row);
    g_strSendAdapter = g_aDeviceAdapter[r];
    g_abTargetMac = g_aDeviceMac[r];
    plat::NetAdapter local;
    if (!LocalAddressOf(g_strSendAdapter, &local)) {
        plat::MessageBoxId(61672);
        return false;
    }
    TemporaryNameRecord record;
    record.active = true;
    record.mac = g_abTargetMac;
    record.adapter = g_strSendAdapter;
    const bool pickedRow = row == g_nReturnRow && !g_strDeviceIP.isEmpty();
    record.ip = pickedRow ? g_strDeviceIP : g_aDeviceIp[r];
    record.mask = pickedRow ? g_strDeviceMask : g_aDeviceMask[r];
    record.gateway = pickedRow ? g_strDeviceGateway : g_aDeviceGateway[r];
    g_temporaryName = record;

    if (!sendToTarget(local, dcp::BuildGet)) {
        plat::MessageBoxId(61666);
        return false;
    }
    const QByteArray name = MakeUniqueStationName();
    g_temporaryName.originalName = g_strOriginalStationName;
    g_temporaryName.temporaryName = name;
    if (!sendToTarget(local, dcp::BuildIdentifyAll)) {
        plat::MessageBoxId(61666);
        return false;
    }
    plat::Pause(1000);
    const SetResult result =
        SendSetConfirmed(g_strSendAdapter, dcp::BuildSetName(g_abTargetMac, local.mac, name), g_abTargetMac, m_nSetWaitMs);
    if (result.outcome == SetOutcome::NotSent || result.outcome == SetOutcome::Refused) {
        plat::MessageBoxId(61670, plat::Buttons::Ok, plat::Icon::None, SetOutcomeText(result));
        return false;
    }
    // Also when unconfirmed: the device may carry the name, so the restore writes the old one back.
    g_temporaryName.nameChanged = true;
    return true;
}

bool CSelectDevice::RestoreStationName()
{
    const TemporaryNameRecord record = g_temporaryName;
    if (!record.active || !record.nameChanged)
        return true;  // no temporary name went out: nothing to put back
    g_strSendAdapter = record.adapter;
    g_abTargetMac = record.mac;
    plat::NetAdapter local;
    if (!LocalAddressOf(g_strSendAdapter, &local)) {
        plat::MessageBoxId(61672);
        return false;
    }
    if (!sendToTarget(local, dcp::BuildGet) || !sendToTarget(local, dcp::BuildIdentifyAll)) {
        plat::MessageBoxId(61666);
        return false;
    }
    plat::Pause(1000);
    const SetResult result = SendSetConfirmed(g_strSendAdapter, dcp::BuildSetName(record.mac, local.mac, record.originalName),
                                              record.mac, m_nSetWaitMs);
    if (result.outcome == SetOutcome::NotSent || result.outcome == SetOutcome::Refused) {
        plat::MessageBoxId(61670, plat::Buttons::Ok, plat::Icon::None, SetOutcomeText(result));
        return false;
    }
    return true;
}

bool CSelectDevice::RestoreIpParameters()
{
    const TemporaryNameRecord record = g_temporaryName;
    if (!record.active)
        return true;
    g_strSendAdapter = record.adapter;
    g_abTargetMac = record.mac;
    plat::Ipv4 ip, mask, gateway;
    if (!plat::ParseIpv4(record.ip.constData(), &ip))
        return false;
    plat::NetAdapter local;
    if (!LocalAddressOf(g_strSendAdapter, &local)) {
        plat::MessageBoxId(61672);
        return false;
    }
    if (!sendToTarget(local, dcp::BuildIdentifyAll)) {
        plat::MessageBoxId(61666);
        return false;
    }
    plat::Pause(1000);
    if (!plat::ParseIpv4(record.mask.constData(), &mask) || !plat::ParseIpv4(record.gateway.constData(), &gateway))
        return false;
    const SetResult result =
        SendSetConfirmed(g_strSendAdapter, dcp::BuildSetIp(record.mac, local.mac, ip, mask, gateway), record.mac, m_nSetWaitMs);
    if (result.outcome == SetOutcome::Refused) {
        plat::MessageBoxId(61674, plat::Buttons::Ok, plat::Icon::None, SetOutcomeText(result));
        return false;
    }
    return result.outcome != SetOutcome::NotSent;
}

int CSelectDevice::QueryDeviceMode()
{
    const DeviceModeResult r = gw::QueryDeviceMode(g_strDeviceIP, m_queryOptions);
    g_nDeviceQueryStatus = r.status;
    if (r.status != QueryStatus::Ok) {
        plat::MessageBoxId(QueryStatusMessage(r.status));
        return 80;
    }
    return r.canopenRole;
}
