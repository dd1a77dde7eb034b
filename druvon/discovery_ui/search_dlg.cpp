#include "search_dlg.h"

#include "druvon/texts.h"
#include "gateway/dcp_steps.h"
#include "gateway/gateway_identity.h"
#include "gateway_ui/device_list.h"
#include "platform/ui/prompt.h"
#include "platform/net/raw_ethernet.h"
#include "platform/core/texts.h"

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

namespace {

// The list's columns: heading id, width in pixels, and the widest text the column shows.
struct Column {
    int heading;
    int width;
    const char* widest;
};
constexpr Column kColumns[] = {
    {druvon::texts::kIpAddress, 120, "255.255.255.255"},    // IP Address
    {druvon::texts::kMacAddress, 150, "DD-DD-DD-DD-DD-DD"},  // MAC Address
    {druvon::texts::kDeviceName, 120, "wwwwwwwwwwwwwwww"},   // Device Name
    {druvon::texts::kDefaultGateway, 120, "255.255.255.255"},    // Default Gateway
    {druvon::texts::kSubnetMask, 120, "255.255.255.255"},    // Subnet Mask
};

QString cellText(const std::string& raw)
{
    return plat::FromRaw(raw);
}

}  // namespace

CSearch::CSearch(gw::DeviceSelection& selection, LinkSelection& link, QWidget* parent)
    : QDialog(parent), m_selection(selection), m_link(link)
{
    setWindowTitle(QStringLiteral("Search"));
    setObjectName(QStringLiteral("CSearch"));

    std::vector<gwui::DeviceColumn> columns;
    for (const Column& c : kColumns)
        columns.push_back({plat::Text(c.heading), c.width, QString::fromLatin1(c.widest)});
    m_list = gwui::MakeDeviceList(this, columns, [this](int row) { OnClickList(row); });
    m_list->setObjectName(QStringLiteral("list1032"));
    m_list->setMinimumHeight(200);

    m_status = gwui::MakeSearchStatus(this, plat::Text(druvon::texts::kSearching), plat::Text(druvon::texts::kSearchCompleted));  // "Searching", "Search completed"
    m_status->setObjectName(QStringLiteral("static1174"));
    m_progress = gwui::MakeSearchProgress(this, QStringLiteral("progress1172"));

    auto button = [this](const char* text, const char* name) {
        auto* b = new QPushButton(QString::fromLatin1(text), this);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    m_refresh = button("Refresh", "button1173");
    m_ok = button("Select", "button1");
    m_ok->setDefault(true);
    m_cancel = button("Cancel", "button2");
    connect(m_refresh, &QPushButton::clicked, this, &CSearch::OnRefresh);
    connect(m_ok, &QPushButton::clicked, this, &CSearch::OnOK);
    connect(m_cancel, &QPushButton::clicked, this, &CSearch::OnCancel);

    // The list above, the search state and its bar below it, the buttons at the foot.
    auto* grid = new QGridLayout(this);
    grid->addWidget(m_list, 0, 0, 1, 5);
    grid->addWidget(m_status, 1, 0);
    grid->addWidget(m_progress, 1, 1, 1, 4);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(0, 1);
    int column = 2;
    for (QPushButton* b : {m_refresh, m_ok, m_cancel})
        grid->addWidget(b, 2, column++);

    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &CSearch::OnTimer);
}

CSearch::~CSearch()
{
    m_timer->stop();
    m_search.reset();  // joins every capture
}

int CSearch::exec()
{
    if (!m_initialised)
        OnInitDialog();
    return QDialog::exec();
}

bool CSearch::searching() const
{
    return m_timer->isActive();
}

// ---- The search ----

void CSearch::OnInitDialog()
{
    m_initialised = true;
    startSearch();
}

void CSearch::OnRefresh()
{
    m_status->setText(plat::Text(druvon::texts::kSearching));  // "Searching"
    startSearch();
}

void CSearch::startSearch()
{
    // Every capture of the search before has ended before this one clears the rows; a device it
    // found too late carries the old search's number and is dropped.
    endCaptures();
    ++m_searchNumber;
    m_selection.selectedDevice = -1;
    m_list->clearSelection();
    m_list->setRowCount(0);
    m_selection.BeginDeviceTable();
    m_ok->setEnabled(false);
    m_nTicks = 0;

    std::vector<plat::NetAdapter> adapters;
    std::string error;
    if (!m_selection.LoadAdapters(&adapters, &error)) {
        // Said; the dialog stays, and Refresh tries again.
        plat::MessageBox(QStringLiteral("Error in pcap_findalldevs\n") + QString::fromLocal8Bit(error.c_str()));
        m_refresh->setEnabled(true);
        return;
    }
    const gw::GatewayIdentity identity = gw::GatewayIdentity::Load();
    m_search = std::make_unique<dcp::DcpSearch>(
        [identity](const dcp::IdentifyResponse& r) { return dcp::AcceptedByDruvon(r, identity); });
    const int number = m_searchNumber;
    m_search->onFound = [this, number](const dcp::FoundDevice& d) {
        // On a capture thread; the row is added on the dialog's.
        m_arrivals.Post([this, number, d] { showDevice(number, d); });
    };
    m_search->Start(adapters);
    m_refresh->setEnabled(false);
    m_progress->setValue(0);
    m_timer->start(m_nTickMs);
}

void CSearch::endCaptures()
{
    if (m_search)
        m_search->Stop();
    m_arrivals.DeliverPending();
}

void CSearch::showDevice(int search, const dcp::FoundDevice& d)
{
    if (search != m_searchNumber)
        return;
    const int row = m_selection.RecordFoundDevice(d);
    if (row < 0)
        return;  // the table is full: further answers are left out
    m_bFound = true;
    const gw::ListedDevice& listed = m_selection.listed[size_t(row)];
    gwui::InsertDeviceRow(m_list, row,
                          {cellText(listed.ip), QString::fromStdString(plat::FormatMac(listed.mac)),
                           cellText(m_selection.stationNames[size_t(row)]), cellText(listed.gateway),
                           cellText(listed.mask)});
}

void CSearch::OnTimer()
{
    ++m_nTicks;
    if (m_nTicks >= m_nSearchTicks) {
        completeSearch(true);
        return;
    }
    m_progress->setValue(std::min(100, m_progress->value() + 100 / std::max(1, m_nSearchTicks - 1)));
    if (m_list->rowCount() > 0)
        m_ok->setEnabled(true);
}

void CSearch::completeSearch(bool noticeWhenEmpty)
{
    m_timer->stop();
    endCaptures();
    m_progress->setValue(100);
    m_status->setText(plat::Text(druvon::texts::kSearchCompleted));  // "Search completed"
    m_refresh->setEnabled(true);
    if (m_list->rowCount() > 0)
        m_ok->setEnabled(true);
    if (noticeWhenEmpty && !m_bFound && !m_bNoticeShown) {
        m_bNoticeShown = true;
        plat::MessageBoxId(druvon::texts::kSearchAgain);  // "Please click refresh to search for the device again!"
    }
}

// ---- The pick ----

void CSearch::OnClickList(int clicked)
{
    const int row = m_selection.ValidRow(clicked);
    m_selection.selectedDevice = row;
    if (row < 0) {
        m_list->clearSelection();
        return;
    }
    if (!m_bSetIpMode)
        m_selection.returnRow = row;
    const gw::ListedDevice& d = m_selection.listed[size_t(row)];
    m_link.profinetGatewayIp = QByteArray::fromStdString(d.ip);
    m_link.profinetGatewayMac = QByteArray::fromStdString(plat::FormatMac(d.mac));
    m_link.profinetStationName = QByteArray::fromStdString(m_selection.stationNames[size_t(row)]);
    m_link.profinetDefaultGateway = QByteArray::fromStdString(d.gateway);
    m_link.profinetSubnetMask = QByteArray::fromStdString(d.mask);
    m_link.profinetGatewayAdapter = QByteArray::fromStdString(d.adapter);
}

void CSearch::OnOK()
{
    if (searching())
        completeSearch(false);
    else
        endCaptures();
    const int row = m_selection.ValidRow(m_selection.selectedDevice);
    if (row < 0) {
        plat::MessageBoxId(druvon::texts::kSelectDevice);  // "Please select a device"
        return;
    }
    if (m_bSetIpMode && !targetPickedDevice(row))
        return;
    QDialog::done(QDialog::Accepted);
}

bool CSearch::targetPickedDevice(int row)
{
    switch (gw::TargetAndSendGet(m_selection, m_selection.listed[size_t(row)])) {
    case gw::GetSent::Sent:
        return true;
    case gw::GetSent::AdapterGone:
        plat::MessageBoxId(druvon::texts::kAdapterGone);  // the adapter it answered on is not this machine's any more
        return false;
    case gw::GetSent::SendFailed:
        plat::MessageBoxId(druvon::texts::kSendFailed);  // "Failed to send!"
        return false;
    }
    return false;
}

void CSearch::OnCancel()
{
    m_timer->stop();
    endCaptures();
    QDialog::done(QDialog::Rejected);
}
