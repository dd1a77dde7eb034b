// The one stand-in for the link library: a table of its functions (QuenloCalls) whose every entry
// records the call with its main arguments and answers from a script. Results are queued per call
// (0 when none is queued); calls named in `silent` wait as for a gateway that does not answer until
// QuenloAbandonWait gives them up, then fail with -1, and count how they ended (given up, or at the
// end of a wait far longer than any give-up takes); a browse keeps its sink so that the test can
// deliver reports; an upload hands over the settings and entries set here. The table's functions
// reach the script made last (one at a time), from whatever thread calls them. The library's own
// functions (the prompt handler, the abandon, the serial ports' names) are not recorded.
// The node calls (attribute reads and writes, the I/O length, input and output) are recorded as
// well with what they carried (nodeCalls) and answered from the node's side of the script:
// attribute values by path, the I/O length, the input data. They may run on a worker thread (the
// live input's) while the test looks on: what they touch is guarded.
#pragma once

#include "druvon/link/link_calls.h"
#include "druvon/params/device_link.h"
#include "records/scan_list_records.h"
#include "records/browse_node_record.h"
#include "records/gateway_settings.h"
#include "support/hang_guard.h"

#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

// A node call as the table's entry took it: its kind ("read", "write", "length", "poll", "cos",
// "output"), the node and attribute (the MAC id alone for input and output) and the data sent.
struct LinkCall {
    std::string what;
    AttributePath path;
    std::vector<uint8_t> data;
};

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
    // gives them up, and then fail with -1.
    std::set<std::string> silent;
    std::atomic<int> abandons{0};
    // The silent calls waiting now, and how those that ended did: given up, or (only in a test that
    // hangs, see hang_guard.h) at the end of the guard's wait.
    std::atomic<int> waiting{0};
    std::atomic<int> givenUp{0};
    std::atomic<int> timedOut{0};
    // The sink of the last browse start; a test delivers reports through it.
    QuenloBrowseSink sink{};
    // What an upload hands over: the settings and this many entries for MAC ids 1, 2, ...
    tagDeviceNet uploadDeviceNet;
    tagModbusTCP uploadModbusTcp;
    int uploadedEntries = 0;
    // How long each call keeps the caller waiting, with events held back.
    int callMs = 0;

    // The node calls, and when each began.
    std::vector<LinkCall> nodeCalls;
    std::vector<std::chrono::steady_clock::time_point> nodeCallTimes;
    // Results of the next node calls in order, whichever the call; the per-call queues after them.
    std::deque<int> nodeResults;
    // The node calls from the one with this index (0 the first) on wait as silent ones do.
    size_t nodeSilentFrom = SIZE_MAX;
    // Attribute values by (class, instance, attribute); a read of another attribute brings none.
    std::map<std::tuple<int, int, int>, std::vector<uint8_t>> attributes;
    // What a write's answer carries; the data written when unset.
    std::optional<std::vector<uint8_t>> writeAnswer;
    int ioLength = 0;  // the Ethernet length query's answer
    std::vector<int> input;  // data of each input call; none when empty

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
    int Take(const std::string& logged, const std::string& key = {}) { return Answer(logged, key, false, false); }

    size_t NodeCallCount() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return nodeCalls.size();
    }
    void SetInput(std::vector<int> data)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        input = std::move(data);
    }
    // Every node call waits as a silent one (or none does).
    void SilenceNodeCalls(bool on)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const char* key : kNodeKeys) {
            if (on)
                silent.insert(key);
            else
                silent.erase(key);
        }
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
    static constexpr const char* kNodeKeys[] = {
        "ReadParam",      "EtherNetReadParam",     "EtherNetReadParam2",     "EtherNetReadLen",
        "EtherNetReadLen2", "WriteParam",          "EtherNetWriteParam",     "EtherNetWriteParam2",
        "GetPollInput",   "EtherNetGetPollInput",  "EtherNetGetPollInput2",  "GetCosInput",
        "EtherNetGetCosInput", "EtherNetGetCosInput2", "SetPollOutput",      "EtherNetSetPollOutput",
        "EtherNetSetPollOutput2"};

    int Answer(const std::string& logged, const std::string& key, bool node, bool silentHere)
    {
        const std::string& k = key.empty() ? logged : key;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            calls.push_back(logged);
        }
        if (during)
            during(logged);
        bool wait = silentHere;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            wait = wait || silent.count(k) > 0;
        }
        // As the link library does, an abandon before the call began to wait is forgotten.
        if (wait)
            m_abandoned = false;
        if (callMs > 0) {
            // A blocking call: the caller's thread does nothing else meanwhile.
            QElapsedTimer t;
            t.start();
            while (t.elapsed() < callMs) {
            }
        }
        if (wait) {
            ++waiting;
            QElapsedTimer t;
            t.start();
            while (!m_abandoned && t.elapsed() < kHangGuardMs)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ++(m_abandoned ? givenUp : timedOut);
            --waiting;
            return -1;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        std::deque<int>& q = node && !nodeResults.empty() ? nodeResults : results[k];
        if (q.empty())
            return 0;
        const int r = q.front();
        q.pop_front();
        return r;
    }
    // A node call: recorded with what it carried, then answered as every call is.
    int Node(const char* what, const char* key, unsigned mac, AttributePath path, std::vector<uint8_t> data = {})
    {
        bool silentHere = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            nodeCalls.push_back({what, path, std::move(data)});
            nodeCallTimes.push_back(std::chrono::steady_clock::now());
            silentHere = nodeCalls.size() > nodeSilentFrom;
        }
        return Answer(std::string(key) + "(" + std::to_string(mac) + ")", key, true, silentHere);
    }
    static AttributePath PathOf(const _DNetPath& p) { return AttributePath{p.macId, p.classId, p.instance, p.attribute}; }
    static void Fill(_DNetVal* value, const std::vector<uint8_t>& bytes)
    {
        value->length = int(std::min(bytes.size(), size_t(std::max(value->capacity, 0))));
        std::copy_n(bytes.begin(), value->length, value->data);
    }
    int Read(const char* key, _DNetPath p, _DNetVal* value)
    {
        const int r = Node("read", key, unsigned(p.macId), PathOf(p));
        std::lock_guard<std::mutex> lock(m_mutex);
        if (r == 0) {
            const auto it = attributes.find({p.classId, p.instance, p.attribute});
            Fill(value, it == attributes.end() ? std::vector<uint8_t>{} : it->second);
        }
        return r;
    }
    int ReadLength(const char* key, _DNetPath p, _DNetVal* value)
    {
        const int r = Node("length", key, unsigned(p.macId), PathOf(p));
        std::lock_guard<std::mutex> lock(m_mutex);
        if (r == 0)
            value->length = ioLength;
        return r;
    }
    int Write(const char* key, _DNetPath p, _DNetVal* value)
    {
        std::vector<uint8_t> sent(value->data, value->data + std::max(value->length, 0));
        const int r = Node("write", key, unsigned(p.macId), PathOf(p), sent);
        std::lock_guard<std::mutex> lock(m_mutex);
        if (r == 0)
            Fill(value, writeAnswer ? *writeAnswer : sent);
        return r;
    }
    int Input(const char* what, const char* key, unsigned char mac, int* values, unsigned* count)
    {
        const int r = Node(what, key, mac, AttributePath{mac, 0, 0, 0});
        std::lock_guard<std::mutex> lock(m_mutex);
        if (r == 0 && !input.empty()) {
            *count = unsigned(std::min(input.size(), size_t(QUENLO_MAX_IO_BYTES)));
            std::copy_n(input.begin(), *count, values);
        }
        return r;
    }
    int Output(const char* key, unsigned char mac, const int* values, int count)
    {
        return Node("output", key, mac, AttributePath{mac, 0, 0, 0},
                    std::vector<uint8_t>(values, values + std::max(count, 0)));
    }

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
#define SCRIPT_PATH(name, how) t.name = [](_DNetPath p, _DNetVal* v) { return current().how(#name, p, v); }
        SCRIPT_PATH(ReadParam, Read);
        SCRIPT_PATH(EtherNetReadParam, Read);
        SCRIPT_PATH(EtherNetReadParam2, Read);
        SCRIPT_PATH(EtherNetReadLen, ReadLength);
        SCRIPT_PATH(EtherNetReadLen2, ReadLength);
        SCRIPT_PATH(WriteParam, Write);
        SCRIPT_PATH(EtherNetWriteParam, Write);
        SCRIPT_PATH(EtherNetWriteParam2, Write);
#undef SCRIPT_PATH
#define SCRIPT_INPUT(name, what)                                                  \
    t.name = [](int, unsigned char mac, int* values, unsigned* count) {           \
        return current().Input(what, #name, mac, values, count);                  \
    }
        SCRIPT_INPUT(GetPollInput, "poll");
        SCRIPT_INPUT(EtherNetGetPollInput, "poll");
        SCRIPT_INPUT(EtherNetGetPollInput2, "poll");
        SCRIPT_INPUT(GetCosInput, "cos");
        SCRIPT_INPUT(EtherNetGetCosInput, "cos");
        SCRIPT_INPUT(EtherNetGetCosInput2, "cos");
#undef SCRIPT_INPUT
#define SCRIPT_OUTPUT(name) \
    t.name = [](int, unsigned char mac, int* values, int count) { return current().Output(#name, mac, values, count); }
        SCRIPT_OUTPUT(SetPollOutput);
        SCRIPT_OUTPUT(EtherNetSetPollOutput);
        SCRIPT_OUTPUT(EtherNetSetPollOutput2);
#undef SCRIPT_OUTPUT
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
        t.QuenloSettingsError = [](char* text, int capacity) {
            if (capacity > 0)
                text[0] = '\0';
            return 0;
        };
    }

    std::atomic<bool> m_abandoned{false};
    mutable std::mutex m_mutex;
    QuenloScript* m_previous;
    static inline QuenloScript* s_current = nullptr;
};
