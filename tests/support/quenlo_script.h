// The one stand-in for the link library: a table of its functions (QuenloCalls) whose every entry
// records the call with its main arguments and answers from a script. Results are queued per call
// (0 when none is queued); calls named in `silent` wait as for a gateway that does not answer until
// QuenloAbandonWait gives them up, then fail with -1; a browse keeps its sink so that the test can
// deliver reports; an upload hands over the settings and entries set here. The table's functions
// reach the script made last (one at a time), from whatever thread calls them. The library's own
// functions (the prompt handler, the abandon, the serial ports' names) are not recorded.
#pragma once

#include "druvon/link/link_calls.h"
#include "records/scan_list_records.h"
#include "records/browse_node_record.h"
#include "records/gateway_settings.h"

#include <QElapsedTimer>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

class QuenloScript {
public:
    QuenloCalls table{};
    std::map<std::string, std::deque<int>> results;
    std::vector<std::string> calls;
    // What the downloads were given.
    std::vector<int> sentMacIds;
    int sentCount = -1;
    // Runs inside a call, before it returns (on the thread that makes the call).
    std::function<void(const std::string& call)> during;
    // Calls (by their key) that wait for a gateway that does not answer, until QuenloAbandonWait
    // gives them up (or the link's 10 s time-out passes), and then fail with -1.
    std::set<std::string> silent;
    std::atomic<int> abandons{0};
    // The sink of the last browse start; a test delivers reports through it.
    QuenloBrowseSink sink{};
    // What an upload hands over: the settings and this many entries for MAC ids 1, 2, ...
    tagDeviceNet uploadDeviceNet;
    tagModbusTCP uploadModbusTcp;
    int uploadedEntries = 0;

    QuenloScript() : m_previous(s_current)
    {
        s_current = this;
        uploadDeviceNet.valid = 1;
        uploadDeviceNet.nodeAddress = "0";
        uploadModbusTcp.ipAddress = "10.0.0.9";
        fillTable();
    }
    ~QuenloScript()
    {
        if (s_current == this)
            s_current = m_previous;
    }
    QuenloScript(const QuenloScript&) = delete;
    QuenloScript& operator=(const QuenloScript&) = delete;

    void answer(const std::string& call, std::initializer_list<int> values)
    {
        for (int v : values)
            results[call].push_back(v);
    }

    // Records the call and answers it from its queue, as every scripted call does.
    int Take(const std::string& logged, const std::string& key = {})
    {
        calls.push_back(logged);
        if (during)
            during(logged);
        if (silent.count(key.empty() ? logged : key) > 0) {
            // As the link library does, an abandon before the call began to wait is forgotten.
            m_abandoned = false;
            QElapsedTimer t;
            t.start();
            while (!m_abandoned && t.elapsed() < 10000)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return -1;
        }
        std::deque<int>& q = results[key.empty() ? logged : key];
        if (q.empty())
            return 0;
        const int r = q.front();
        q.pop_front();
        return r;
    }

    // Reports through the sink of the last browse start, as the library delivers them.
    void Node(int mac, const NodeIdentity& identity, bool gateway = false, int owner = 255)
    {
        auto* r = new BrowseNodeRecord;
        r->macId = mac;
        r->isGateway = gateway ? 1 : 0;
        r->ownerMaster = owner;
        r->identity = identity;
        r->scanEntry.macId = mac;
        r->scanEntry.identity = identity;
        r->deviceNet.explicitPacketTimeout = "250";
        if (sink.node)
            sink.node(sink.context, r);
        else
            delete r;
    }
    void Empty(int mac)
    {
        if (sink.empty)
            sink.empty(sink.context, mac);
    }
    // The end of the browse: 0 the gateway's end report, -1 the link ended without it.
    void Done(int status = 0)
    {
        if (sink.done)
            sink.done(sink.context, status);
    }

private:
    static QuenloScript& current() { return *s_current; }
    static int take(const std::string& logged, const std::string& key = {}) { return current().Take(logged, key); }
    static std::string Args(int scannerMac, int baudIndex, int model)
    {
        return "mac" + std::to_string(scannerMac) + ",baud" + std::to_string(baudIndex) + ",model" +
               std::to_string(model);
    }
    int Browse(const QuenloBrowseSink* s, const std::string& logged, const std::string& key)
    {
        sink = s ? *s : QuenloBrowseSink{};
        return Take(logged, key);
    }
    void Keep(tagSCANNODEINFO** entries, int count)
    {
        sentCount = count;
        sentMacIds.clear();
        for (int i = 0; i < count; ++i)
            sentMacIds.push_back(entries[i]->macId);
    }
    int Upload(tagSCANNODEINFO** entries, tagDeviceNet* deviceNet, tagModbusTCP* modbusTcp, tagDeviceNetSlave* slave,
               const char* ip)
    {
        const int r = Take("EtherNeUpload(" + std::string(ip) + ")", "EtherNeUpload");
        *deviceNet = uploadDeviceNet;
        *modbusTcp = uploadModbusTcp;
        slave->slaveMode = 0;
        for (int i = 0; i < uploadedEntries; ++i) {
            entries[i] = new tagSCANNODEINFO;
            entries[i]->macId = i + 1;
        }
        return r;
    }

    void fillTable()
    {
        QuenloCalls& t = table;
        t.NetBrowse = [](int, const QuenloBrowseSink* s, int com, int mac, int baud, int model) {
            return current().Browse(s, "NetBrowse(com" + std::to_string(com) + "," + Args(mac, baud, model) + ")",
                                    "NetBrowse");
        };
        t.EtherNetBrowse = [](int, const QuenloBrowseSink* s, const char* ip, int mac, int baud, int model) {
            return current().Browse(s, "EtherNetBrowse(" + std::string(ip) + "," + Args(mac, baud, model) + ")",
                                    "EtherNetBrowse");
        };
        t.EtherNetBrowse2 = [](int, const QuenloBrowseSink* s, const char* ip, int mac, int baud, int model) {
            return current().Browse(s, "EtherNetBrowse2(" + std::string(ip) + "," + Args(mac, baud, model) + ")",
                                    "EtherNetBrowse2");
        };
        t.CancelNetBrowse = [](int) {
            current().sink = {};
            return take("CancelNetBrowse");
        };
        t.NetDisconnect = [](int) { return take("NetDisconnect"); };
        t.EtherNetDisconnect = [](int) { return take("EtherNetDisconnect"); };
        t.EtherNetDisconnect2 = [](int) { return take("EtherNetDisconnect2"); };
#define SCRIPT_PATH(name) t.name = [](_DNetPath p, _DNetVal*) { return take(#name "(" + std::to_string(p.macId) + ")", #name); }
        SCRIPT_PATH(ReadParam);
        SCRIPT_PATH(EtherNetReadParam);
        SCRIPT_PATH(EtherNetReadParam2);
        SCRIPT_PATH(EtherNetReadLen);
        SCRIPT_PATH(EtherNetReadLen2);
        SCRIPT_PATH(WriteParam);
        SCRIPT_PATH(EtherNetWriteParam);
        SCRIPT_PATH(EtherNetWriteParam2);
#undef SCRIPT_PATH
#define SCRIPT_IO(name, Count) \
    t.name = [](int, unsigned char mac, int*, Count) { return take(#name "(" + std::to_string(mac) + ")", #name); }
        SCRIPT_IO(GetPollInput, unsigned*);
        SCRIPT_IO(EtherNetGetPollInput, unsigned*);
        SCRIPT_IO(EtherNetGetPollInput2, unsigned*);
        SCRIPT_IO(GetCosInput, unsigned*);
        SCRIPT_IO(EtherNetGetCosInput, unsigned*);
        SCRIPT_IO(EtherNetGetCosInput2, unsigned*);
        SCRIPT_IO(SetPollOutput, int);
        SCRIPT_IO(EtherNetSetPollOutput, int);
        SCRIPT_IO(EtherNetSetPollOutput2, int);
#undef SCRIPT_IO
        t.SaveScanList = [](int) { return take("SaveScanList"); };
        t.EtherNetSaveScanList = [](int) { return take("EtherNetSaveScanList"); };
        t.EtherNetConnect2 = [](const char* ip) { return take("EtherNetConnect2(" + std::string(ip) + ")", "EtherNetConnect2"); };
        t.Disconnect = [] { return take("Disconnect"); };
        t.EtherNetApply = [](tagSCANNODEINFO** entries, tagDeviceNet*, tagPROFIBUS*, int count) {
            current().Keep(entries, count);
            return take("EtherNetApply");
        };
        t.EtherNet2Apply = [](tagSCANNODEINFO** entries, tagDeviceNet*, tagModbusTCP*, int count, tagDeviceNetSlave*) {
            current().Keep(entries, count);
            return take("EtherNet2Apply");
        };
        t.ViewModeModbus = [](tagDeviceNet*, tagDeviceNetSlave* slave) {
            if (slave->slaveMode != 1)
                slave->slaveMode = 0;
            return take("ViewModeModbus");
        };
        t.ViewModeModbus2 = [] { return take("ViewModeModbus2"); };
        t.SendEthernetSlavePack = [](tagModbusTCP*, tagDeviceNetSlave*) { return take("SendEthernetSlavePack"); };
        t.SendEthernetMasterPack = [](tagModbusTCP*, tagDeviceNetSlave* slave) {
            slave->slaveMode = 1;
            return take("SendEthernetMasterPack");
        };
        t.RemoteReset = [] { return take("RemoteReset"); };
        t.EtherNeUpload = [](tagSCANNODEINFO** entries, tagDeviceNet* deviceNet, tagModbusTCP* modbusTcp, int,
                             tagDeviceNetSlave* slave, const char* ip, void*) {
            return current().Upload(entries, deviceNet, modbusTcp, slave, ip);
        };
        t.QuenloSetPromptHandler = [](QuenloPromptHandler, void*) {};
        t.QuenloAbandonWait = [] {
            ++current().abandons;
            current().m_abandoned = true;
        };
        t.QuenloSerialPortName = [](int, char*, int) { return -1; };
    }

    std::atomic<bool> m_abandoned{false};
    QuenloScript* m_previous;
    static inline QuenloScript* s_current = nullptr;
};
