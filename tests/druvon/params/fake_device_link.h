// A stand-in for the link to the gateway: records every call with what it carried and answers
// from a script (results in order, attribute values by path, input data), so that the windows can
// be driven without a gateway.
#pragma once

#include "druvon/params/device_link.h"

#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

struct LinkCall {
    std::string what;  // "read", "write", "length", "poll", "cos", "output"
    AttributePath path;
    std::vector<uint8_t> data;
};

// The live input's reads run on a worker thread: what a read touches is guarded, and a test
// looks at it through CallCount and SetInput while one may run.
class FakeDeviceLink : public DeviceLink {
public:
    bool online = true;
    bool serial = false;
    // Results of the next calls, in order; a call finds 0 when none is queued.
    std::deque<int> results;
    // Attribute values by (class, instance, attribute); a read of another attribute brings none.
    std::map<std::tuple<int, int, int>, std::vector<uint8_t>> attributes;
    // What a write's answer carries; the data written when unset.
    std::optional<std::vector<uint8_t>> writeAnswer;
    int ioLength = 0;
    std::vector<int> input;  // data of each input call; none when empty
    int callMs = 0;          // how long each call keeps the caller waiting, with events held back
    // A call that waits for the gateway until AbandonWait gives it up (as a silent gateway's does),
    // then fails: every call, or every call from the one with this index (0 the first) on.
    bool silent = false;
    size_t silentFrom = SIZE_MAX;
    std::vector<LinkCall> calls;
    // When each call of calls began.
    std::vector<std::chrono::steady_clock::time_point> callTimes;

    size_t CallCount() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return calls.size();
    }
    void SetInput(std::vector<int> data)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        input = std::move(data);
    }
    void AbandonWait() override { m_abandoned = true; }

    bool Online() const override { return online; }
    bool SerialPath() const override { return serial; }

    int ReadAttribute(const AttributePath& path, AttributeData& reply) override
    {
        const int r = Begin({"read", path, {}});
        if (r == 0)
            Fill(reply, attributes[{path.cls, path.instance, path.attribute}]);
        return r;
    }
    int WriteAttribute(const AttributePath& path, const uint8_t* data, int length, AttributeData& reply) override
    {
        const int r = Begin({"write", path, std::vector<uint8_t>(data, data + length)});
        if (r == 0)
            Fill(reply, writeAnswer ? *writeAnswer : calls.back().data);
        return r;
    }
    int ReadIoLength(const AttributePath& path, AttributeData& reply) override
    {
        const int r = Begin({"length", path, {}});
        if (r == 0 && serial)
            Fill(reply, attributes[{path.cls, path.instance, path.attribute}]);
        else if (r == 0)
            reply.length = ioLength;
        return r;
    }
    int GetPollInput(int mac, LiveInputData& data) override { return Input("poll", mac, data); }
    int GetCosInput(int mac, LiveInputData& data) override { return Input("cos", mac, data); }
    int SetPollOutput(int mac, const std::vector<uint8_t>& bytes) override
    {
        return Begin({"output", AttributePath{mac, 0, 0, 0}, bytes});
    }

    std::vector<LinkCall> Calls(const std::string& what) const
    {
        std::vector<LinkCall> out;
        for (const LinkCall& c : calls)
            if (c.what == what)
                out.push_back(c);
        return out;
    }

private:
    int Begin(LinkCall call)
    {
        bool waitForAbandon = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            calls.push_back(std::move(call));
            callTimes.push_back(std::chrono::steady_clock::now());
            waitForAbandon = silent || calls.size() > silentFrom;
            m_abandoned = false;
        }
        if (callMs > 0) {
            // A blocking call: the caller's thread does nothing else meanwhile.
            QElapsedTimer t;
            t.start();
            while (t.elapsed() < callMs) {
            }
        }
        if (waitForAbandon) {
            // Bounded as the link's own time-out bounds it.
            QElapsedTimer t;
            t.start();
            while (!m_abandoned && t.elapsed() < 10000)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return -1;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        if (results.empty())
            return 0;
        const int r = results.front();
        results.pop_front();
        return r;
    }
    static void Fill(AttributeData& reply, const std::vector<uint8_t>& bytes)
    {
        reply.length = int(std::min(bytes.size(), reply.bytes.size()));
        std::copy_n(bytes.begin(), reply.length, reply.bytes.begin());
    }
    int Input(const char* what, int mac, LiveInputData& data)
    {
        const int r = Begin({what, AttributePath{mac, 0, 0, 0}, {}});
        std::lock_guard<std::mutex> lock(m_mutex);
        if (r == 0 && !input.empty()) {
            data.count = unsigned(input.size());
            std::copy(input.begin(), input.end(), data.values.begin());
        }
        return r;
    }

    mutable std::mutex m_mutex;
    std::atomic<bool> m_abandoned{false};
};
