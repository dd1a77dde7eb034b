#include "gateway_texts.h"

#include "gateway/device_selection.h"
#include "platform/core/texts.h"

#include <QStringList>

namespace gw {

int QueryStatusMessage(QueryStatus status)
{
    switch (status) {
    case QueryStatus::Ok: return 0;
    case QueryStatus::SocketFailed: return 61761;  // "Error setting UDP timeout"
    case QueryStatus::BindFailed: return 61762;    // "Error binding UDP"
    // An address text that is no address: the request cannot go anywhere (it is never
    // broadcast), which the user is told as a failed send.
    case QueryStatus::SendFailed:
    case QueryStatus::BadAddress: return 61763;  // "Error sending UDP packets"
    case QueryStatus::NoReply: return 61764;     // "Error receiving UDP packets"
    }
    return 61764;
}

QString SetOutcomeText(const SetResult& r)
{
    switch (r.outcome) {
    case SetOutcome::Confirmed: return {};
    case SetOutcome::Refused: return plat::Text(61826).arg(r.error);
    case SetOutcome::NotConfirmed: return plat::Text(61827);
    case SetOutcome::NotSent: return plat::Text(61828);
    }
    return {};
}

QString SlotProblemText(const SlotProblem& p)
{
    const QString lead = QStringLiteral("The PROFINET modules of the gateway cannot be taken: ");
    if (p.kind == SlotProblem::Kind::Twice)
        return lead + QStringLiteral("modules %1 and %2 both lie in slot %3.").arg(p.firstModule + 1).arg(p.module + 1).arg(p.slot);
    return lead
        + QStringLiteral("module %1 lies in slot %2, which the data-block table does not have (slots 1 to 511).")
              .arg(p.module + 1)
              .arg(p.slot);
}

int CheckStationName(const QString& name, int illegalId)
{
    if (name.isEmpty())
        return 61675;
    if (name.size() > 20)
        return 61676;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (!IsStationNameCharacter(name.at(i).unicode()))
            return illegalId;
        // Checked after each allowed character: a trailing "-" is reported before an illegal
        // character further on.
        if (name.endsWith(u'-'))
            return 61688;
    }
    return 0;
}

int StepMessageId(StepMessage message)
{
    switch (message) {
    case StepMessage::NoDeviceSelected: return 61664;
    case StepMessage::AdapterGone: return 61672;
    case StepMessage::SendFailed: return 61666;
    case StepMessage::NameNotSet: return 61670;
    case StepMessage::IpNotRestored:
    case StepMessage::IpNotAssigned: return 61674;
    case StepMessage::IpAssigned: return 61673;
    case StepMessage::IpNotConfirmed: return 61821;
    case StepMessage::NameAssigned: return 61678;
    case StepMessage::NameNotConfirmed: return 61822;
    case StepMessage::NameNotAssigned: return 61679;
    case StepMessage::BadIpAddress: return 61681;
    case StepMessage::AddressTaken: return 61682;
    case StepMessage::NoFreeAddress: return 61820;
    case StepMessage::AssignedBoth: return 61683;
    case StepMessage::AssignedNameOnly: return 61684;
    case StepMessage::AssignedIpOnly: return 61685;
    case StepMessage::AssignedNeither: return 61686;
    }
    return 0;
}

QString StepMessageDetail(StepMessage message, const SetResult* set, const SetResult* second)
{
    switch (message) {
    case StepMessage::AssignedBoth:
    case StepMessage::AssignedNameOnly:
    case StepMessage::AssignedIpOnly:
    case StepMessage::AssignedNeither: {
        QStringList lines;
        if (set && set->outcome != SetOutcome::Confirmed)
            lines << plat::Text(61824).arg(SetOutcomeText(*set));  // "Ethernet parameters: %1"
        if (second && second->outcome != SetOutcome::Confirmed)
            lines << plat::Text(61825).arg(SetOutcomeText(*second));  // "Device name: %1"
        return lines.join(u'\n');
    }
    default: return set ? SetOutcomeText(*set) : QString();
    }
}

StepOptions HalvexStepOptions(int setWaitMs, int arpWaitMs)
{
    StepOptions o;
    o.temporaryNameBase = "wq583";
    o.setWaitMs = setWaitMs;
    o.arpWaitMs = arpWaitMs;
    return o;
}

}  // namespace gw
