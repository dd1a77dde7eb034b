/*
 * Implements the device-selection dialog. It runs a DCP search over the loaded network adapters
 * and lists each accepted device in a five-column table. On OK it returns the picked row, shows
 * the device's information, or sends a DCP Get to the device. A timer paces the search and its
 * progress bar, and when the tick count reaches m_nSearchTicks the search ends and the buttons are
 * enabled again. Found devices are reported on capture threads and posted to the dialog's thread,
 * tagged with a generation number so that results of an earlier search are dropped. Every pick is
 * written into the DeviceSelection passed in.
 */
#include "select_device.h"

#include "gateway/gateway_identity.h"
#include "halvex/gateway/device_version_dialog.h"
#include "halvex/gateway/select_device_steps.h"
#include "halvex/gateway/set_ip_name.h"
#include "platform/prompt.h"
#include "platform/raw_ethernet.h"
#include "platform/texts.h"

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

using namespace gw;

namespace {

constexpr int kColumnWidths[] = {120, 150, 120, 120, 120};
// These are the string-table ids of the five headings, in the same column order as kColumnWidths
// and the cells built in addDevice.
constexpr int kColumnHeadings[] = {61619, 61661, 61662, 61663, 61620};

QString textOr(int id, const char* fallback)
{
    const QString t = plat::Text(id);
    // An empty lookup result falls back to the given Latin-1 text.
    return t.isEmpty() ? QString::fromLatin1(fallback) : t;
}

// Clicks on the list, on a row or beside every row (-1).
class ListClicks : public QObject {
public:
    ListClicks(QTableWidget* list, std::function<void(int)> onClick) : QObject(list), m_list(list), m_onClick(std::move(onClick)) {}

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        // Only a left-button release counts; presses and other buttons are ignored.
        if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
            const QModelIndex index = m_list->indexAt(static_cast<QMouseEvent*>(e)->position().toPoint());
            // A release below the last row, or anywhere off the cells, gives -1.
            m_onClick(index.isValid() ? index.row() : -1);
        }
        // Returning false lets the table still handle the event, so its own row selection still
        // runs.
        return false;
    }

private:
    QTableWidget* m_list;
    std::function<void(int)> m_onClick;
};

}  // namespace

CSelectDevice::CSelectDevice(gw::DeviceSelection& selection, QWidget* parent) : QDialog(parent), m_selection(selection)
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
        // Example: a heading 100 pixels wide and a sample 90 pixels wide give max(120, 124, 106) =
        // 124 for column 0.
        const int w = std::max({kColumnWidths[c], fm.horizontalAdvance(headings[c]) + 24,
                                fm.horizontalAdvance(samples[c]) + 16});
        m_list->setColumnWidth(c, w);
        total += w;
    }
    // The minimum width adds both frame borders and a margin of 4 to the sum of the column widths.
    m_list->setMinimumWidth(total + 2 * m_list->frameWidth() + 4);
    m_list->setMinimumHeight(180);
    // The filter sits on the viewport because mouse events over the cells arrive there. The table
    // owns the filter through its QObject parent.
    m_list->viewport()->installEventFilter(new ListClicks(m_list, [this](int row) { OnClickList(row); }));

    m_status = new QLabel(textOr(61667, "Searching"), this);
    // The label is sized for the longer of the two status texts, so the layout does not shift when
    // the text changes.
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

    // The timer is started only by startSearch.
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &CSelectDevice::OnTimer);
}

CSelectDevice::~CSelectDevice()
{
    // The timer and the search are stopped here, so that no tick or capture callback runs against
    // the dialog while it is being destroyed.
    m_timer->stop();
    if (m_search)
        m_search->Stop();
}

int CSelectDevice::exec()
{
    // Initialisation runs on the first exec only; later calls show the existing list without
    // starting a new search.
    if (!m_initialised)
        OnInitDialog();
    return QDialog::exec();
}

// ---- Search ----

void CSelectDevice::OnInitDialog()
{
    m_initialised = true;
    // View-info mode must be set before exec, because the button text is changed only here.
    if (m_bViewInfoMode)
        m_ok->setText(textOr(61660, "View"));
    m_selection.selectedDevice = -1;
    startSearch();
}

void CSelectDevice::OnRefresh()
{
    m_status->setText(textOr(61667, "Searching"));
    startSearch();
}

bool CSelectDevice::searching() const
{
    // A search counts as running only while a search object exists and the timer is active.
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
    // The selection's table is restarted together with the emptied list, so the rows returned by
    // RecordFoundDevice line up with the table rows.
    m_selection.BeginDeviceTable();

    std::vector<plat::NetAdapter> adapters;
    std::string error;
    // On failure both buttons are enabled again and no timer starts, so the dialog stays usable
    // without a search.
    if (!m_selection.LoadAdapters(&adapters, &error)) {
        plat::MessageBoxId(61823, plat::Buttons::Ok, plat::Icon::None, QString::fromLocal8Bit(error.c_str()));
        m_refresh->setEnabled(true);
        m_ok->setEnabled(true);
        return;
    }
    const GatewayIdentity identity = GatewayIdentity::Load();
    m_search = std::make_unique<dcp::DcpSearch>(
        [identity](const dcp::IdentifyResponse& r) { return dcp::AcceptedByHalvex(r, identity); });
    const int generation = m_generation;
    // generation is captured by value, so a callback from an old search carries the old number.
    m_search->onFound = [this, generation](const dcp::FoundDevice& d) {
        // On a capture thread: the dialog records the device on its own thread.
        m_found.Post([this, generation, d] { addDevice(generation, d); });
    };
    m_search->Start(adapters);
    // Refresh and OK stay disabled until finishSearch runs or a click on a row enables OK.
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
    // Results from a search that startSearch has since replaced are dropped here.
    if (generation != m_generation)
        return;
    const int row = m_selection.RecordFoundDevice(d);
    if (row < 0)
        return;  // the table is full; further answers are ignored
    m_bDeviceFound = true;
    // The row is inserted at the index the selection chose, so the table follows the order
    // DeviceSelection records.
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
    // The empty-search notice appears at most once per dialog, and only when the timer runs out,
    // not when OK cuts the search short.
    if (noticeWhenEmpty && !m_bDeviceFound && !m_bNoDeviceNoticeShown) {
        m_bNoDeviceNoticeShown = true;
        plat::MessageBoxId(61669);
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
    // Return mode also copies the device's address data and formatted MAC for the caller; the
    // picked fields below are set in every mode.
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
    // A click on a row enables OK even while the search is still running.
    m_ok->setEnabled(true);
}

void CSelectDevice::OnOK()
{
    // OK during a search ends it without the empty-search notice. Otherwise the search is still
    // stopped, so pending finds are delivered before the selected row is checked.
    if (m_timer->isActive())
        finishSearch(false);
    else
        stopSearch();
    const int row = m_selection.ValidRow(m_selection.selectedDevice);
    if (row < 0) {
        plat::MessageBoxId(61664);
        return;
    }
    if (m_bViewInfoMode) {
        // Declining the question leaves the dialog open.
        if (plat::MessageBoxId(61665, plat::Buttons::YesNo) != plat::IDYES)
            return;
        showDeviceInformation(row);
    }
    // After the information is viewed, return mode accepts at once; otherwise the Get is sent as
    // for a plain pick.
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
    // The IP and MAC come from the selection's deviceIp and deviceMac fields, and the station name
    // from the chosen row.
    CDeviceVersion info({QByteArray::fromStdString(s.deviceIp), QByteArray::fromStdString(s.deviceMac),
                         QByteArray::fromStdString(s.stationNames[size_t(row)])});
    info.queryOptions = m_queryOptions;
    SelectDeviceSteps steps(m_selection);
    steps.options.setWaitMs = m_nSetWaitMs;
    // The lambdas capture steps by reference, so they must not run after this method returns. The
    // temporary name is assigned before the query and the original one restored after it.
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
    s.sendAdapter = d.adapter;
    s.targetMac = d.mac;
    plat::NetAdapter local;
    // Without the local address of the sending adapter no Get frame is built, so the pick fails
    // and the dialog stays open.
    if (!LocalAddressOf(s.sendAdapter, &local)) {
        plat::MessageBoxId(61672);
        return false;
    }
    const dcp::Frame get = dcp::BuildGet(s.targetMac, local.mac);
    // A failed send also returns false and leaves the dialog open, although the assign dialog has
    // already received the picked device by then.
    if (!plat::SendRawFrame(s.sendAdapter, get.data(), get.size())) {
        plat::MessageBoxId(61666);
        return false;
    }
    // The assign controls are enabled only after the Get has been sent.
    if (m_pAssignDialog)
        m_pAssignDialog->EnableAssignControls();
    return true;
}
