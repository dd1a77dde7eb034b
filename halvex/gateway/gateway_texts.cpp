/*
 * Maps gateway outcomes to string-table ids or composed texts, and checks station names against
 * the assignment rules. QueryStatusMessage and StepMessageId return ids that callers look up.
 * SetOutcomeText, StepMessageDetail and SlotProblemText return finished text, and
 * StepMessageDetail builds its lines from SetOutcomeText. HalvexStepOptions supplies the
 * temporary-name base and the wait values used by the gateway steps.
 */
#include "gateway_texts.h"

#include "gateway/device_selection.h"
#include "halvex/texts.h"
#include "platform/core/texts.h"

#include <QStringList>

namespace gw {

int QueryStatusMessage(QueryStatus status)
{
    switch (status) {
    case QueryStatus::Ok: return 0;
    case QueryStatus::SocketFailed: return halvex::texts::kUdpTimeoutError;  // "Error setting UDP timeout"
    case QueryStatus::BindFailed: return halvex::texts::kUdpBindError;    // "Error binding UDP"
    // An address text that is no address: the request cannot go anywhere (it is never
    // broadcast), which the user is told as a failed send.
    case QueryStatus::SendFailed:
    case QueryStatus::BadAddress: return halvex::texts::kUdpSendError;  // "Error sending UDP packets"
    case QueryStatus::NoReply: return halvex::texts::kUdpReceiveError;     // "Error receiving UDP packets"
    }
    // This line is reached only for a value that matches none of the listed enumerators, such as
    // one cast from an integer; it is reported as a receive failure.
    return halvex::texts::kUdpReceiveError;
}

QString SetOutcomeText(const SetResult& r)
{
    switch (r.outcome) {
    case SetOutcome::Confirmed: return {};
    // The device's error number fills the %1 placeholder of the refusal text.
    case SetOutcome::Refused: return plat::Text(halvex::texts::kSetRefused).arg(r.error);
    case SetOutcome::NotConfirmed: return plat::Text(halvex::texts::kSetNotConfirmed);
    case SetOutcome::NotSent: return plat::Text(halvex::texts::kSetNotSent);
    }
    // This is reached only for an outcome value outside the enumerators, and it gives no text.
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
        return halvex::texts::kNameEmpty;
    // size() counts UTF-16 code units, so the limit of 20 is measured in units.
    if (name.size() > 20)
        return halvex::texts::kNameTooLong;
    // endsWith tests the whole name, so the dash rule fires at the first allowed character.
    // Example: for "a$-", index 0 passes, the name ends in '-', and kNameEndsWithDash is returned
    // before '$' is looked at. A name whose first character is illegal gets illegalId instead.
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (!IsStationNameCharacter(name.at(i).unicode()))
            return illegalId;
        // Checked after each allowed character: a trailing "-" is reported before an illegal
        // character further on.
        if (name.endsWith(u'-'))
            return halvex::texts::kNameEndsWithDash;
    }
    // This is reached only when every character is allowed and the name does not end in '-'.
    return 0;
}

int StepMessageId(StepMessage message)
{
    switch (message) {
    case StepMessage::NoDeviceSelected: return halvex::texts::kSelectDevice;
    case StepMessage::AdapterGone: return halvex::texts::kAdapterGone;
    case StepMessage::SendFailed: return halvex::texts::kSendFailed;
    case StepMessage::NameNotSet: return halvex::texts::kNameNotSet;
    // A failed restore of the IP address shares the not-assigned message.
    case StepMessage::IpNotRestored:
    case StepMessage::IpNotAssigned: return halvex::texts::kIpNotAssigned;
    case StepMessage::IpAssigned: return halvex::texts::kIpAssigned;
    case StepMessage::IpNotConfirmed: return halvex::texts::kIpNotConfirmed;
    case StepMessage::NameAssigned: return halvex::texts::kNameAssigned;
    case StepMessage::NameNotConfirmed: return halvex::texts::kNameNotConfirmed;
    case StepMessage::NameNotAssigned: return halvex::texts::kNameNotAssigned;
    case StepMessage::BadIpAddress: return halvex::texts::kBadIpAddress;
    case StepMessage::AddressTaken: return halvex::texts::kIpAddressTaken;
    case StepMessage::NoFreeAddress: return halvex::texts::kNoFreeIpAddress;
    case StepMessage::AssignedBoth: return halvex::texts::kAssignedBoth;
    case StepMessage::AssignedNameOnly: return halvex::texts::kAssignedNameOnly;
    case StepMessage::AssignedIpOnly: return halvex::texts::kAssignedIpOnly;
    case StepMessage::AssignedNeither: return halvex::texts::kAssignedNeither;
    }
    // This is reached only for a value outside the enumerators; 0 means no message id.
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
        // A null pointer or a confirmed outcome adds no line, so AssignedBoth with both requests
        // confirmed gives an empty string.
        if (set && set->outcome != SetOutcome::Confirmed)
            lines << plat::Text(halvex::texts::kEthernetOutcome).arg(SetOutcomeText(*set));  // "Ethernet parameters: %1"
        if (second && second->outcome != SetOutcome::Confirmed)
            lines << plat::Text(halvex::texts::kNameOutcome).arg(SetOutcomeText(*second));  // "Device name: %1"
        return lines.join(u'\n');
    }
    // The other messages concern at most one Set request, so only set is used and second is
    // ignored.
    default: return set ? SetOutcomeText(*set) : QString();
    }
}

StepOptions HalvexStepOptions(int setWaitMs, int arpWaitMs)
{
    StepOptions o;
    // Only the name base is fixed here; both waits come from the arguments, which default to 1000.
    o.temporaryNameBase = "wq583";
    o.setWaitMs = setWaitMs;
    o.arpWaitMs = arpWaitMs;
    return o;
}

}  // namespace gw
