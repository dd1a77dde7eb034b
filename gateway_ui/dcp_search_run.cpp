/*
 * Drives the searches of one DCP search dialog. Start stops the previous captures, clears the list
 * and the device table, and starts a new DcpSearch. Found devices are posted through m_arrivals to
 * the dialog's thread, where arrive files them. The timer calls tick, which moves the bar and
 * calls finish after the set number of periods. m_generation tags every posted arrival, and
 * endCaptures stops the captures before draining the queue.
 */
#include "dcp_search_run.h"

#include "gateway_ui/device_list.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>

#include <algorithm>

namespace gwui {

DcpSearchRun::DcpSearchRun(SearchControls& controls, gw::DeviceSelection& selection, Program program)
    : m_controls(controls), m_selection(selection), m_program(std::move(program))
{
    QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
}

DcpSearchRun::~DcpSearchRun()
{
    m_timer.stop();
    m_search.reset();  // joins every capture
}

void DcpSearchRun::Refresh(int tickMs, int searchTicks)
{
    m_controls.statusText()->setText(m_program.searchingText);
    Start(tickMs, searchTicks);
}

void DcpSearchRun::Start(int tickMs, int searchTicks)
{
    // Every capture of the search before has ended before this one clears the rows; a device it
    // found too late carries the old search's number and is dropped.
    endCaptures();
    // Raised only after the old search's arrivals have been delivered under the old number; the
    // onFound lambda below captures the new one.
    ++m_generation;
    m_ticks = 0;
    m_searchTicks = searchTicks;
    m_selection.selectedDevice = -1;
    m_controls.list()->clearSelection();
    m_controls.list()->setRowCount(0);
    m_selection.BeginDeviceTable();
    if (m_program.ok == Ok::WhenListed)
        m_controls.okButton()->setEnabled(false);

    std::vector<plat::NetAdapter> adapters;
    std::string error;
    // On failure no search or timer is started, so Searching stays false and Refresh can try
    // again.
    if (!m_selection.LoadAdapters(&adapters, &error)) {
        m_program.adaptersFailed(error);
        m_controls.refreshButton()->setEnabled(true);
        if (m_program.ok == Ok::WhenIdle)
            m_controls.okButton()->setEnabled(true);
        return;
    }
    m_search = std::make_unique<dcp::DcpSearch>(m_program.acceptor());
    // Copied by value so that each posted arrival carries the number of the search that found it.
    const int generation = m_generation;
    m_search->onFound = [this, generation](const dcp::FoundDevice& d) {
        // On a capture thread: the row is added on the dialog's.
        m_arrivals.Post([this, generation, d] { arrive(generation, d); });
    };
    m_search->Start(adapters);
    m_controls.refreshButton()->setEnabled(false);
    if (m_program.ok == Ok::WhenIdle)
        m_controls.okButton()->setEnabled(false);
    QProgressBar* bar = m_controls.progress();
    bar->setRange(0, 100);
    if (m_program.bar == Bar::FromNothing)
        bar->setValue(0);
    m_timer.start(tickMs);
}

void DcpSearchRun::endCaptures()
{
    if (m_search)
        m_search->Stop();
    // Devices found before the stop reach the list now.
    m_arrivals.DeliverPending();
}

void DcpSearchRun::arrive(int generation, const dcp::FoundDevice& d)
{
    if (generation != m_generation)
        return;
    const int row = m_selection.RecordFoundDevice(d);
    if (row < 0)
        return;  // the table is full: further answers are left out
    // Never cleared, so it covers every search since the dialog opened.
    m_found = true;
    InsertDeviceRow(m_controls.list(), row, m_program.rowTexts(row, d));
}

bool DcpSearchRun::listed() const
{
    return m_controls.list()->rowCount() > 0;
}

void DcpSearchRun::tick()
{
    ++m_ticks;
    // With searchTicks 6, periods 1-5 move the bar and period 6 finishes.
    if (m_ticks >= m_searchTicks) {
        finish(true);
        return;
    }
    QProgressBar* bar = m_controls.progress();
    // The step is integer 100 / (searchTicks - 1): 20 for 6 periods, so five steps take the bar
    // from 0 to 100. max(1, ...) avoids a division by zero when searchTicks is 1 or less.
    const int next = bar->value() + 100 / std::max(1, m_searchTicks - 1);
    if (m_program.bar == Bar::GoesOn)
        bar->setValue(next > 100 ? next % 100 : next);
    else
        bar->setValue(std::min(100, next));
    if (m_program.ok == Ok::WhenListed && listed())
        m_controls.okButton()->setEnabled(true);
}

void DcpSearchRun::finish(bool noticeWhenEmpty)
{
    m_timer.stop();
    endCaptures();
    m_controls.progress()->setValue(100);
    m_controls.statusText()->setText(m_program.completedText);
    m_controls.refreshButton()->setEnabled(true);
    // WhenIdle always enables OK here; WhenListed enables it only when a row exists.
    if (m_program.ok == Ok::WhenIdle || listed())
        m_controls.okButton()->setEnabled(true);
    // m_noticeShown is never reset, so the notice comes at most once per dialog, however many
    // searches end empty.
    if (noticeWhenEmpty && !m_found && !m_noticeShown) {
        m_noticeShown = true;
        m_program.nothingFound();
    }
}

void DcpSearchRun::EndForPick()
{
    // A running search still gets its full bar, completed text and button states, only without the
    // notice.
    if (Searching())
        finish(false);
    else
        endCaptures();
}

void DcpSearchRun::Abandon()
{
    // Unlike finish, this leaves the bar, the status text and the buttons as they are.
    m_timer.stop();
    endCaptures();
}

}  // namespace gwui
