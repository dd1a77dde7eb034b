// The browse worker: reads the gateway's reports on its own thread (TCP in either dialect, or the
// serial line) and hands each node, empty address and the end to the caller's sink on the thread
// that started the browse, in order. A cancel stops the deliveries at once; the TCP worker still
// reads on until the gateway's end report or a failed receive, so that no report is left to be
// taken for the reply to a later request.
#pragma once

#include "platform/net/byte_link.h"
#include "platform/core/worker.h"
#include "quenlo/api/quenlo.h"
#include "quenlo/link/secured_frame.h"

#include <atomic>
#include <memory>

namespace quenlo {

// Device types that allow only the first slave in a browse: the 100-series PROFINET model (TCP)
// and the 100-series PROFIBUS-DP model (serial).
inline constexpr int kDeviceType100Profinet = 0x91;
inline constexpr int kDeviceType100Profibus = 0x69;
// The second dialect reports at most this many slaves.
inline constexpr int kDialect2SlaveLimit = 8;

// What the owner's thread and the worker share about one browse.
class BrowseSession {
public:
    explicit BrowseSession(const QuenloBrowseSink& sink) : m_sink(sink) {}

    // Raised by a cancel: the worker delivers nothing more (and drains, on TCP).
    std::atomic<bool> cancelled{false};
    // Raised when the link is about to be closed or replaced: the worker ends now.
    std::atomic<bool> stop{false};

    // Owner's thread only: after Detach no sink member is called again.
    void Detach() { m_detached = true; }
    // Owner's thread only: cancelled, stopped, or its end delivered.
    bool Detached() const { return m_detached; }
    void DeliverNode(BrowseNodeRecord* record);
    void DeliverEmpty(int mac);
    // status: 0 the gateway reported the end, -1 the browse ended without that report.
    void DeliverDone(int status);

private:
    bool live() const { return !m_detached && !cancelled.load(); }
    QuenloBrowseSink m_sink;
    bool m_detached = false;
};

// The scale of the library's pauses (1 as shipped): the caller's thread pauses through the
// platform's pause, which is scaled as well; the workers wait by this.
void SetWorkerPauseScale(double scale);
// Waits ms scaled by the library's pause scale, on the worker's thread; returns early on stop.
void WorkerPause(int ms, const std::atomic<bool>& stop);

// The workers' bodies. link belongs to the worker while it runs.
void RunTcpBrowse(plat::Worker::Context& work, const std::shared_ptr<BrowseSession>& session, plat::ByteLink& link,
                  Dialect dialect, const CipherKey& key, int deviceType);
void RunSerialBrowse(plat::Worker::Context& work, const std::shared_ptr<BrowseSession>& session, plat::ByteLink& link,
                     int deviceType);

}  // namespace quenlo
