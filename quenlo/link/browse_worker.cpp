#include "browse_worker.h"

#include "quenlo/link/browse_report.h"
#include "quenlo/link/link_io.h"
#include "quenlo/link/serial_frame.h"

#include <thread>

namespace quenlo {
namespace {

// A record on its way to the owner's thread: released here unless the sink took it. The pointer is
// handed over through an atomic, so that whatever queue carries the call, the record's fields
// written by the worker are seen whole by the owner.
struct RecordHandoff {
    explicit RecordHandoff(std::unique_ptr<BrowseNodeRecord> r) { record.store(r.release(), std::memory_order_release); }
    ~RecordHandoff() { delete record.exchange(nullptr, std::memory_order_acq_rel); }
    BrowseNodeRecord* Take() { return record.exchange(nullptr, std::memory_order_acq_rel); }
    std::atomic<BrowseNodeRecord*> record{nullptr};
};

// Counts the slaves handed on and tells when no more may be.
class BrowseLimit {
public:
    explicit BrowseLimit(int maxSlaves) : m_max(maxSlaves) {}
    bool Reached() const { return m_max > 0 && m_slaves >= m_max; }
    void Count(bool gateway) { m_slaves += gateway ? 0 : 1; }

private:
    int m_max;
    int m_slaves = 0;
};

// Every call the workers hand to the owner's thread passes this counter: released after the call
// is built, acquired before it runs. The queue that carries it orders the two already, but inside
// Qt where a thread checker cannot see it; the pair makes the handoff of the call and of what it
// holds visible as what it is.
std::atomic<unsigned> g_handoffs{0};

void post(plat::Worker::Context& work, std::function<void()> call)
{
    std::function<void()> wrapped = [call = std::move(call)] {
        g_handoffs.load(std::memory_order_acquire);
        call();
    };
    g_handoffs.fetch_add(1, std::memory_order_release);
    work.Post(std::move(wrapped));
}

void postNode(plat::Worker::Context& work, const std::shared_ptr<BrowseSession>& s, std::unique_ptr<BrowseNodeRecord> r)
{
    auto handoff = std::make_shared<RecordHandoff>(std::move(r));
    post(work, [s, handoff] { s->DeliverNode(handoff->Take()); });
}

void postEmpty(plat::Worker::Context& work, const std::shared_ptr<BrowseSession>& s, int mac)
{
    post(work, [s, mac] { s->DeliverEmpty(mac); });
}

void postDone(plat::Worker::Context& work, const std::shared_ptr<BrowseSession>& s, int status)
{
    post(work, [s, status] { s->DeliverDone(status); });
}

}  // namespace

void BrowseSession::DeliverNode(BrowseNodeRecord* record)
{
    if (live() && m_sink.node)
        m_sink.node(m_sink.context, record);
    else
        delete record;
}

void BrowseSession::DeliverEmpty(int mac)
{
    if (live() && m_sink.empty)
        m_sink.empty(m_sink.context, mac);
}

void BrowseSession::DeliverDone(int status)
{
    if (!live())
        return;
    m_detached = true;
    if (m_sink.done)
        m_sink.done(m_sink.context, status);
}

namespace {
std::atomic<double> g_workerPauseScale{1.0};
}

void SetWorkerPauseScale(double scale)
{
    g_workerPauseScale = scale < 0 ? 0 : scale;
}

void WorkerPause(int ms, const std::atomic<bool>& stop)
{
    const double scaled = ms * g_workerPauseScale.load();
    const plat::Deadline end = plat::DeadlineIn(int(scaled));
    while (!stop.load() && plat::MsUntil(end) > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(10, plat::MsUntil(end))));
}

void RunTcpBrowse(plat::Worker::Context& work, const std::shared_ptr<BrowseSession>& s, plat::ByteLink& link,
                  Dialect dialect, const CipherKey& key, int deviceType)
{
    const int max = dialect == Dialect::Second ? kDialect2SlaveLimit : deviceType == kDeviceType100Profinet ? 1 : 0;
    BrowseLimit limit(max);
    int status = -1;  // until the gateway's end report
    for (;;) {
        // Stray bytes before a frame's start are skipped for as long as the wait for it lasts; the
        // whole report must come within the receive time-out.
        SecuredRead r = ReadSecuredFrame(link, plat::DeadlineIn(kReceiveTimeoutMs), SIZE_MAX,
                                         WaitBound{plat::Deadline::max(), &s->stop});
        if (r.end != ReadEnd::Ok)
            break;  // nothing for the receive time-out, the gateway closed, or the link is being closed
        if (!r.headerValid)
            continue;
        // The first dialect's reports carry a sum over the header and the ciphertext; a report
        // whose sum is any other value (00 and a sum over the ciphertext alone included) is dropped.
        if (dialect == Dialect::First && !SecuredSumRight(r.frame.data(), r.frame.size()))
            continue;
        Bytes body;
        if (OpenSecuredFrame(key, r.frame, &body) != SecuredError::None)
            continue;
        BrowseReport report = ReadBrowseReport(dialect, body);
        if (report.kind == BrowseReport::End) {
            status = 0;
            WorkerPause(2000, s->stop);
            break;
        }
        if (s->cancelled.load() || limit.Reached())
            continue;
        if (report.kind == BrowseReport::Node) {
            const bool gateway = report.record->isGateway != 0;
            limit.Count(gateway);
            postNode(work, s, std::move(report.record));
            if (gateway)
                WorkerPause(1000, s->stop);
        } else if (report.kind == BrowseReport::Empty) {
            postEmpty(work, s, report.mac);
        }
    }
    if (!s->stop.load())
        postDone(work, s, status);
}

void RunSerialBrowse(plat::Worker::Context& work, const std::shared_ptr<BrowseSession>& s, plat::ByteLink& link,
                     int deviceType)
{
    BrowseLimit limit(deviceType == kDeviceType100Profibus ? 1 : 0);
    SerialReportStream stream;
    plat::Deadline quiet = plat::DeadlineIn(kReceiveTimeoutMs);
    bool ended = false;
    while (!ended && !s->cancelled.load() && !s->stop.load()) {
        uint8_t buf[512];
        const size_t room = std::min(sizeof buf, SerialReportStream::kCapacity - stream.buffered());
        size_t n = 0;
        const plat::LinkStatus st = link.ReadAvailable(buf, room, &n, plat::DeadlineIn(50));
        if (st == plat::LinkStatus::Ok) {
            stream.Append(buf, n);
            quiet = plat::DeadlineIn(kReceiveTimeoutMs);
        } else if (st != plat::LinkStatus::TimedOut || plat::MsUntil(quiet) == 0) {
            break;  // the line hung up or failed, or the gateway has gone quiet
        }
        while (auto report = stream.Next()) {
            if (report->kind == SerialReport::End) {
                ended = true;
                break;
            }
            if (s->cancelled.load() || limit.Reached())
                continue;
            if (report->kind == SerialReport::Node) {
                auto record = RecordOfSerialReport(*report);
                limit.Count(record->isGateway != 0);
                postNode(work, s, std::move(record));
            } else {
                postEmpty(work, s, report->mac);
            }
        }
    }
    if (!s->stop.load())
        postDone(work, s, ended ? 0 : -1);
}

}  // namespace quenlo
