/*
 * Searches for Modbus TCP gateways by broadcasting the search request from each local IPv4
 * address, with one socket and one timer per address. It lists the distinct replies and hands the
 * picked gateway to the link selection. Each tick runs one round in RunTick: send, wait, read
 * replies, and list them once any record exists. The round count m_ticks is shared by all
 * addresses. The first listing pushes m_ticks past kRounds, so every other timer ends at its next
 * tick; without replies the timers end once kRounds is passed. OnRefresh resets all state and
 * starts again.
 */
#include "search_modbus_gateway.h"

#include "device_version.h"

#include "druvon/texts.h"
#include "platform/core/pause.h"
#include "platform/ui/prompt.h"
#include "platform/core/texts.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

using druvon::CDeviceVersion;

namespace {

// The timer period before plat::PauseScale scales it.
constexpr int kTickMs = 1000;
// One pause after each step, so a round whose send succeeds spends three pauses, 900 ms unscaled.
constexpr int kWaitMs = 300;
// How long each Receive waits; a round's reading stops at the first wait that brings nothing.
constexpr int kReceiveTimeoutMs = 350;
// At most this many datagrams are read per round, so that a flood cannot hold the window.
constexpr int kMaxDatagramsPerRound = 64;

const plat::Ipv4 kBroadcast{0xFFFFFFFFu};

}  // namespace

SearchModbusGateway::SearchModbusGateway(LinkSelection& link, GatewayCalls& gateway, QWidget* parent)
    : QDialog(parent), m_link(link), m_gateway(gateway)
{
    setWindowTitle(QStringLiteral("Search"));
    m_list = new QTreeWidget;
    m_list->setObjectName(QStringLiteral("results"));
    m_list->setRootIsDecorated(false);
    m_list->setAllColumnsShowFocus(true);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    const struct {
        int textId;
        int width;
    } columns[] = {{druvon::texts::kColumnNumber, 45}, {druvon::texts::kColumnSerialNumber, 95}, {druvon::texts::kColumnDevice, 97}, {druvon::texts::kIpAddress, 93}, {druvon::texts::kMacAddress, 130}, {druvon::texts::kColumnVersion, 65}};
    QStringList titles;
    for (const auto& c : columns)
        titles << plat::Text(c.textId);
    m_list->setHeaderLabels(titles);
    for (int i = 0; i < 6; ++i) {
        m_list->setColumnWidth(i, columns[i].width);
        m_list->headerItem()->setTextAlignment(i, Qt::AlignCenter);
    }
    m_list->setStyleSheet(QStringLiteral("QTreeView::item { border-right: 1px solid #d0d0d0; border-bottom: 1px solid #d0d0d0; }"));
    m_list->setMinimumSize(540, 180);
    connect(m_list, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { OnClickList(item); });

    m_progress = new QProgressBar;
    m_progress->setObjectName(QStringLiteral("progress"));
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    m_state = new QLabel(plat::Text(druvon::texts::kSearching));
    m_state->setObjectName(QStringLiteral("state"));

    m_refresh = new QPushButton(QStringLiteral("Refresh"));
    m_refresh->setObjectName(QStringLiteral("refresh"));
    m_ok = new QPushButton(QStringLiteral("Selected"));
    m_ok->setObjectName(QStringLiteral("ok"));
    m_ok->setEnabled(false);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("cancel"));
    connect(m_refresh, &QPushButton::clicked, this, &SearchModbusGateway::OnRefresh);
    connect(m_ok, &QPushButton::clicked, this, &SearchModbusGateway::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_state, 1);
    buttons->addWidget(m_refresh);
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_progress);
    layout->addLayout(buttons);

    for (int i = 0; i < kMaxAddresses; ++i) {
        m_timers[size_t(i)] = new QTimer(this);
        connect(m_timers[size_t(i)], &QTimer::timeout, this, [this, i] { OnTimer(i); });
    }
}

SearchModbusGateway::~SearchModbusGateway()
{
    for (QTimer* t : m_timers)
        t->stop();
}

void SearchModbusGateway::showEvent(QShowEvent* event)
{
    // The first show collects the addresses and starts the search; later shows do not restart it.
    if (!m_initialised)
        OnInitDialog();
    QDialog::showEvent(event);
}

void SearchModbusGateway::CollectAddresses()
{
    m_addresses = plat::LocalIpv4Addresses(kMaxAddresses);
}

void SearchModbusGateway::OnInitDialog()
{
    m_initialised = true;
    CollectAddresses();
    if (m_bInfoMode)
        m_ok->setText(plat::Text(druvon::texts::kReadButton));
    StartSearch();
}

void SearchModbusGateway::StartSearch()
{
    // Example: a scale of 0.5 gives 500 ms. The floor of 1 keeps a scale of 0 from giving a 0 ms
    // timer.
    const int interval = std::max(1, int(kTickMs * plat::PauseScale()));
    for (size_t i = 0; i < m_addresses.size(); ++i) {
        // A socket that cannot be set up leaves its address without answers; its timer still runs.
        if (!m_sockets[i].Open(m_addresses[i], kSearchLocalPort))
            m_sockets[i].Close();
        m_progress->setRange(0, 100);
        m_ok->setEnabled(false);
        m_refresh->setEnabled(false);
        m_timers[i]->start(interval);
    }
}

bool SearchModbusGateway::Searching() const
{
    return std::any_of(m_timers.begin(), m_timers.end(), [](const QTimer* t) { return t->isActive(); });
}

void SearchModbusGateway::StepProgress()
{
    // Adds 20 and wraps past the maximum: 90 becomes 10, while 80 becomes exactly 100.
    int v = m_progress->value() + 20;
    if (v > m_progress->maximum())
        v -= m_progress->maximum();
    m_progress->setValue(v);
}

void SearchModbusGateway::StopTimer(int index)
{
    m_timers[size_t(index)]->stop();
}

void SearchModbusGateway::OnTimer(int index)
{
    // A tick that arrives while another is still running, as from an event loop entered inside
    // RunTick, is queued once per index instead of nesting. The outer call then runs each queued
    // index whose timer is still active, so a timer that ListResults or EndSearch stopped
    // meanwhile is skipped.
    if (m_inTick) {
        if (std::find(m_pendingTicks.begin(), m_pendingTicks.end(), index) == m_pendingTicks.end())
            m_pendingTicks.push_back(index);
        return;
    }
    m_inTick = true;
    RunTick(index);
    while (!m_pendingTicks.empty()) {
        const int next = m_pendingTicks.front();
        m_pendingTicks.erase(m_pendingTicks.begin());
        if (m_timers[size_t(next)]->isActive())
            RunTick(next);
    }
    m_inTick = false;
}

void SearchModbusGateway::RunTick(int index)
{
    // One count for all addresses together, so with two addresses each gets about half of kRounds.
    ++m_ticks;
    if (m_ticks > kRounds) {
        EndSearch(index);
        return;
    }
    StepProgress();
    plat::Pause(kWaitMs);
    plat::UdpBroadcastSocket& socket = m_sockets[size_t(index)];
    // If the broadcast fails, the round ends here: it still counts toward kRounds, but nothing is
    // read.
    if (socket.SendTo(kBroadcast, kSearchServicePort, kGatewaySearchRequest.data(), kGatewaySearchRequest.size()) !=
        plat::NetStatus::Ok)
        return;
    StepProgress();
    plat::Pause(kWaitMs);
    ReceiveReplies(index);
    StepProgress();
    plat::Pause(kWaitMs);
    if (!m_records.empty())
        ListResults(index);
}

void SearchModbusGateway::ReceiveReplies(int index)
{
    plat::UdpBroadcastSocket& socket = m_sockets[size_t(index)];
    int number = 0;
    for (int n = 0; n < kMaxDatagramsPerRound; ++n) {
        uint8_t buffer[512];
        size_t length = 0;
        if (socket.Receive(buffer, sizeof buffer, &length, kReceiveTimeoutMs) != plat::NetStatus::Ok || length == 0)
            return;
        // Clamped so the parser never reads past the buffer, even if Receive reports a larger
        // length.
        const auto fields = ParseGatewaySearchReply(buffer, std::min(length, sizeof buffer));
        if (!fields)
            continue;
        ++number;
        char no[16];
        // Numbers count the valid replies of this round only, right-aligned in two places: the
        // third is " 3".
        std::snprintf(no, sizeof no, "%2d", number);
        // Every reply gets the same model text from the string table in the device column; the
        // spare text stays empty.
        m_records.push_back({no, fields->serialNumber, plat::TextBytes(druvon::texts::kModelRq720HbTe).toStdString(),
                             fields->ipAddress, fields->macAddress, fields->version, {}});
    }
}

void SearchModbusGateway::ListResults(int index)
{
    StopTimer(index);
    // Every other address's timer ends at its next tick.
    m_ticks = kRounds * int(m_addresses.size());
    StepProgress();
    plat::Pause(kWaitMs);
    m_list->clear();
    m_rowRecords.clear();
    // Rebuilt from all records. m_rowRecords maps each shown row to its record: with records A, B
    // and a repeat of A, rows 0 and 1 map to records 0 and 1.
    for (size_t i = 0; i < m_records.size(); ++i) {
        if (!IsNewResult(m_records, i))
            continue;
        const SearchResultRecord& r = m_records[i];
        auto* row = new QTreeWidgetItem(m_list);
        const std::string* texts[] = {&r.number, &r.serialNumber, &r.device, &r.ipAddress, &r.macAddress, &r.version};
        for (int c = 0; c < 6; ++c) {
            row->setText(c, QString::fromLatin1(texts[c]->c_str()));
            row->setTextAlignment(c, Qt::AlignCenter);
        }
        m_rowRecords.push_back(i);
    }
    m_found = true;
    ShowCompleted();
}

void SearchModbusGateway::EndSearch(int index)
{
    StopTimer(index);
    ShowCompleted();
    // The no-device message shows at most once per dialog, and only while no search of it has
    // listed anything. Every ending timer still shows the completed state.
    if (!m_found && !m_messageShown) {
        m_messageShown = true;
        plat::MessageBoxId(druvon::texts::kSearchAgain);
    }
}

// The search's end as the user sees it, in one step with no pause in it: the list already holds
// every row found, so "Search completed" never shows beside a list still to be filled.
void SearchModbusGateway::ShowCompleted()
{
    m_progress->setValue(100);
    m_refresh->setEnabled(true);
    m_state->setText(plat::Text(druvon::texts::kSearchCompleted));
}

void SearchModbusGateway::OnClickList(QTreeWidgetItem* item)
{
    // A click on no item, or on a row without a record, is ignored and leaves the pick and OK as
    // they were.
    const int row = item ? m_list->indexOfTopLevelItem(item) : -1;
    if (row < 0 || size_t(row) >= m_rowRecords.size())
        return;
    m_selected = row;
    m_ok->setEnabled(true);
    const SearchResultRecord& r = m_records[m_rowRecords[size_t(row)]];
    // The record's texts reach the link selection at the click itself, before OK.
    m_link.modbusSerialNumber = QByteArray::fromStdString(r.serialNumber);
    m_link.modbusDeviceName = QByteArray::fromStdString(r.device);
    m_link.modbusGatewayIp = QByteArray::fromStdString(r.ipAddress);
    m_link.modbusGatewayMac = QByteArray::fromStdString(r.macAddress);
    m_link.modbusFirmwareVersion = QByteArray::fromStdString(r.version);
}

void SearchModbusGateway::accept()
{
    // Without a valid pick, OK does nothing and the dialog stays open.
    if (m_selected < 0 || size_t(m_selected) >= m_rowRecords.size())
        return;
    if (m_bInfoMode) {
        const SearchResultRecord& r = m_records[m_rowRecords[size_t(m_selected)]];
        CDeviceVersion info(m_gateway, this);
        info.serialNumber = QString::fromStdString(r.serialNumber);
        info.ipAddress = QString::fromStdString(r.ipAddress);
        info.macAddress = QString::fromStdString(r.macAddress);
        info.version = QString::fromStdString(r.version);
        // The information dialog runs modally first, and the search dialog is accepted whatever it
        // returns.
        plat::ExecDialog(info);
    }
    QDialog::accept();
}

void SearchModbusGateway::OnRefresh()
{
    m_records.clear();
    m_rowRecords.clear();
    // Sockets are closed and every timer stopped before the addresses are collected again. Pending
    // ticks are dropped so none of the old search runs.
    for (auto& s : m_sockets)
        s.Close();
    for (QTimer* t : m_timers)
        t->stop();
    m_pendingTicks.clear();
    CollectAddresses();
    m_ticks = 0;
    m_state->setText(plat::Text(druvon::texts::kSearching));
    m_list->clear();
    m_progress->setValue(0);
    m_refresh->setEnabled(false);
    m_ok->setEnabled(false);
    m_selected = -1;
    StartSearch();
}
