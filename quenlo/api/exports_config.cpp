// The configuration transfer, mode query, role switch and remote reset in plain TCP frames, and the
// plain connect and close.
#include "quenlo/api/export_support.h"
#include "quenlo/api/quenlo.h"
#include "quenlo/api/quenlo_records.h"
#include "quenlo/link/config_frames.h"

#include "gateway/node_table_page.h"

#include <algorithm>
#include <string>

using namespace quenlo;

namespace {

constexpr char kResetRefusedText[] =
    "The current mode cannot restart the device remotely, please turn the dial switch to 1 (off), 2 (off) and "
    "restart the device again!";
constexpr char kResetAbandonedText[] =
    "The current device has not been restarted. Please restart the device manually if you want the "
    "configuration to take effect!";

// An upload reads at most this many scan-list nodes.
constexpr int kUploadNodeLimit = 8;

// The TCP link of a configuration export, once a cancelled browse has ended; nullptr when there is
// none (or a browse still holds it). What arrived unasked before is dropped.
plat::ByteLink* configLink(LinkState& st)
{
    if (!st.SettleBrowse())
        return nullptr;
    plat::ByteLink* link = st.link(LinkKind::Tcp);
    if (link)
        DropPending(*link);
    return link;
}

bool entriesUsable(tagSCANNODEINFO* const* entries, int count)
{
    if (count < 0 || count > 255 || (count > 0 && !entries))
        return false;
    return std::all_of(entries, entries + count, [](const tagSCANNODEINFO* e) { return e != nullptr; });
}

int pagesOf(int count) { return (count + gw::NodeTablePage::kEntries - 1) / gw::NodeTablePage::kEntries; }

// A download's deadline: the 500 ms pause before the first reply, and the replies to the settings
// frame, the scanner settings and each page.
int downloadBudgetMs(int count)
{
    return count < 0 ? CallBudgetMs(0, 0) : CallBudgetMs(500, 2 + pagesOf(count));
}

// Sends the scanner settings and the node-table pages; the replies are judged by their first byte
// and, in the second dialect, by the refusal status.
int sendScanList(plat::ByteLink& link, Dialect dialect, tagSCANNODEINFO* const* entries, const tagDeviceNet& scanner,
                 int count)
{
    const PlainForm form = dialect == Dialect::First ? PlainForm::Short : PlainForm::Dialect2;
    auto exchange = [&](const Bytes& frame, uint8_t command) {
        Bytes r;
        DropPending(link);  // what a gateway sent after an earlier reply is no answer to this frame
        if (!SendAll(link, frame))
            return -1;
        ReadPlainReply(link, form, 20, &r, 0, LinkState::Instance().bound());
        if (dialect == Dialect::Second && r.size() >= 4 && r[3] == kStatusRefused)
            return -2;
        return !r.empty() && r[0] == command ? 0 : -1;
    };
    if (const int e = exchange(BuildScannerFrame(dialect, scanner, uint8_t(count)), GWCMD_WRITE_SCANNER))
        return e;
    for (int p = 1; p <= pagesOf(count); ++p) {
        if (const int e = exchange(BuildNodePage(dialect, entries, count, p), GWCMD_WRITE_NODE_PAGE))
            return e;
    }
    return 0;
}

// The mode query and its reply, read until need bytes are in (its bytes 1-3 are not a length field
// every gateway fills). fourthByte: the query goes out as four bytes.
bool modeQuery(plat::ByteLink& link, bool fourthByte, bool dontRoute, size_t need, Bytes* reply)
{
    Bytes q{GWCMD_MODE_QUERY, 0x00, 0x00};
    if (fourthByte)
        q.push_back(0x00);
    if (!SendAll(link, q, dontRoute))
        return false;
    Pause(500);
    ReadPlainReply(link, PlainForm::Dialect2, kModeReplySize, reply, need, LinkState::Instance().bound());
    return true;
}

// The gateway's DeviceNet role byte from the mode query on the open link; nullopt on failure.
std::optional<uint8_t> gatewayRole()
{
    plat::ByteLink* link = configLink(LinkState::Instance());
    Bytes r;
    if (!link || !modeQuery(*link, true, false, kModeRoleNeed, &r))
        return std::nullopt;
    return ReadModeRole(r);
}

void takeAddresses(tagModbusTCP* m, const ModeReply& r)
{
    m->valid = 1;
    TakeModbusAddresses(m, r.ipAssignment, r.addresses);
}

// A gateway in the slave role: its settings as the mode reply gives them.
void takeSlaveRole(const ModeReply& r, tagDeviceNet* dn, tagModbusTCP* mt, tagDeviceNetSlave* slave)
{
    takeAddresses(mt, r);
    slave->valid = 1;
    slave->baudRate = r.baudCode == 1 ? "500k" : r.baudCode == 2 ? "250k" : "125k";
    slave->nodeAddress = std::to_string(r.nodeAddress);
    slave->slaveMode = 1;
    slave->inputBytes = std::to_string(r.inputSize);
    slave->outputBytes = std::to_string(r.outputSize);
    dn->valid = 1;
    dn->protocol = "DeviceNet";
    dn->baudRate = r.baudCode;
    dn->scanPeriod = "5";
    dn->explicitPacketTimeout = "250";
    dn->inputClearTime = "20";
    dn->nodeAddress = slave->nodeAddress;
    dn->inputHold = 1;
    dn->commandResends = "3";
}

// The 64 entries of an upload: the caller's once the upload has succeeded; released on failure.
class UploadEntries {
public:
    explicit UploadEntries(tagSCANNODEINFO** entries) : m_slots(entries)
    {
        for (int i = 0; i < 64; ++i)
            m_slots[i] = new tagSCANNODEINFO{};
    }
    ~UploadEntries()
    {
        if (m_kept)
            return;
        for (int i = 0; i < 64; ++i) {
            delete m_slots[i];
            m_slots[i] = nullptr;
        }
    }
    void Keep() { m_kept = true; }
    tagSCANNODEINFO* operator[](int i) const { return m_slots[i]; }

private:
    tagSCANNODEINFO** m_slots;
    bool m_kept = false;
};

}  // namespace

extern "C" {

int EtherNetConnect2(const char* gatewayIp)
{
    LinkState& st = LinkState::Instance();
    LinkState::Call call(st, CallBudgetMs(0, 0, true));
    return call.entered() && st.ConnectTcp(gatewayIp) ? 0 : -1;
}

int Disconnect(void)
{
    LinkState& st = LinkState::Instance();
    LinkState::Call call(st, CallBudgetMs(0, 0));
    if (!call.entered())
        return -1;
    if (st.kind() == LinkKind::Tcp)
        st.Close();
    return 0;
}

int EtherNetApply(tagSCANNODEINFO** entries, tagDeviceNet* scanner, tagPROFIBUS* profinet, int count)
{
    LinkState& st = LinkState::Instance();
    LinkState::Call call(st, downloadBudgetMs(count));
    if (!call.entered() || !scanner || !profinet || !entriesUsable(entries, count))
        return -1;
    plat::ByteLink* link = configLink(st);
    const Bytes ethernet = BuildEthernetFrame(*profinet);
    if (!link || ethernet.empty() || !SendAll(*link, ethernet, true))
        return -1;
    Pause(500);
    Bytes r;
    ReadPlainReply(*link, PlainForm::Short, 20, &r, 0, st.bound());
    if (r.empty() || r[0] != GWCMD_WRITE_ETHERNET)
        return -1;
    return sendScanList(*link, Dialect::First, entries, *scanner, count);
}

int EtherNet2Apply(tagSCANNODEINFO** entries, tagDeviceNet* scanner, tagModbusTCP* modbusTcp, int count,
                   tagDeviceNetSlave*)
{
    LinkState& st = LinkState::Instance();
    LinkState::Call call(st, downloadBudgetMs(count));
    if (!call.entered() || !scanner || !modbusTcp || !entriesUsable(entries, count))
        return -1;
    plat::ByteLink* link = configLink(st);
    if (!link || !SendAll(*link, BuildModbusTcpFrame(*modbusTcp, false), true))
        return -1;
    Pause(500);
    Bytes r;
    ReadPlainReply(*link, PlainForm::Dialect2, 16, &r, 0, st.bound());
    switch (ReadStatusReply(r, GWCMD_WRITE_MODBUS_TCP)) {
    case StatusReply::Refused: return -2;
    case StatusReply::Bad: return -1;
    case StatusReply::Accepted: break;
    }
    return sendScanList(*link, Dialect::Second, entries, *scanner, count);
}

int ViewModeModbus(tagDeviceNet*, tagDeviceNetSlave* slave)
{
    LinkState::Call call(LinkState::Instance(), CallBudgetMs(500, 1));
    const auto role = call.entered() && slave ? gatewayRole() : std::nullopt;
    if (!role)
        return -1;
    slave->slaveMode = slave->slaveMode == 1 ? 1 : 0;
    return (*role == 0xFF ? 1 : *role) == slave->slaveMode ? 0 : -2;
}

int ViewModeModbus2(void)
{
    LinkState::Call call(LinkState::Instance(), CallBudgetMs(500, 1));
    const auto role = call.entered() ? gatewayRole() : std::nullopt;
    return !role ? -1 : *role == 1 ? 1 : 0;
}

int SendEthernetSlavePack(tagModbusTCP* modbusTcp, tagDeviceNetSlave* slave)
{
    LinkState& st = LinkState::Instance();
    LinkState::Call call(st, CallBudgetMs(0, 1));
    if (!call.entered() || !modbusTcp || !slave)
        return -1;
    plat::ByteLink* link = configLink(st);
    if (!link || !SendAll(*link, BuildSlaveModeFrame(*modbusTcp, *slave), true))
        return -1;
    Bytes r;
    ReadPlainReply(*link, PlainForm::Dialect2, 5, &r, 0, st.bound());
    return ReadStatusReply(r, GWCMD_WRITE_SLAVE_MODE) == StatusReply::Accepted ? 0 : -1;
}

int SendEthernetMasterPack(tagModbusTCP* modbusTcp, tagDeviceNetSlave* slave)
{
    LinkState& st = LinkState::Instance();
    LinkState::Call call(st, CallBudgetMs(0, 1));
    if (!call.entered() || !modbusTcp || !slave)
        return -1;
    slave->slaveMode = 1;
    plat::ByteLink* link = configLink(st);
    if (!link || !SendAll(*link, BuildModbusTcpFrame(*modbusTcp, true), true))
        return -1;
    Bytes r;
    ReadPlainReply(*link, PlainForm::Dialect2, 5, &r, 0, st.bound());
    switch (ReadStatusReply(r, GWCMD_WRITE_MODBUS_TCP)) {
    case StatusReply::Refused: return -2;
    case StatusReply::Accepted: return 0;
    case StatusReply::Bad: break;
    }
    return -1;
}

int RemoteReset(void)
{
    LinkState& st = LinkState::Instance();
    // One reply per attempt; the user's time to answer is not the gateway's.
    LinkState::Call call(st, CallBudgetMs(0, 1));
    if (!call.entered())
        return -1;
    // Each OK of the user starts a new attempt.
    for (;;) {
        st.resetResult = 0;
        plat::ByteLink* link = configLink(st);
        Bytes r;
        bool received = false;
        if (link) {
            SendAll(*link, {GWCMD_REMOTE_RESET, 0x02, 0x01, 0x38}, true);
            received = ReadPlainReply(*link, PlainForm::Dialect2, 4, &r, 0, st.bound());
        }
        r.resize(std::max<size_t>(r.size(), 4), 0);
        if (r[3] == kStatusRefused) {
            if (st.Ask(kResetRefusedText, QUENLO_PROMPT_OK_CANCEL) == QUENLO_ANSWER_OK) {
                call.Renew(CallBudgetMs(2000, 1));
                Pause(2000);
                continue;
            }
            st.Ask(kResetAbandonedText, QUENLO_PROMPT_OK);
            st.resetResult = -1;
            return st.resetResult;
        }
        return received && r[0] == GWCMD_REMOTE_RESET && r[1] == 0x00 && r[2] == 0x02 ? st.resetResult : -1;
    }
}

int EtherNeUpload(tagSCANNODEINFO** entries, tagDeviceNet* scanner, tagModbusTCP* modbusTcp, int,
                  tagDeviceNetSlave* slave, const char* gatewayIp, void*)
{
    LinkState& st = LinkState::Instance();
    // A connect; the mode query (500 ms before its reply), the scanner and the Modbus TCP settings
    // (500 ms before and after each reply) and, with at most 8 nodes, one page (500 ms before the
    // request and before its reply): 3.5 s of pauses and four replies.
    LinkState::Call call(st, CallBudgetMs(3500, 4, true));
    if (!call.entered() || !entries || !scanner || !modbusTcp || !slave || !st.ConnectTcp(gatewayIp))
        return -1;
    plat::ByteLink& link = *st.link(LinkKind::Tcp);
    Bytes r;
    if (!modeQuery(link, false, true, kModeReplyNeed, &r))
        return -1;
    const auto role = ReadModeRole(r);
    if (!role)
        return -1;
    if (*role == 1) {
        const auto mode = ReadModeReply(r, GWCMD_MODE_QUERY);
        if (!mode)
            return -1;
        takeSlaveRole(*mode, scanner, modbusTcp, slave);
        return 0;
    }
    auto query = [&](uint8_t command, size_t max, size_t need) {
        r.clear();
        DropPending(link);
        if (!SendAll(link, {command, 0x00, command}, true))
            return false;
        Pause(500);
        ReadPlainReply(link, PlainForm::Dialect2, max, &r, need, st.bound());
        Pause(500);
        return true;
    };
    if (!query(GWCMD_READ_SCANNER, 1024, kScannerReplyNeed))
        return -1;
    const auto scannerReply = ReadUploadedScanner(r);
    if (!scannerReply)
        return -1;
    if (!query(GWCMD_READ_MODBUS_TCP, kModeReplySize, kModeReplyNeed))
        return -1;
    const auto settings = ReadModeReply(r, GWCMD_READ_MODBUS_TCP);
    if (!settings)
        return -1;
    const int count = std::min<int>(scannerReply->nodeCount, kUploadNodeLimit);
    UploadEntries uploaded(entries);
    const int pages = pagesOf(count);
    for (int p = 1; p <= pages; ++p) {
        Pause(500);
        DropPending(link);
        if (!SendAll(link, gw::BuildReadNodePageRequest(pages, p), true))
            return -1;
        Pause(500);
        ReadPlainReply(link, PlainForm::Dialect2, 1200, &r, 0, st.bound());
        if (r.empty() || r[0] != GWCMD_READ_NODE_PAGE)
            return -1;
        const int first = (p - 1) * gw::NodeTablePage::kEntries;
        for (int m = first; m < count && m < first + gw::NodeTablePage::kEntries; ++m) {
            const size_t at = 5 + gw::NodeTableEntry::kSize * size_t(m - first);
            if (at + gw::NodeTableEntry::kSize > r.size())
                return -1;  // the page holds fewer nodes than the settings count
            FillUploadedEntry(uploaded[m], &r[at]);
        }
    }
    TakeScannerSettings(*scannerReply, scanner);
    takeAddresses(modbusTcp, *settings);
    slave->valid = 0;
    slave->slaveMode = 0;
    uploaded.Keep();
    return count;
}

}  // extern "C"
