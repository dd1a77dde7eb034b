/*
 * Carries the steps both transfers share: pacing with its measurements, the bounded connect,
 * status-line output and the ending of a failed step. That ending closes the link, waits 2 s and
 * restores the gateway, with the message box and result line placed before or after as FailedStep
 * says.
 */
#include "transfer_session.h"

#include "platform/core/pause.h"
#include "platform/core/texts.h"

#include <algorithm>
#include <chrono>

namespace gw {

TransferSession::TransferSession(TransferScreen& screen, DeviceSteps& device, TransferTarget target,
                                 TransferOptions options)
    : m_screen(screen), m_device(device), m_target(std::move(target)), m_options(options)
{
}

bool TransferSession::OnClose()
{
    // A running transfer keeps the dialog open; only a started one needs the link closed and both
    // restores.
    if (m_running)
        return false;
    if (m_bTransferStarted) {
        m_link.Close();  // closing a closed link does nothing
        m_device.RestoreStationName();
        m_device.RestoreIpParameters();
    }
    return true;
}

void TransferSession::Pace(int ms)
{
    // pacedMs sums the requested lengths; the measured wait is compared with ms scaled by
    // PauseScale, so a negative margin means the pause ended early.
    m_pacedMs += ms;
    const auto t0 = std::chrono::steady_clock::now();
    plat::Pause(ms);
    const double waited = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    const double margin = waited - ms * plat::PauseScale();
    m_waitedMs += waited;
    // The first wait sets both minimums, since they start at 0.
    m_shortestWaitMs = m_waits == 0 ? waited : std::min(m_shortestWaitMs, waited);
    m_leastWaitMarginMs = m_waits == 0 ? margin : std::min(m_leastWaitMarginMs, margin);
    ++m_waits;
}

bool TransferSession::Connect()
{
    plat::Ipv4 address;
    if (!plat::ParseIpv4(m_target.deviceIp.constData(), &address))
        return false;
    return m_link.Connect(address, m_options.port, m_options.connectTimeoutMs, m_options.ioTimeoutMs)
        == plat::NetStatus::Ok;
}

void TransferSession::SetLine(int line, int textId)
{
    // Text id 0 clears the line.
    m_screen.SetLine(line, textId ? plat::Text(textId) : QString());
}

void TransferSession::ShowResult(int textId)
{
    SetLine(kLineHeadline, 0);
    SetLine(kLineResult, textId);
}

void TransferSession::EndFailedStep(const FailedStep& step)
{
    using Tell = FailedStep::Tell;
    auto tell = [&](Tell when) {
        if (step.messageId && step.message == when)
            m_screen.Message(step.messageId, {}, plat::Buttons::Ok);
        if (step.resultId && step.result == when)
            ShowResult(step.resultId);
    };
    // The same step may put its box and result line on either side of the restores; kNoConnection
    // uses both orders.
    tell(Tell::BeforeRestore);
    m_link.Close();
    Pace(2000);
    if (step.restore == FailedStep::Restore::NameAndIp)
        FullRestore();
    else
        NameRestore();
    // A step outside a started transfer leaves the flag alone.
    if (step.started)
        m_bTransferStarted = false;
    tell(Tell::AfterRestore);
}

void TransferSession::FullRestore()
{
    m_device.RestoreStationName();
    m_device.RestoreIpParameters();
}

void TransferSession::NameRestore()
{
    m_device.RestoreStationName();
}

bool TransferSession::QueryDevice()
{
    m_query = m_device.QueryDeviceMode();
    return m_query.status == QueryStatus::Ok;
}

}  // namespace gw
