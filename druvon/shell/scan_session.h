// One browse of the live DeviceNet network as the scan dialog runs it, without the window: the
// start by the export rule (for the PROFINET gateway after its temporary station name and UDP
// query), every node found merged into the document, the progress, the end, the cancel, and
// every way a start can fail. A start that fails tells the user why, closes the link, gives a
// PROFINET gateway its own name back and leaves the document offline, so that the program never
// believes a closed link open.
#pragma once

#include "druvon/link/link_calls.h"
#include "druvon/texts.h"
#include "online_link.h"
#include "platform/ui/modal_wait.h"
#include "platform/core/worker.h"

#include <QObject>

#include <atomic>
#include <functional>

class CTesvikDoc;

// Message ids of the scan.
enum ScanText : int {
    kTextScanFirst = druvon::texts::kScanFirstAddress,          // the address line before the first report
    kTextConnectFailed = druvon::texts::kScanConnectFailed,
    kTextWrongProduct = druvon::texts::kScanWrongProduct,
    kTextRunMode = druvon::texts::kScanRunMode,
    kTextNoSerialPort = druvon::texts::kNoSerialPort,
    kTextScanAddress = druvon::texts::kScanAddress,        // the address line of a report
    kTextDeviceFound = druvon::texts::kScanDeviceFound,
    kTextNoDeviceAt = druvon::texts::kScanNoDeviceAt,
};

class ScanSession {
public:
    enum class State {
        NotStarted,
        Running,    // the worker reports
        Completed,  // the browse reached its end
        Cancelled,  // the user cancelled (also before the start)
        Failed,     // the browse could not start; the user was told
        Lost,       // the link ended before the gateway's end report; the user was told
    };

    // The browse goes through the link library's functions in calls, by the selection's rule.
    ScanSession(CTesvikDoc& document, const LinkSelection& selection, const QuenloCalls& calls, ProfinetSteps& steps);
    // A browse still running is cancelled: nothing reaches this object afterwards.
    ~ScanSession();
    ScanSession(const ScanSession&) = delete;
    ScanSession& operator=(const ScanSession&) = delete;

    // Starts the browse (nothing when cancelled before) and returns the state it leaves. The start
    // talks to the gateway on the session's worker while this thread waits for it: the windows
    // keep painting and the scan dialog takes its Cancel, which gives the start up (the browse
    // opened meanwhile is cancelled; a start that fails for it ends as any failed start, without
    // its message). The worker then hands the browse's reports to this thread until the end.
    State Start();
    // Ends the browse: no report reaches the document afterwards. During the start, it gives the
    // start up.
    void Cancel();
    // Runs the end of a browse whose link ended before its end report, if that is still to come:
    // the link closed, the PROFINET gateway's name given back, the document offline, the user told.
    void FinishLost();

    State state() const { return m_state; }
    // The last address reported (0 before any report), and whether a device answered there.
    int currentMac() const { return m_currentMac; }
    bool reported() const { return m_reported; }
    bool lastFound() const { return m_lastFound; }
    int nodesMerged() const { return m_merged; }

    // Called after each report (node or empty address).
    std::function<void()> progressed;
    // Called once when the state leaves Running or a start fails (not for a cancel). A link that
    // ended early is reported after the library's end call has returned.
    std::function<void(State)> ended;
    // Makes the link library's request under way give up (the start's, when the user cancels it).
    std::function<void()> abandonWait = [this] { m_link.AbandonWait(); };

private:
    // The library's sink: it calls on the thread that started the browse (the worker's), and each
    // report is handled on the session's thread, in order.
    static void OnNode(void* context, BrowseNodeRecord* record);
    static void OnEmpty(void* context, int macId);
    static void OnDone(void* context, int status);
    void OnSessionThread(std::function<void()> call);
    void TakeNode(BrowseNodeRecord& record);
    void TakeEmpty(int macId);
    void TakeDone(int status);
    // On the worker, after a start that opened the browse: turns its event loop, which delivers
    // the browse's reports, until the browse has ended or the session stops it (then it cancels
    // the browse there).
    void ServeBrowse(plat::Worker::Context& work);
    // Stops the worker (which cancels a browse that has not ended) and waits for it.
    void EndBrowse();
    void Report(int mac, bool found);
    // Closes the link after a failed start, restores a PROFINET gateway's name, goes offline and
    // tells the user.
    State Fail(int textId, State state = State::Failed);

    CTesvikDoc& m_document;
    const LinkSelection& m_selection;
    LinkCalls m_link;
    ProfinetSteps& m_steps;
    QuenloBrowseSink m_sink{};
    // Carries the end of a lost link out of the library's call.
    QObject m_deferred;
    bool m_lostPending = false;
    State m_state = State::NotStarted;
    int m_currentMac = 0;
    bool m_reported = false;
    bool m_lastFound = false;
    int m_merged = 0;
    bool m_starting = false;
    std::atomic<bool> m_browseEnded{false};
    plat::ModalWait m_wait{[this] {
        if (abandonWait)
            abandonWait();
    }};
    // The reports on their way to the session's thread.
    plat::OwnerQueue m_reports;
    // Declared last: it is joined before what it touches goes away.
    plat::Worker m_browser;
};
