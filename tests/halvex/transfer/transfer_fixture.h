// What the transfer tests share: a screen that records what the transfer showed and answers its
// questions, a stand-in for the DCP steps that records them and asks the simulated gateway's UDP
// service for real, the configurations that travel, and the simulated gateway's request log.
#pragma once

#include "halvex/config/live_config.h"
#include "halvex/config/mapping.h"
#include "halvex/transfer/configuration_download.h"
#include "halvex/transfer/configuration_upload.h"
#include "gateway/device_query.h"
#include "halvex/gateway/gateway_texts.h"
#include "platform/core/texts.h"
#include "support/simgw_process.h"

#include <deque>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace transfer_test {

// The screen of a transfer dialog, without the dialog.
class RecordingScreen : public gw::TransferScreen {
public:
    std::map<int, QString> lines;
    std::set<int> checks;
    bool startEnabled = true;
    // Ids of the message boxes shown (0 for a literal text) and the literal texts.
    std::vector<int> messages;
    std::vector<QString> literals;
    // Answers for the next questions; without one the first button (OK or Yes) is taken.
    std::deque<int> answers;

    void SetLine(int line, const QString& text) override { lines[line] = text; }
    void ShowCheck(int place, bool shown) override
    {
        if (shown)
            checks.insert(place);
        else
            checks.erase(place);
    }
    void EnableStartButton(bool enabled) override { startEnabled = enabled; }
    int Message(int textId, const QString& literal, plat::Buttons buttons) override
    {
        messages.push_back(textId);
        if (textId == 0)
            literals.push_back(literal);
        if (!answers.empty()) {
            const int a = answers.front();
            answers.pop_front();
            return a;
        }
        return buttons == plat::Buttons::YesNo ? plat::IDYES : plat::IDOK;
    }
};

// The restores among recorded calls, in order.
inline std::vector<std::string> Restores(const std::vector<std::string>& calls)
{
    std::vector<std::string> out;
    for (const auto& c : calls)
        if (c.rfind("restore", 0) == 0)
            out.push_back(c);
    return out;
}

// The DCP steps recorded by name; the UDP query goes to the simulated gateway on loopback. A
// failed query records the message it would show.
class LoopbackDevice : public gw::DeviceSteps {
public:
    std::vector<std::string> calls;
    QByteArray ip = "127.0.0.1";
    gw::QueryOptions query;
    std::function<void()> onAssign;

    bool AssignTemporaryStationName() override
    {
        calls.push_back("assign");
        if (onAssign)
            onAssign();
        return true;
    }
    bool RestoreStationName() override
    {
        calls.push_back("restore-name");
        return true;
    }
    bool RestoreIpParameters() override
    {
        calls.push_back("restore-ip");
        return true;
    }
    gw::DeviceModeResult QueryDeviceMode() override
    {
        calls.push_back("query");
        const gw::DeviceModeResult r = gw::QueryDeviceMode(ip.toStdString(), query);
        if (r.status != gw::QueryStatus::Ok)
            calls.push_back("query-message " + std::to_string(gw::QueryStatusMessage(r.status)));
        return r;
    }
    std::vector<std::string> restores() const { return Restores(calls); }
};

inline std::vector<std::string> NameAndIp() { return {"restore-name", "restore-ip"}; }

inline gw::TransferTarget LoopbackTarget()
{
    gw::TransferTarget t;
    t.deviceIp = "127.0.0.1";
    t.picked = {"192.168.1.50", "255.255.255.0", "192.168.1.1"};
    t.browsedMac = {0x00, 0x1B, 0x1E, 0x00, 0x00, 0x07};
    return t;
}

// A configuration with its block table, as the editor would hold it.
struct Configuration {
    LiveConfiguration live;
    ProfinetBlockTable blocks;
    int32_t deviceModel = 0;

    Configuration() { ResetToDefaults(live, blocks); }

    // Adds a node with commands of the given types ("3", "4", "15", "16"), byte counts and swaps.
    void addNode(int address, const std::vector<std::tuple<const char*, int, const char*>>& commands)
    {
        CONFIG& c = live.config;
        const int k = c.nodeCount++;
        c.nodes[size_t(k)].address = QByteArray::number(address);
        c.nodes[size_t(k)].name = "Node -" + QByteArray::number(address);
        for (const auto& [type, bytes, swap] : commands) {
            INSTRUCTION& i = c.commands[size_t(c.commandCount++)];
            i.nodeAddress = QByteArray::number(address);
            i.type = type;
            i.byteCount = QByteArray::number(bytes);
            i.byteSwap = swap;
            i.nodeIndex = k + 1;
            i.mnemonic = "m" + QByteArray::number(address) + type;
        }
    }

    gw::DownloadSource source()
    {
        gw::DownloadSource s;
        s.live = &live;
        s.blocks = &blocks;
        s.deviceModel = deviceModel;
        s.recalculate = [this] {
            return RecalculateMappedAddresses(live.config, plat::NumberOfText(live.fieldbus.inputBytes),
                                              plat::NumberOfText(live.fieldbus.outputBytes))
                .fits;
        };
        return s;
    }
};

// The small scanner configuration whose frames the sequence tests spell out: one node 7 with a
// poll input of 4 bytes (two-byte swap) and a poll output of 2 bytes, no data blocks.
inline Configuration SmallScanner()
{
    Configuration c;
    FIELDBUS& f = c.live.fieldbus;
    f.ipAddress = "192.168.1.50";
    f.subnetMask = "255.255.255.0";
    f.gateway = "192.168.1.1";
    f.inputBytes = "8";
    f.outputBytes = "8";
    ScannerSettings& s = c.live.config.scanner;
    s.baudRate = "500K";
    s.scanPeriod = "7";
    s.explicitTimeout = "40";
    s.inputTimeoutClear = "30";
    s.nodeAddress = "5";
    s.clearHold = "Clear";
    s.commandResend = "2";
    c.addNode(7, {{"3", 4, "Two-byte swap"}, {"4", 2, "No swap"}});
    return c;
}

inline Configuration SmallAdapter()
{
    Configuration c = SmallScanner();
    CONFIG& k = c.live.config;
    k.role = "DeviceNet Adapter";
    k.adapter.baudRate = "500K";
    k.adapter.address = "9";
    k.adapter.inputBytes = "16";
    k.adapter.outputBytes = "8";
    k.adapter.byteSwap = "Two-byte swap";
    k.adapter.clearHold = "Clear";
    return c;
}

// The requests the simulated gateway received, as hex text, in order.
inline std::vector<std::string> Requests(const SimGatewayProcess& sim)
{
    std::vector<std::string> out;
    for (const std::string& line : sim.LogLines({"proto=tcp", "bytes="})) {
        const size_t at = line.find("bytes=") + 6;
        out.push_back(line.substr(at, line.find(' ', at) - at));
    }
    return out;
}

// The command bytes of the requests, as two hex digits each.
inline std::vector<std::string> Commands(const SimGatewayProcess& sim)
{
    std::vector<std::string> out;
    for (const std::string& r : Requests(sim))
        out.push_back(r.substr(0, 2));
    return out;
}

inline std::string Hex(const std::vector<uint8_t>& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (uint8_t b : bytes) {
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

}  // namespace transfer_test
