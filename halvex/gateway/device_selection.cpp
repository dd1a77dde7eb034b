/*
 * Holds the process-wide search-and-pick state and the rules that work on it. A search calls
 * BeginDeviceTable, then RecordFoundDevice once per answer, which fills parallel arrays indexed by
 * row; LoadAdapters refreshes the adapter names. MakeTemporaryStationName builds a base from the
 * device's name and appends random suffixes until taken() accepts one, CheckStationName applies
 * the dialog's rules in order, and NextFreeAddress walks only the last octet of an address.
 * SendSetConfirmed opens a raw link, sends one DCP Set and polls for the target's response;
 * SetOutcomeText turns the result into message text.
 */
#include "device_selection.h"

#include "platform/raw_ethernet.h"
#include "platform/texts.h"

#include <chrono>

namespace gw {

int g_nFoundDevices = 0;
std::array<plat::MacAddress, kMaxFoundDevices> g_aDeviceMac{};
std::array<QByteArray, kStationNameSlots> g_aDeviceStationName;
std::array<std::string, kAdapterSlots> g_aDeviceAdapter;
std::array<QByteArray, kMaxFoundDevices> g_aDeviceIp;
std::array<QByteArray, kMaxFoundDevices> g_aDeviceMask;
std::array<QByteArray, kMaxFoundDevices> g_aDeviceGateway;
std::array<std::string, kAdapterSlots> g_aAdapterName;

int g_nSelectedDevice = -1;
int g_nReturnRow = 0;
QByteArray g_strDeviceIP, g_strDeviceMask, g_strDeviceGateway, g_strDeviceMac;
QByteArray g_strPickedIp, g_strPickedMask, g_strPickedGateway;
std::array<int, 6> g_anBrowsedMac{};
plat::MacAddress g_abTargetMac{};
std::string g_strSendAdapter;

QByteArray g_strOriginalStationName;
int g_nNameRetry = 0;
TemporaryNameRecord g_temporaryName;

AdapterLister g_adapterLister;

bool LoadAdapters(std::vector<plat::NetAdapter>* adapters, std::string* error)
{
    // Names are cleared first, so a failed listing leaves no stale names behind.
    for (std::string& name : g_aAdapterName)
        name.clear();
    adapters->clear();
    // A lister put in place is used instead of the capture library, whose listing is capped at
    // kAdapterSlots.
    const bool ok = g_adapterLister ? g_adapterLister(adapters, error)
                                    : plat::ListEthernetAdapters(adapters, error, size_t(kAdapterSlots));
    if (!ok) {
        adapters->clear();
        return false;
    }
    // Trimmed so that every index fits g_aAdapterName.
    if (adapters->size() > size_t(kAdapterSlots))
        adapters->resize(size_t(kAdapterSlots));
    for (size_t i = 0; i < adapters->size(); ++i)
        g_aAdapterName[i] = (*adapters)[i].name;
    return true;
}

void BeginDeviceTable()
{
    // Only the count is reset; old rows stay until they are overwritten, which keeps earlier
    // station names for the uniqueness test.
    g_nFoundDevices = 0;
}

int RecordFoundDevice(const dcp::FoundDevice& d)
{
    if (g_nFoundDevices < 0 || g_nFoundDevices >= kMaxFoundDevices)
        return -1;
    // The row is the count before the increment, so the third device answering gets row 2.
    const int row = g_nFoundDevices++;
    g_aDeviceMac[size_t(row)] = d.response.mac;
    g_aDeviceStationName[size_t(row)] = QByteArray::fromStdString(d.response.stationName);
    g_aDeviceAdapter[size_t(row)] = d.adapter;
    g_aDeviceIp[size_t(row)] = QByteArray::fromStdString(d.response.ip);
    g_aDeviceMask[size_t(row)] = QByteArray::fromStdString(d.response.mask);
    g_aDeviceGateway[size_t(row)] = QByteArray::fromStdString(d.response.gateway);
    return row;
}

namespace {

bool nameCharacter(uint ch)
{
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '-';
}

QByteArray nameBase(const QByteArray& deviceName)
{
    const QByteArray fallback = QByteArray(kDefaultNameBase) + '-';
    // Limiting the name to 11 characters keeps the base, with its added "-", at 12 characters or
    // fewer.
    if (deviceName.isEmpty() || deviceName.size() > 11)
        return fallback;
    for (char c : deviceName) {
        if (!nameCharacter(uint8_t(c)))
            return fallback;
    }
    const qsizetype dash = deviceName.lastIndexOf('-');
    // A name of "-abc" gives the base "--", which starts with "-" and so falls back.
    QByteArray base = dash < 0 ? deviceName : deviceName.left(dash + 1);
    base += '-';
    // A station name never begins with "-".
    return base.startsWith('-') ? fallback : base;
}

void drawSuffix(QByteArray* name, qsizetype baseLength, const std::function<uint32_t()>& draw)
{
    // Each redraw starts again from the bare base.
    name->truncate(baseLength);
    for (int i = 0; i < 8; ++i) {
        // Letters twice as likely as digits.
        if (draw() % 3 < 2)
            name->append(char('a' + draw() % 26));
        else
            name->append(char('0' + draw() % 10));
    }
}

}  // namespace

QByteArray MakeTemporaryStationName(const QByteArray& deviceName, const std::function<bool(const QByteArray&)>& taken,
                                    const std::function<uint32_t()>& draw, int* retries)
{
    QByteArray name = nameBase(deviceName);
    const qsizetype baseLength = name.size();
    drawSuffix(&name, baseLength, draw);
    int count = 0;
    // With no taken() the first draw is kept; after 200 redraws the last name is returned even if
    // it is still taken.
    while (taken && taken(name) && count < 200) {
        ++count;
        drawSuffix(&name, baseLength, draw);
    }
    if (retries)
        *retries = count;
    return name;
}

int CheckStationName(const QString& name, int illegalId)
{
    if (name.isEmpty())
        return 61675;
    if (name.size() > 20)
        return 61676;
    for (qsizetype i = 0; i < name.size(); ++i) {
        // unicode() is compared, so any non-ASCII character fails the test.
        if (!nameCharacter(name.at(i).unicode()))
            return illegalId;
        // Checked after each allowed character: a trailing "-" is reported before an illegal
        // character further on.
        if (name.endsWith(u'-'))
            return 61688;
    }
    return 0;
}

std::optional<uint32_t> NextFreeAddress(uint32_t start, uint32_t mask, const std::function<bool(uint32_t)>& isFree,
                                        int* probes)
{
    const uint32_t host = ~mask;
    // Subnets of one or two addresses have no network or broadcast address of their own.
    const bool hasNetworkAndBroadcast = host > 1;
    int count = 0;
    // step stops at 255, so start itself is never tested.
    for (uint32_t step = 1; step < 256; ++step) {
        // Only the low byte moves and it wraps: start .250 with step 10 gives .4, since (250 + 10)
        // & 0xFF = 4.
        const uint32_t candidate = (start & 0xFFFFFF00u) | ((start + step) & 0xFFu);
        // With a mask narrower than /24, for example /26 and start .10, only .1 to .62 remain as
        // candidates.
        if ((candidate & mask) != (start & mask))
            continue;
        if (hasNetworkAndBroadcast && ((candidate & host) == 0 || (candidate & host) == host))
            continue;
        // probes counts only the candidates actually passed to isFree.
        ++count;
        if (isFree(candidate)) {
            if (probes)
                *probes = count;
            return candidate;
        }
    }
    if (probes)
        *probes = count;
    return std::nullopt;
}

SetResult SendSetConfirmed(const std::string& adapter, const dcp::Frame& frame, const plat::MacAddress& target,
                           int waitMs)
{
    SetResult result;
    plat::RawLink link;
    // The handle is opened and filtered before the send so that a fast response is not missed;
    // failing here leaves NotSent.
    if (frame.empty() || !link.Open(adapter) || !link.SetFilter(dcp::kCaptureFilter))
        return result;
    if (!link.Send(frame.data(), frame.size()))
        return result;
    result.outcome = SetOutcome::NotConfirmed;
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    bool answered = false;
    // The guard also caps the loop at 1000 polls, in case Poll returns early again and again.
    for (int guard = 0; guard < 1000 && !answered; ++guard) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            break;
        // Each poll waits at most 100 ms, or the time left if that is shorter.
        const int n = link.Poll(int(std::min<long long>(left, 100)), [&](const uint8_t* d, size_t size) {
            dcp::SetResponse r;
            // Only the first readable response from the target counts; later ones and other
            // sources are ignored.
            if (answered || !dcp::ReadSetResponse(d, size, &r) || r.source != target)
                return;
            answered = true;
            if (r.allOk) {
                result.outcome = SetOutcome::Confirmed;
            } else {
                result.outcome = SetOutcome::Refused;
                result.error = r.error;
            }
        });
        // A poll error ends the wait and leaves NotConfirmed.
        if (n < 0)
            break;
    }
    return result;
}

QString SetOutcomeText(const SetResult& r)
{
    switch (r.outcome) {
    case SetOutcome::Confirmed: return {};
    case SetOutcome::Refused: return plat::Text(61826).arg(r.error);
    case SetOutcome::NotConfirmed: return plat::Text(61827);
    case SetOutcome::NotSent: return plat::Text(61828);
    }
    // Reached only for a value outside the four enumerators.
    return {};
}

bool LocalAddressOf(const std::string& adapter, plat::NetAdapter* out)
{
    if (adapter.empty())
        return false;
    std::vector<plat::NetAdapter> list;
    std::string error;
    // A fresh listing is made for each call, rather than using g_aAdapterName.
    if (!plat::ListEthernetAdapters(&list, &error))
        return false;
    for (const plat::NetAdapter& a : list) {
        if (a.name != adapter)
            continue;
        if (a.mac == plat::MacAddress{})
            return false;
        *out = a;
        return true;
    }
    return false;
}

}  // namespace gw
