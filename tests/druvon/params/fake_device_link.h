// The link to the gateway as the windows get it, over the scripted link library: the program's own
// adapter (QuenloDeviceLink) over the script's table, with a link selection state of its own. The
// fields script the node's side (results in order, attribute values by path, input data) and show
// every call with what it carried, so that the windows can be driven without a gateway.
#pragma once

#include "druvon/properties/quenlo_device_link.h"
#include "support/quenlo_script.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

// What the adapter runs over, made before it: the script (the fake's own, or one shared with the
// test's other users of the table) and the link selection state.
struct FakeDeviceLinkGround {
    std::unique_ptr<QuenloScript> ownScript;
    QuenloScript& script;
    LinkSelection selection;

    explicit FakeDeviceLinkGround(QuenloScript* shared)
        : ownScript(shared ? nullptr : std::make_unique<QuenloScript>()), script(shared ? *shared : *ownScript)
    {
        // Online, on the Ethernet path to a gateway of the first dialect.
        selection.linkMedium = 1;
        selection.isOnline = 1;
    }
};

class FakeDeviceLink : public FakeDeviceLinkGround, public QuenloDeviceLink {
public:
    FakeDeviceLink() : FakeDeviceLink(nullptr) {}
    // Over a script the test already has: the one table of the link library.
    explicit FakeDeviceLink(QuenloScript& shared) : FakeDeviceLink(&shared) {}

    // The program's online flag in the link selection state.
    void SetOnline(bool on) { selection.isOnline = on ? 1 : 0; }
    // The serial path, or else the Ethernet path (to a gateway of the first dialect).
    void SetSerial(bool on) { selection.linkMedium = on ? 0 : 1; }
    // Results of the next calls, in order; a call finds 0 when none is queued.
    std::deque<int>& results = script.nodeResults;
    // Attribute values by (class, instance, attribute); a read of another attribute brings none.
    std::map<std::tuple<int, int, int>, std::vector<uint8_t>>& attributes = script.attributes;
    // What a write's answer carries; the data written when unset.
    std::optional<std::vector<uint8_t>>& writeAnswer = script.writeAnswer;
    int& ioLength = script.ioLength;
    std::vector<int>& input = script.input;  // data of each input call; none when empty
    int& callMs = script.callMs;             // how long each call keeps the caller waiting, with events held back
    // A call that waits for the gateway until AbandonWait gives it up (as a silent gateway's does),
    // then fails: every call, or every call from the one with this index (0 the first) on.
    void SetSilent(bool on) { script.SilenceNodeCalls(on); }
    size_t& silentFrom = script.nodeSilentFrom;
    std::vector<LinkCall>& calls = script.nodeCalls;
    // When each call of calls began.
    std::vector<std::chrono::steady_clock::time_point>& callTimes = script.nodeCallTimes;

    size_t CallCount() const { return script.NodeCallCount(); }
    void SetInput(std::vector<int> data) { script.SetInput(std::move(data)); }

    std::vector<LinkCall> Calls(const std::string& what) const
    {
        std::vector<LinkCall> out;
        for (const LinkCall& c : calls)
            if (c.what == what)
                out.push_back(c);
        return out;
    }

private:
    explicit FakeDeviceLink(QuenloScript* shared)
        : FakeDeviceLinkGround(shared), QuenloDeviceLink(selection, script.table)
    {
    }
};
