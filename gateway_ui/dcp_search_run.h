// The run of a DCP search dialog, the same in both programs: a search starts (at the dialog's
// start and on Refresh) with a number of its own, empties the list and the device table, lists the
// adapters and starts the captures; the devices they find reach the list on the dialog's thread,
// in the order found, and a device that a finished search found late is dropped; a timer moves
// the bar and ends the search after a number of its periods. What differs between the programs
// comes from the dialog: which answers count, the texts of a row, what is said when the adapters
// cannot be listed or nothing was found, how the bar moves and when OK may be pressed.
#pragma once

#include "gateway/dcp_search.h"
#include "gateway/device_selection.h"
#include "platform/core/worker.h"

#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>

namespace gwui {

class SearchControls;

class DcpSearchRun {
public:
    // How the bar moves.
    enum class Bar {
        GoesOn,       // a search starts from where the one before left it; a step past the end starts over
        FromNothing,  // a search starts at nothing; the steps stop at the end
    };
    // When OK may be pressed.
    enum class Ok {
        WhenIdle,    // whenever no search runs
        WhenListed,  // once the list has a row (looked at every period and at the end)
    };

    struct Program {
        QString searchingText;
        QString completedText;
        Bar bar = Bar::GoesOn;
        Ok ok = Ok::WhenIdle;
        // Which answers are the program's gateways; asked at the start of every search.
        std::function<dcp::DcpSearch::Acceptor()> acceptor;
        // The texts of a found device's row.
        std::function<QStringList(int row, const dcp::FoundDevice&)> rowTexts;
        // Says that the adapters could not be listed (the dialog stays; Refresh tries again).
        std::function<void(const std::string& error)> adaptersFailed;
        // Says once a dialog that no device was found.
        std::function<void()> nothingFound;
    };

    // controls: the dialog's, made by the time the first search starts.
    DcpSearchRun(SearchControls& controls, gw::DeviceSelection& selection, Program program);
    // Stops the timer, ends and joins every capture.
    ~DcpSearchRun();
    DcpSearchRun(const DcpSearchRun&) = delete;
    DcpSearchRun& operator=(const DcpSearchRun&) = delete;

    // A new search (the captures of the one before end first) whose timer runs every tickMs and
    // ends it after searchTicks periods.
    void Start(int tickMs, int searchTicks);
    // Refresh: "searching" again, then a new search.
    void Refresh(int tickMs, int searchTicks);
    // OK: a running search ends without the nothing-found notice; the captures end either way and
    // what they found before reaches the list.
    void EndForPick();
    // Cancel: the timer stops and the captures end.
    void Abandon();

    const Program& program() const { return m_program; }
    bool Searching() const { return m_timer.isActive(); }
    // Each search has a number of its own.
    int Generation() const { return m_generation; }
    int Ticks() const { return m_ticks; }
    // A device was listed since the dialog opened.
    bool Found() const { return m_found; }
    // The search the captures run in; null before the first start.
    dcp::DcpSearch* Search() const { return m_search.get(); }

private:
    void tick();
    void finish(bool noticeWhenEmpty);
    // Joins every capture and shows what they found before they ended.
    void endCaptures();
    void arrive(int generation, const dcp::FoundDevice& device);
    bool listed() const;

    SearchControls& m_controls;
    gw::DeviceSelection& m_selection;
    Program m_program;
    QTimer m_timer;
    int m_searchTicks = 6;
    int m_ticks = 0;
    int m_generation = 0;
    bool m_found = false;
    bool m_noticeShown = false;
    // Found devices, from the capture threads to the dialog's thread; the captures that post to
    // it are joined before it goes.
    plat::OwnerQueue m_arrivals;
    std::unique_ptr<dcp::DcpSearch> m_search;
};

}  // namespace gwui
