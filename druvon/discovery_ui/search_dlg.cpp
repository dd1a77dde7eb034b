/*
 * Builds the PROFINET search dialog around gwui::DcpSearchRun, which runs the search with the
 * Druvon settings from druvonSearch. The first exec starts the search, and Refresh restarts it. A
 * row click copies that row's texts into the link selection. OK ends the run and checks the pick;
 * in set-IP mode it also targets the device with a DCP Get before accepting. Cancel abandons the
 * run. The device selection is shared with the run and holds the rows, the pick and the target.
 */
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

namespace {

// The list's columns: heading id, width in pixels, and the widest text the column shows.
struct Column {
    int heading;
    int width;
    const char* widest;
};
// rowTexts returns its five texts in this same order.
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

// Druvon's search: its gateways, its row texts (from the device table) and messages; the bar
// starts at nothing every search, and OK waits for a listed row.
gwui::DcpSearchRun::Program druvonSearch(const gw::DeviceSelection& selection)
{
    gwui::DcpSearchRun::Program p;
    p.searchingText = plat::Text(druvon::texts::kSearching);  // "Searching"
    p.completedText = plat::Text(druvon::texts::kSearchCompleted);  // "Search completed"
    p.bar = gwui::DcpSearchRun::Bar::FromNothing;
    p.ok = gwui::DcpSearchRun::Ok::WhenListed;
    // A factory, not a filter: each call loads the gateway identity once and returns a filter that
    // checks every Identify response against that copy.
    p.acceptor = [] {
        const gw::GatewayIdentity identity = gw::GatewayIdentity::Load();
        return [identity](const dcp::IdentifyResponse& r) { return dcp::AcceptedByDruvon(r, identity); };
    };
    // Reads the texts from the selection, not from the found device, so row must already index
    // both selection.listed and selection.stationNames. The selection is captured by reference and
    // must outlive m_run.
    p.rowTexts = [&selection](int row, const dcp::FoundDevice&) {
        const gw::ListedDevice& listed = selection.listed[size_t(row)];
        return QStringList{cellText(listed.ip), QString::fromStdString(plat::FormatMac(listed.mac)),
                           cellText(selection.stationNames[size_t(row)]), cellText(listed.gateway),
                           cellText(listed.mask)};
    };
    p.adaptersFailed = [](const std::string& error) {
        plat::MessageBox(QStringLiteral("Error in pcap_findalldevs\n") + QString::fromLocal8Bit(error.c_str()));
    };
    p.nothingFound = [] { plat::MessageBoxId(druvon::texts::kSearchAgain); };  // "Please click refresh to search for the device again!"
    return p;
}

}  // namespace

// m_run receives *this before the body has made the list, status, bar and buttons; the search
// itself starts only later, in OnInitDialog.
CSearch::CSearch(gw::DeviceSelection& selection, LinkSelection& link, QWidget* parent)
    : QDialog(parent), m_selection(selection), m_link(link), m_run(*this, selection, druvonSearch(selection))
{
    setWindowTitle(QStringLiteral("Search"));
    setObjectName(QStringLiteral("CSearch"));

    std::vector<gwui::DeviceColumn> columns;
    for (const Column& c : kColumns)
        columns.push_back({plat::Text(c.heading), c.width, QString::fromLatin1(c.widest)});
    // The callback gets the clicked row, or -1 for a click beside every row.
    m_list = gwui::MakeDeviceList(this, columns, [this](int row) { OnClickList(row); });
    m_list->setObjectName(QStringLiteral("list1032"));
    m_list->setMinimumHeight(200);

    m_status = gwui::MakeSearchStatus(this, m_run.program().searchingText, m_run.program().completedText);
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
    // Row 0 holds the list across five columns and takes any extra height. Row 1 puts the status
    // in column 0 and the bar over columns 1 to 4. The buttons go in columns 2 to 4 of row 2, and
    // column 1's stretch pushes them right.
    grid->addWidget(m_list, 0, 0, 1, 5);
    grid->addWidget(m_status, 1, 0);
    grid->addWidget(m_progress, 1, 1, 1, 4);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(0, 1);
    int column = 2;
    for (QPushButton* b : {m_refresh, m_ok, m_cancel})
        grid->addWidget(b, 2, column++);
}

CSearch::~CSearch() = default;

int CSearch::exec()
{
    // Only the first exec starts the search; later ones just show the dialog again.
    if (!m_initialised)
        OnInitDialog();
    return QDialog::exec();
}

// ---- The search ----

void CSearch::OnInitDialog()
{
    m_initialised = true;
    m_run.Start(m_nTickMs, m_nSearchTicks);
}

void CSearch::OnRefresh()
{
    m_run.Refresh(m_nTickMs, m_nSearchTicks);
}

// ---- The pick ----

void CSearch::OnClickList(int clicked)
{
    // An invalid click still stores the negative row in selectedDevice, so a following OK asks for
    // a device. The link selection keeps the previous gateway.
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
    // Ended before the pick is checked, so the run ends even when OK then finds no row and the
    // dialog stays open.
    m_run.EndForPick();
    // Checked again rather than taken as it is, since a click beside the rows leaves a negative
    // value here.
    const int row = m_selection.ValidRow(m_selection.selectedDevice);
    if (row < 0) {
        plat::MessageBoxId(druvon::texts::kSelectDevice);  // "Please select a device"
        return;
    }
    // If the Get did not go out, the dialog stays open after its message, so the user can pick
    // again or cancel.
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
    // The run is abandoned before the dialog closes; the link selection keeps whatever the last
    // click wrote.
    m_run.Abandon();
    QDialog::done(QDialog::Rejected);
}
