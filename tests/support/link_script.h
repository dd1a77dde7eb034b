// A stand-in for the gateway link: records every call with its main arguments and answers each
// export from a queue of results (0 when none is queued).
#pragma once

#include "druvon/property_rules/gateway_calls.h"

#include <QElapsedTimer>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

class ScriptedLink : public GatewayCalls {
public:
    std::map<std::string, std::deque<int>> results;
    std::vector<std::string> calls;
    // What the downloads were given.
    std::vector<int> sentMacIds;
    int sentCount = -1;
    // Runs inside a call, before it returns (on the thread that makes the call).
    std::function<void(const std::string& call)> during;
    // Calls (by their key) that wait for a gateway that does not answer, until AbandonWait gives
    // them up (or the link's 10 s time-out passes), and then fail with -1.
    std::set<std::string> silent;
    std::atomic<int> abandons{0};

    void AbandonWait() override
    {
        ++abandons;
        m_abandoned = true;
    }

    void answer(const std::string& call, std::initializer_list<int> values)
    {
        for (int v : values)
            results[call].push_back(v);
    }

    int EtherNetApply(tagSCANNODEINFO** entries, tagDeviceNet*, tagPROFIBUS*, int count) override
    {
        keep(entries, count);
        return take("EtherNetApply");
    }
    int EtherNet2Apply(tagSCANNODEINFO** entries, tagDeviceNet*, tagModbusTCP*, int count, tagDeviceNetSlave*) override
    {
        keep(entries, count);
        return take("EtherNet2Apply");
    }
    int ViewModeModbus(tagDeviceNet*, tagDeviceNetSlave* slave) override
    {
        if (slave->slaveMode != 1)
            slave->slaveMode = 0;
        return take("ViewModeModbus");
    }
    int ViewModeModbus2() override { return take("ViewModeModbus2"); }
    int SendEthernetSlavePack(tagModbusTCP*, tagDeviceNetSlave*) override { return take("SendEthernetSlavePack"); }
    int SendEthernetMasterPack(tagModbusTCP*, tagDeviceNetSlave* slave) override
    {
        slave->slaveMode = 1;
        return take("SendEthernetMasterPack");
    }
    int RemoteReset() override { return take("RemoteReset"); }
    int EtherNetConnect2(const std::string& ip) override { return take("EtherNetConnect2(" + ip + ")", "EtherNetConnect2"); }
    int Disconnect() override { return take("Disconnect"); }
    int EtherNetDisconnect2() override { return take("EtherNetDisconnect2"); }

protected:
    std::atomic<bool> m_abandoned{false};

    void keep(tagSCANNODEINFO** entries, int count)
    {
        sentCount = count;
        sentMacIds.clear();
        for (int i = 0; i < count; ++i)
            sentMacIds.push_back(entries[i]->macId);
    }
    int take(const std::string& logged, const std::string& key = {})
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
};
