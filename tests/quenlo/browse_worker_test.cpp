// The browse workers on their own thread, fed by the test playing the gateway at the far end of a
// socket pair (TCP) or a pseudo-terminal (serial): the order of the deliveries, the end after
// every node, reports in pieces, the receive calls a browse takes, cancel, stop, a gateway that
// closes, and the records handed over or released. Also run under ThreadSanitizer.
#include "devicenet_frames.h"
#include "quenlo/link/browse_worker.h"
#include "quenlo/link/link_settings.h"
#include "quenlo/link/link_state.h"
#include "quenlo_test_support.h"
#include "support/pty_pair.h"
#include "support/socket_link.h"

#include "platform/net/serial_link.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>

using namespace devicenet_golden;
using namespace quenlo;
using namespace quenlotest;

namespace {

// The gateway's end: writes frames whole or in pieces.
class GatewayEnd {
public:
    explicit GatewayEnd(int fd) : m_fd(fd) {}
    ~GatewayEnd() { Close(); }
    void Write(const Frame& f, size_t piece = 0, int gapMs = 0)
    {
        if (piece == 0)
            piece = f.size();
        for (size_t at = 0; at < f.size(); at += piece) {
            ::send(m_fd, f.data() + at, std::min(piece, f.size() - at), MSG_NOSIGNAL);
            if (gapMs > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(gapMs));
        }
    }
    void Close()
    {
        if (m_fd >= 0)
            ::close(std::exchange(m_fd, -1));
    }

private:
    int m_fd;
};

class Worker : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetWorkerPauseScale(0);
        int fds[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        link = std::make_unique<SocketLink>(fds[0]);
        gateway = std::make_unique<GatewayEnd>(fds[1]);
    }
    void TearDown() override
    {
        if (session)
            session->stop = true;
        worker.reset();
        SetWorkerPauseScale(1);
    }
    void start(Dialect dialect, int deviceType = 0)
    {
        session = std::make_shared<BrowseSession>(recorder.sink);
        worker = std::make_unique<plat::Worker>();
        const CipherKey key = DefaultCipherKey();
        worker->Start([s = session, l = link.get(), dialect, key, deviceType](plat::Worker::Context& work) {
            RunTcpBrowse(work, s, *l, dialect, key, deviceType);
        });
    }
    bool ended(int timeoutMs = kHangGuardMs)
    {
        return BrowseRecorder::RunUntil([this] { return !worker->Running(); }, timeoutMs);
    }

    BrowseRecorder recorder;
    std::unique_ptr<SocketLink> link;
    std::unique_ptr<GatewayEnd> gateway;
    std::shared_ptr<BrowseSession> session;
    std::unique_ptr<plat::Worker> worker;
};

TEST_F(Worker, DeliversInTheGatewaysOrderAndEndsAfterEveryNode)
{
    start(Dialect::First);
    for (const Frame* f : {&kGatewayReport1, &kEmptyReport1, &kSlaveReport1, &kUnlistedReport1, &kBrowseEnd1})
        gateway->Write(*f);
    ASSERT_TRUE(recorder.WaitDone());
    EXPECT_EQ(recorder.Trace(), "N0 E1 N3 N9 D");
    EXPECT_EQ(recorder.endStatus(), 0);
    EXPECT_EQ(recorder.Node(0)->isGateway, 1);
    EXPECT_EQ(recorder.Node(3)->scanEntry.connections[kPollInput].length, 4);
    EXPECT_TRUE(ended());
}

TEST_F(Worker, ReportsInPiecesAndStrayBytesBetweenThem)
{
    start(Dialect::Second);
    const Frame noise = {0x00, 0x55, 0xFD};
    for (const Frame* f : {&kGatewayReport2, &kEmptyReport2, &kSlaveReport2, &kBrowseEnd2}) {
        gateway->Write(noise);
        gateway->Write(*f, 3, 1);
    }
    ASSERT_TRUE(recorder.WaitDone());
    EXPECT_EQ(recorder.Trace(), "N0 E1 N3 D");
    EXPECT_EQ(recorder.Node(0)->modbusTcp.ipAddress, "192.168.0.10");
}

// A browse of 64 addresses as a gateway sends it, each report as it is ready: the worker takes
// what has arrived with one receive call and the reports from that, not a call for the start byte,
// one for the length and one for the rest of each. At most one call per report, fewer where
// several have arrived together.
TEST_F(Worker, ABrowseTakesAtMostOneReceivePerReport)
{
    std::vector<const Frame*> reports{&kGatewayReport1};
    for (int i = 0; i < 62; ++i)
        reports.push_back(&kEmptyReport1);
    reports.push_back(&kSlaveReport1);
    reports.push_back(&kBrowseEnd1);
    start(Dialect::First);
    for (const Frame* f : reports)
        gateway->Write(*f);
    ASSERT_TRUE(recorder.WaitDone());
    ASSERT_TRUE(ended());
    EXPECT_EQ(recorder.Count(BrowseEvent::Node), 2);
    EXPECT_EQ(recorder.Count(BrowseEvent::Empty), 62);
    EXPECT_EQ(recorder.endStatus(), 0);
    EXPECT_LE(link->Receives(), long(reports.size())) << "receive calls for " << reports.size() << " reports";
}

TEST_F(Worker, AFrameWithAWrongSumIsDroppedInTheFirstDialectOnly)
{
    Frame bad = kSlaveReport1;
    bad.back() ^= 0xFF;
    start(Dialect::First);
    for (const Frame* f : std::initializer_list<const Frame*>{&kEmptyReport1, &bad, &kUnlistedReport1, &kBrowseEnd1})
        gateway->Write(*f);
    ASSERT_TRUE(recorder.WaitDone());
    EXPECT_EQ(recorder.Trace(), "E1 N9 D");
}

// Every wrong value of a first-dialect report's sum drops the report: 00, the sum over the
// ciphertext alone and each other value but the right one. The reports as they should be still
// come after them.
TEST_F(Worker, AFirstDialectReportWithAnyWrongSumIsDropped)
{
    start(Dialect::First);
    const Frame* reports[] = {&kGatewayReport1, &kEmptyReport1, &kSlaveReport1, &kUnlistedReport1};
    for (const Frame* f : reports) {
        for (int v = 0; v < 256; ++v) {
            if (v == f->back())
                continue;
            Frame wrong(f->begin(), f->end() - 1);
            wrong.push_back(uint8_t(v));
            gateway->Write(wrong);
        }
    }
    for (const Frame* f : reports)
        gateway->Write(*f);
    gateway->Write(kBrowseEnd1);
    ASSERT_TRUE(recorder.WaitDone());
    EXPECT_EQ(recorder.Trace(), "N0 E1 N3 N9 D");
    EXPECT_EQ(recorder.endStatus(), 0);
}

TEST_F(Worker, CancelStopsDeliveriesAndTheWorkerReadsOnToTheEnd)
{
    start(Dialect::First);
    gateway->Write(kEmptyReport1);
    ASSERT_TRUE(recorder.WaitEvents(1));
    session->cancelled = true;
    session->Detach();
    gateway->Write(kSlaveReport1);
    gateway->Write(kUnlistedReport1);
    // The worker still runs: the rest of the reports are its to read. Time passes on purpose: the
    // worker does not end on its own meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(worker->Running());
    gateway->Write(kBrowseEnd1);
    EXPECT_TRUE(ended());
    BrowseRecorder::Drain(20);
    EXPECT_EQ(recorder.Trace(), "E1");
    // Nothing is left on the link for the next request.
    uint8_t b;
    size_t n = 0;
    EXPECT_EQ(link->ReadAvailable(&b, 1, &n, plat::DeadlineIn(0)), plat::LinkStatus::TimedOut);
}

TEST_F(Worker, AStopEndsTheWorkerAtOnceEvenInItsPause)
{
    SetWorkerPauseScale(60);  // the wait after the gateway's report is a whole minute
    start(Dialect::First);
    gateway->Write(kGatewayReport1);
    ASSERT_TRUE(recorder.WaitEvents(1));
    session->Detach();
    session->stop = true;
    // Ended by the stop, well before the pause would have let it go on.
    EXPECT_TRUE(ended(30000));
    BrowseRecorder::Drain(20);
    EXPECT_EQ(recorder.Trace(), "N0");
}

TEST_F(Worker, AGatewayThatClosesEndsTheBrowse)
{
    start(Dialect::Second);
    gateway->Write(kSlaveReport2);
    gateway->Write(Frame(kEmptyReport2.begin(), kEmptyReport2.begin() + 7));  // half a frame, then gone
    gateway->Close();
    ASSERT_TRUE(recorder.WaitDone());
    EXPECT_EQ(recorder.Trace(), "N3 D");
    EXPECT_EQ(recorder.endStatus(), -1);
}

TEST_F(Worker, RecordsNotDeliveredAreReleasedByTheLibrary)
{
    start(Dialect::First);
    for (const Frame* f : {&kSlaveReport1, &kUnlistedReport1, &kBrowseEnd1})
        gateway->Write(*f);
    worker->Join();  // without a turn of the owner's loop: the deliveries are still queued
    // The owner detaches before its loop has run: the queued records are the library's to free
    // (the leak checker of the sanitizer build would see one that is not).
    session->Detach();
    BrowseRecorder::Drain(20);
    EXPECT_TRUE(recorder.events.empty());
    worker.reset();
}

// The serial worker on the slave end of a pseudo-terminal; the test writes at the master end.
struct SerialBrowse {
    explicit SerialBrowse(int deviceType)
    {
        SetWorkerPauseScale(0);
        started = pty.ok() && line.Open(pty.slave(), 115200) == plat::SerialLink::OpenStatus::Ok;
        if (started)
            worker.Start([this, deviceType](plat::Worker::Context& work) { RunSerialBrowse(work, session, line, deviceType); });
    }
    ~SerialBrowse()
    {
        session->stop = true;
        worker.Join();
    }
    PtyPair pty;
    plat::SerialLink line;
    BrowseRecorder recorder;
    std::shared_ptr<BrowseSession> session = std::make_shared<BrowseSession>(recorder.sink);
    bool started = false;
    plat::Worker worker;
};

TEST(SerialWorker, ReportsKeptAcrossPiecesAndTheLimitOfThe100Series)
{
    for (int deviceType : {0x92, kDeviceType100Profibus}) {
        SCOPED_TRACE(deviceType);
        SerialBrowse b(deviceType);
        ASSERT_TRUE(b.started);
        Frame all;
        for (const Frame* f : {&kSerialGatewayReport, &kSerialEmptyReport, &devicenet_golden::kSerialNodeReport,
                               &kSerialEmptyReport, &kSerialBrowseEnd})
            all.insert(all.end(), f->begin(), f->end());
        // Pieces of five bytes: node reports arrive split across reads.
        for (size_t at = 0; at < all.size(); at += 5) {
            b.pty.Write(Frame(all.begin() + long(at), all.begin() + long(std::min(at + 5, all.size()))));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_TRUE(b.recorder.WaitDone());
        EXPECT_EQ(b.recorder.Trace(), deviceType == kDeviceType100Profibus ? "N0 E1 N3 D" : "N0 E1 N3 E1 D");
    }
}

TEST(SerialWorker, CancelEndsItWithoutTheEnd)
{
    SerialBrowse b(0);
    ASSERT_TRUE(b.started);
    b.pty.Write(kSerialEmptyReport);
    ASSERT_TRUE(b.recorder.WaitEvents(1));
    b.session->cancelled = true;
    b.session->Detach();
    ASSERT_TRUE(BrowseRecorder::RunUntil([&] { return !b.worker.Running(); }, kHangGuardMs));
    b.pty.Write(kSerialBrowseEnd);
    BrowseRecorder::Drain(20);
    EXPECT_EQ(b.recorder.Trace(), "E1");
}

// Once a browse has delivered its end, the link takes a request at once, although the worker that
// delivered it may not have returned yet (this one returns only when it is told to stop).
TEST(LinkStateBrowse, TheLinkIsTheRequestsOnceTheEndIsDelivered)
{
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    SetLinkSetting("Link/SerialPorts", QStringList{QString::fromStdString(pty.slave())});
    LinkState& st = LinkState::Instance();
    ASSERT_TRUE(st.OpenSerial(0));
    BrowseRecorder recorder;
    std::atomic<bool> toldToStop{false};
    st.StartBrowse(&recorder.sink, [&toldToStop](plat::Worker::Context& work, const std::shared_ptr<BrowseSession>& s,
                                                  plat::ByteLink&) {
        work.Post([s] { s->DeliverDone(0); });
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHangGuardMs);
        while (!s->stop.load() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        toldToStop = s->stop.load();
    });
    ASSERT_TRUE(recorder.WaitDone());
    EXPECT_TRUE(st.SettleBrowse());
    EXPECT_TRUE(toldToStop.load());
    EXPECT_EQ(st.kind(), LinkKind::Serial);
    st.Close();
    ClearLinkSettings();
}

}  // namespace
