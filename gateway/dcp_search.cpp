/*
 * Runs one DCP Identify search over several adapters and keeps the devices that answer. Each
 * adapter gets its own filtered raw link and capture worker, and all workers share one stop token.
 * Workers parse frames in handleFrame and append accepted devices to m_devices under m_mutex;
 * Devices copies that list under the same lock.
 */
#include "dcp_search.h"

#include <algorithm>

namespace dcp {

DcpSearch::DcpSearch(Acceptor accept) : m_accept(std::move(accept)) {}

DcpSearch::~DcpSearch()
{
    Stop();
}

int DcpSearch::Start(const std::vector<plat::NetAdapter>& adapters, const MacAddress& destination)
{
    // Earlier workers are joined before the list is cleared and a new token made, so no old worker
    // can still add to m_devices.
    Stop();
    {
        std::lock_guard lock(m_mutex);
        m_devices.clear();
    }
    m_stop = plat::MakeStopToken();
    int started = 0;
    for (const plat::NetAdapter& adapter : adapters) {
        auto link = std::make_unique<plat::RawLink>();
        if (!link->Open(adapter.name) || !link->SetFilter(kCaptureFilter))
            continue;
        // The capture is open and filtered before the request leaves, on the same handle.
        const Frame request = BuildIdentifyAll(destination, adapter.mac);
        // The request goes out before the worker starts. A worker is kept even when the send
        // failed, but only sent requests count in the return value.
        const bool sent = link->Send(request.data(), request.size());
        auto worker = std::make_unique<plat::CaptureWorker>();
        worker->Start(std::move(link), m_stop, [this, adapter](const uint8_t* d, size_t n) { handleFrame(adapter, d, n); });
        m_workers.push_back(std::move(worker));
        if (sent)
            ++started;
    }
    return started;
}

void DcpSearch::Stop()
{
    if (m_stop)
        m_stop->store(true);
    for (auto& w : m_workers)
        w->Join();
    m_workers.clear();
}

bool DcpSearch::Running() const
{
    return std::any_of(m_workers.begin(), m_workers.end(), [](const auto& w) { return !w->Finished(); });
}

std::vector<FoundDevice> DcpSearch::Devices() const
{
    std::lock_guard lock(m_mutex);
    return m_devices;
}

void DcpSearch::handleFrame(const plat::NetAdapter& adapter, const uint8_t* data, size_t size)
{
    IdentifyResponse r;
    if (!ReadIdentifyResponse(data, size, &r))
        return;
    FoundDevice found;
    {
        std::lock_guard lock(m_mutex);
        if (m_devices.size() >= kMaxDevices)
            return;
        for (const FoundDevice& f : m_devices) {
            if (f.response.mac == r.mac)
                return;  // listed already, also when it answers on another adapter
        }
        // The acceptor runs under the lock. A rejected MAC is not remembered, so it is judged
        // again on each later answer.
        if (m_accept && !m_accept(r))
            return;
        found.response = r;
        found.adapter = adapter.name;
        found.adapterMac = adapter.mac;
        m_devices.push_back(found);
    }
    // onFound gets the local copy outside the lock, so it may call Devices.
    if (onFound)
        onFound(found);
}

}  // namespace dcp
