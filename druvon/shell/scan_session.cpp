#include "scan_session.h"

#include "druvon/document/tesvik_doc.h"
#include "platform/core/pause.h"
#include "platform/ui/prompt.h"

#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <memory>
#include <optional>

namespace {
constexpr int kLastMac = 63;
}

ScanSession::ScanSession(CTesvikDoc& document, const LinkSelection& selection, const QuenloCalls& calls,
                         ProfinetSteps& steps)
    : m_document(document), m_selection(selection), m_link(selection, calls), m_steps(steps)
{
    m_sink.context = this;
    m_sink.node = &ScanSession::OnNode;
    m_sink.empty = &ScanSession::OnEmpty;
    m_sink.done = &ScanSession::OnDone;
}

ScanSession::~ScanSession()
{
    EndBrowse();
}

ScanSession::State ScanSession::Start()
{
    if (m_state != State::NotStarted)
        return m_state;
    // The PROFINET gateway answers the browse under a temporary station name.
    const LinkFamily family = FamilyOf(m_selection);
    if (family == LinkFamily::EtherNet) {
        m_steps.AssignTemporaryStationName();
        m_steps.QueryGatewayMode();  // what it answers is not needed here
    }
    // The browse's reports reach the thread that started it through that thread's event loop: the
    // worker starts it and keeps its loop turning while the browse runs.
    std::optional<int> started;
    const auto answered = [&started] { return started.has_value(); };
    m_browseEnded = false;
    m_starting = true;
    m_browser.Start([this, &started](plat::Worker::Context& work) {
        const int r = m_link.Browse(&m_sink);
        // The browse runs from here on: the reports that follow this call are the session's.
        work.Post([this, &started, r] {
            started = r;
            if (r == 0 && m_state == State::NotStarted)
                m_state = State::Running;
        });
        if (r == 0)
            ServeBrowse(work);
    });
    if (!m_wait.Until(answered))
        plat::PauseUntil(answered, 5);
    m_starting = false;
    const int r = *started;
    if (r != 0)
        m_browser.Join();
    if (family == LinkFamily::Serial && r == -1)
        return Fail(kTextNoSerialPort);
    if (r == 0) {
        // Cancelled while the start ran: the browse it opened ends now. (It may also have ended
        // already, its reports taken while the start's answer was awaited.)
        if (m_state == State::Cancelled)
            EndBrowse();
        return m_state;
    }
    switch (r) {
    case -2: return Fail(kTextWrongProduct);
    case -3: return Fail(kTextRunMode);
    default: return Fail(kTextConnectFailed);
    }
}

void ScanSession::ServeBrowse(plat::Worker::Context& work)
{
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (m_browseEnded || work.StopRequested())
            loop.quit();
    });
    look.start(5);
    loop.exec();
    if (!m_browseEnded)
        m_link.CancelBrowse();
}

void ScanSession::EndBrowse()
{
    m_browser.RequestStop();
    m_browser.Join();
}

ScanSession::State ScanSession::Fail(int textId, State state)
{
    // A start the user gave up stays cancelled; it needs no message of why it failed.
    const bool cancelled = m_state == State::Cancelled;
    if (!cancelled)
        m_state = state;
    // Whatever failed, the link is closed and the gateway has its own station name again: the
    // document leaves the online state with it.
    m_link.Disconnect();
    if (FamilyOf(m_selection) == LinkFamily::EtherNet)
        m_steps.RestoreStationName();
    m_document.online = 0;
    m_document.Network().ClearOnlineMarks();
    m_document.UpdateAllViews();
    if (cancelled)
        return m_state;
    plat::MessageBoxId(textId);
    if (ended)
        ended(m_state);
    return m_state;
}

void ScanSession::Cancel()
{
    // A lost link whose end is still to be reported: it ends now, whatever the user clicked.
    FinishLost();
    if (m_starting) {
        // The start is still talking to the gateway: it gives up, and Start ends what it opened.
        m_state = State::Cancelled;
        m_wait.Cancel();
        return;
    }
    if (m_state == State::Running)
        EndBrowse();
    if (m_state == State::Running || m_state == State::NotStarted)
        m_state = State::Cancelled;
}

void ScanSession::Report(int mac, bool found)
{
    m_currentMac = mac;
    m_reported = true;
    m_lastFound = found;
    if (progressed)
        progressed();
}

void ScanSession::OnSessionThread(std::function<void()> call)
{
    if (QThread::currentThread() == m_deferred.thread())
        call();
    else
        m_reports.Post(std::move(call));
}

void ScanSession::OnNode(void* context, BrowseNodeRecord* record)
{
    auto* self = static_cast<ScanSession*>(context);
    // The record is ours from here on (released with the call, also when it is dropped); the
    // merge keeps nothing of it.
    std::shared_ptr<BrowseNodeRecord> owned(record);
    self->OnSessionThread([self, owned] { self->TakeNode(*owned); });
}

void ScanSession::OnEmpty(void* context, int macId)
{
    auto* self = static_cast<ScanSession*>(context);
    self->OnSessionThread([self, macId] { self->TakeEmpty(macId); });
}

void ScanSession::OnDone(void* context, int status)
{
    auto* self = static_cast<ScanSession*>(context);
    self->m_browseEnded = true;
    self->OnSessionThread([self, status] { self->TakeDone(status); });
}

void ScanSession::TakeNode(BrowseNodeRecord& record)
{
    if (m_state != State::Running)
        return;
    const EthernetInterfaceChoice interface{m_selection.ethBaudIndex, m_selection.ethMasterAddressText.toStdString()};
    m_document.AddScannedDevice(record, interface);
    ++m_merged;
    Report(record.macId, true);
}

void ScanSession::TakeEmpty(int macId)
{
    if (m_state == State::Running)
        Report(macId, false);
}

void ScanSession::TakeDone(int status)
{
    // The worker ends its loop once the browse has ended; nothing runs beside what follows.
    EndBrowse();
    if (m_state != State::Running)
        return;
    // A gateway that closes the link right after its report of the last address lost nothing.
    if (status == 0 || (m_reported && m_currentMac == kLastMac)) {
        m_state = State::Completed;
        if (ended)
            ended(m_state);
        return;
    }
    // The gateway closed the link or fell silent before its end report: a failure, whose link is
    // closed once the library's call has returned.
    m_state = State::Lost;
    m_lostPending = true;
    QMetaObject::invokeMethod(&m_deferred, [this] { FinishLost(); }, Qt::QueuedConnection);
}

void ScanSession::FinishLost()
{
    if (!m_lostPending)
        return;
    m_lostPending = false;
    Fail(kTextConnectFailed, State::Lost);
}
