#include "scan_session.h"

#include "druvon/model/tesvik_doc.h"
#include "platform/prompt.h"

#include <memory>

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
    if (m_state == State::Running)
        m_link.CancelBrowse();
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
    const int r = m_link.Browse(&m_sink);
    if (family == LinkFamily::Serial && r == -1)
        return Fail(kTextNoSerialPort);
    // A cancel that came in while the start ran (its pauses serve timers) stops the browse now.
    if (r == 0) {
        if (m_state == State::Cancelled) {
            m_link.CancelBrowse();
            return m_state;
        }
        m_state = State::Running;
        return m_state;
    }
    switch (r) {
    case -2: return Fail(kTextWrongProduct);
    case -3: return Fail(kTextRunMode);
    default: return Fail(kTextConnectFailed);
    }
}

ScanSession::State ScanSession::Fail(int textId, State state)
{
    m_state = state;
    // Whatever failed, the link is closed and the gateway has its own station name again: the
    // document leaves the online state with it.
    m_link.Disconnect();
    if (FamilyOf(m_selection) == LinkFamily::EtherNet)
        m_steps.RestoreStationName();
    m_document.online = 0;
    m_document.Network().ClearOnlineMarks();
    m_document.UpdateAllViews();
    plat::MessageBoxId(textId);
    if (ended)
        ended(m_state);
    return m_state;
}

void ScanSession::Cancel()
{
    // A lost link whose end is still to be reported: it ends now, whatever the user clicked.
    FinishLost();
    if (m_state == State::Running)
        m_link.CancelBrowse();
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

void ScanSession::OnNode(void* context, BrowseNodeRecord* record)
{
    auto* self = static_cast<ScanSession*>(context);
    // The record is ours from here on; the merge keeps nothing of it.
    std::unique_ptr<BrowseNodeRecord> owned(record);
    if (self->m_state != State::Running)
        return;
    const EthernetInterfaceChoice interface{self->m_selection.ethBaudIndex,
                                            self->m_selection.ethMasterAddressText.toStdString()};
    self->m_document.AddScannedDevice(*owned, interface);
    ++self->m_merged;
    self->Report(owned->macId, true);
}

void ScanSession::OnEmpty(void* context, int macId)
{
    auto* self = static_cast<ScanSession*>(context);
    if (self->m_state == State::Running)
        self->Report(macId, false);
}

void ScanSession::OnDone(void* context, int status)
{
    auto* self = static_cast<ScanSession*>(context);
    if (self->m_state != State::Running)
        return;
    // A gateway that closes the link right after its report of the last address lost nothing.
    if (status == 0 || (self->m_reported && self->m_currentMac == kLastMac)) {
        self->m_state = State::Completed;
        if (self->ended)
            self->ended(self->m_state);
        return;
    }
    // The gateway closed the link or fell silent before its end report: a failure, whose link is
    // closed once the library's call has returned.
    self->m_state = State::Lost;
    self->m_lostPending = true;
    QMetaObject::invokeMethod(&self->m_deferred, [self] { self->FinishLost(); }, Qt::QueuedConnection);
}

void ScanSession::FinishLost()
{
    if (!m_lostPending)
        return;
    m_lostPending = false;
    Fail(kTextConnectFailed, State::Lost);
}
