// One DCP device search over a set of adapters: for every adapter a capture is opened and
// filtered first, its worker started, and only then the Identify All request sent on it from the
// adapter's own address, so that no early answer is lost. Workers record each accepted response
// once per MAC address; Stop ends and joins every worker.
#pragma once

#include "gateway/dcp_frames.h"
#include "platform/net/raw_ethernet.h"

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace dcp {

struct FoundDevice {
    IdentifyResponse response;
    std::string adapter;      // capture device name on which it answered
    MacAddress adapterMac{};  // that adapter's own address
};

class DcpSearch {
public:
    using Acceptor = std::function<bool(const IdentifyResponse&)>;
    static constexpr size_t kMaxDevices = 100;

    explicit DcpSearch(Acceptor accept);
    ~DcpSearch();
    DcpSearch(const DcpSearch&) = delete;
    DcpSearch& operator=(const DcpSearch&) = delete;

    // Starts one capture per adapter that opens and takes the filter, then sends the Identify
    // All request to destination on it. Returns the number of captures started. A search that
    // still runs is stopped first; the found list starts empty.
    int Start(const std::vector<plat::NetAdapter>& adapters, const MacAddress& destination = kIdentifyMulticast);
    // Sets the stop request and joins every worker.
    void Stop();
    bool Running() const;

    // The devices found so far, in the order they answered.
    std::vector<FoundDevice> Devices() const;
    // Called on a worker thread after a device was recorded.
    std::function<void(const FoundDevice&)> onFound;

private:
    void handleFrame(const plat::NetAdapter& adapter, const uint8_t* data, size_t size);

    Acceptor m_accept;
    plat::StopToken m_stop;
    std::vector<std::unique_ptr<plat::CaptureWorker>> m_workers;
    mutable std::mutex m_mutex;
    std::vector<FoundDevice> m_devices;
};

}  // namespace dcp
