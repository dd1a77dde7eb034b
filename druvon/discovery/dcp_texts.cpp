/*
 * Maps the gateway's DCP step messages and Set results onto Druvon's string table, and checks a
 * device name before the assignment dialog sends it. StepMessageDetail treats the four assignment
 * reports one way and every other message another: a report gets one line per unconfirmed Set
 * request, and any other message gets at most the outcome of its one Set. Both paths go through
 * outcomeText, which gives nothing for a confirmed Set.
 */
#include "dcp_texts.h"

#include "druvon/texts.h"
#include "gateway/device_selection.h"
#include "platform/core/texts.h"

#include <QStringList>

namespace dcpui {
namespace {

// A confirmed Set breaks out to the empty string, so callers can read an empty result as nothing
// to say. The refused text carries the device's error code as %1.
QString outcomeText(const gw::SetResult& r)
{
    switch (r.outcome) {
    case gw::SetOutcome::Confirmed: break;
    case gw::SetOutcome::Refused: return plat::Text(kSetRefused).arg(r.error);
    case gw::SetOutcome::NotConfirmed: return plat::Text(kSetNotConfirmed);
    case gw::SetOutcome::NotSent: return plat::Text(kSetNotSent);
    }
    return {};
}

// The four messages that close an assignment; only these get the per-request lines in
// StepMessageDetail.
bool isReport(gw::StepMessage m)
{
    return m == gw::StepMessage::AssignedBoth || m == gw::StepMessage::AssignedIpOnly
        || m == gw::StepMessage::AssignedNameOnly || m == gw::StepMessage::AssignedNeither;
}

}  // namespace

int StepMessageId(gw::StepMessage message)
{
    using M = gw::StepMessage;
    switch (message) {
    case M::NoDeviceSelected: return druvon::texts::kSelectDevice;  // "Please select a device"
    case M::AdapterGone: return druvon::texts::kAdapterGone;       // "Failed to get local network card information"
    case M::SendFailed: return druvon::texts::kSendFailed;        // "Failed to send!"
    case M::NameNotSet: return druvon::texts::kNameNotSet;        // "Conversion status failed!"
    case M::BadIpAddress: return druvon::texts::kBadIpAddress;
    case M::AddressTaken: return druvon::texts::kIpAddressTaken;
    case M::NoFreeAddress: return kNoFreeAddress;
    case M::AssignedBoth: return druvon::texts::kAssignedBoth;
    case M::AssignedNameOnly: return druvon::texts::kAssignedNameOnly;
    case M::AssignedIpOnly: return druvon::texts::kAssignedIpOnly;
    case M::AssignedNeither: return druvon::texts::kAssignedNeither;
    case M::IpNotRestored:
    case M::IpAssigned:
    case M::IpNotConfirmed:
    case M::IpNotAssigned:
    case M::NameAssigned:
    case M::NameNotConfirmed:
    case M::NameNotAssigned: return 0;
    }
    return 0;
}

// Example: AssignedBoth, with set refused with error 5 and second confirmed, gives the single line
// "Ethernet parameters: refused by the device (error 5)". With both confirmed or both null it
// gives an empty string.
QString StepMessageDetail(gw::StepMessage message, const gw::SetResult* set, const gw::SetResult* second)
{
    if (!isReport(message))
        return set ? outcomeText(*set) : QString();
    QStringList lines;
    const std::pair<int, const gw::SetResult*> requests[] = {{kEthernetOutcome, set}, {kNameOutcome, second}};
    for (const auto& [lineId, result] : requests) {
        if (result && result->outcome != gw::SetOutcome::Confirmed)
            lines << plat::Text(lineId).arg(outcomeText(*result));
    }
    return lines.join(u'\n');
}

// Length counts QString UTF-16 units, so a 21-unit name fails as too long before any character is
// looked at. Example: "Ab" passes position 0 as legal, then fails with kNameFirstNotLowercase;
// "a-" fails with kNameEndsWithDash at position 0 already.
int CheckDeviceName(const QString& name)
{
    if (name.isEmpty())
        return druvon::texts::kNameEmpty;
    if (name.size() > 20)
        return druvon::texts::kNameTooLong;
    const QChar first = name.front();
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (!gw::IsStationNameCharacter(name.at(i).unicode()))
            return druvon::texts::kNameIllegalCharacter;
        // Tested again at every position, so they come before an illegal character further on.
        if (!(first >= u'a' && first <= u'z'))
            return druvon::texts::kNameFirstNotLowercase;
        if (name.back() == u'-')
            return druvon::texts::kNameEndsWithDash;
    }
    return 0;
}

// Only these three members are set; every other option keeps its gw::StepOptions default.
gw::StepOptions StepOptions(int setWaitMs, int arpWaitMs)
{
    gw::StepOptions o;
    o.temporaryNameBase = "rqkvtw";
    o.setWaitMs = setWaitMs;
    o.arpWaitMs = arpWaitMs;
    return o;
}

}  // namespace dcpui
