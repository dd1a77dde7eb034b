// One browse of the live DeviceNet network as the scan dialog runs it, without the window: the
// start by the export rule (for the PROFINET gateway after its temporary station name and UDP
// query), every node found merged into the document, the progress, the end, the cancel, and
// every way a start can fail. A start that fails tells the user why, closes the link, gives a
// PROFINET gateway its own name back and leaves the document offline, so that the program never
// believes a closed link open.
#pragma once

#include "druvon/link/link_calls.h"
#include "online_link.h"

#include <QObject>

#include <functional>

class CTesvikDoc;

// Message ids of the scan.
enum ScanText : int {
    kTextScanFirst = 65169,          // the address line before the first report
    kTextConnectFailed = 65170,
    kTextWrongProduct = 65171,
    kTextRunMode = 65172,
    kTextNoSerialPort = 65173,
    kTextScanAddress = 65175,        // the address line of a report
    kTextDeviceFound = 65177,
    kTextNoDeviceAt = 65178,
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

    // Starts the browse (nothing when cancelled before). Blocks while the start talks to the
    // gateway; the windows keep painting. Returns the state it leaves.
    State Start();
    // Ends the browse: no report reaches the document afterwards.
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

private:
    static void OnNode(void* context, BrowseNodeRecord* record);
    static void OnEmpty(void* context, int macId);
    static void OnDone(void* context, int status);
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
};
