// How fast the link is against the simulated gateway on loopback with every pause at zero: a
// browse of a full network (the gateway and 63 slaves), the round trip of one enciphered request,
// how soon a browse ends once its gateway closes the link, and how soon a give-up
// (QuenloAbandonWait) ends a request to a silent gateway and a connect whose request is dropped,
// each set beside the 10 s time-out that would end them otherwise. The browse is set beside a
// plain client that sends the same bytes on a connection of its own and takes the replies as they
// come, with one receive call for whatever has arrived: the program prints both times, their
// ratio, and the calls each makes on its connection for one browse (the library's waits and
// receive calls, counted as the library makes them), also for a browse whose reports come one at
// a time. The times are printed beside what loopback gives on a quiet machine (a browse about
// 100 ms, a round trip under 1 ms); only the results are checked, never the clock or a count.
#include "quenlo_sim_fixture.h"
#include "support/full_listener.h"
#include "support/hang_guard.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <dlfcn.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <thread>
#include <sys/socket.h>
#include <unistd.h>

using namespace quenlotest;

namespace {

constexpr uint16_t kServicePort = 18801;  // the gateway's service port

// The calls made on a connection to the gateway's service port while counting is on: every wait
// for it (poll) and every receive call, whichever thread makes them.
std::atomic<bool> g_counting{false};
std::atomic<long> g_waits{0};
std::atomic<long> g_receives{0};

bool isServiceConnection(int fd)
{
    sockaddr_in peer{};
    socklen_t len = sizeof peer;
    return getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) == 0 && peer.sin_family == AF_INET
        && ntohs(peer.sin_port) == kServicePort;
}

template <typename F>
F next(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

// The system's receive and wait, counted on their way (the library calls them through this program).
extern "C" ssize_t recv(int fd, void* buf, size_t n, int flags)
{
    static const auto real = next<ssize_t (*)(int, void*, size_t, int)>("recv");
    if (g_counting.load() && isServiceConnection(fd))
        ++g_receives;
    return real(fd, buf, n, flags);
}

extern "C" int poll(pollfd* fds, nfds_t n, int timeoutMs)
{
    static const auto real = next<int (*)(pollfd*, nfds_t, int)>("poll");
    if (g_counting.load() && n == 1 && isServiceConnection(fds[0].fd))
        ++g_waits;
    return real(fds, n, timeoutMs);
}

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The bytes of a log line's "bytes=..." (hex digits).
Bytes bytesOfLogLine(const std::string& line)
{
    Bytes out;
    const size_t at = line.find("bytes=");
    for (size_t i = at + 6; at != std::string::npos && i + 1 < line.size() && std::isxdigit(line[i]); i += 2)
        out.push_back(uint8_t(std::stoi(line.substr(i, 2), nullptr, 16)));
    return out;
}

// A client that knows the replies' forms and nothing else: a blocking socket, one receive call
// for whatever has arrived, the replies taken from that.
class PlainClient {
public:
    ~PlainClient()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool Connect()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(kServicePort);
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int one = 1;
        return m_fd >= 0 && ::connect(m_fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0
            && setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one) == 0;
    }
    bool Send(const Bytes& b) { return ::send(m_fd, b.data(), b.size(), MSG_NOSIGNAL) == ssize_t(b.size()); }
    // A first-dialect plain reply: command, length n, n bytes, sum.
    bool PlainReply() { return take([](const Bytes& b) -> size_t { return b.size() < 2 ? 0 : b[1] + 3u; }); }
    // A first-dialect enciphered frame: 0D, the ciphertext's length L (big-endian), L bytes, sum.
    bool SecuredFrame()
    {
        return take([](const Bytes& b) -> size_t { return b.size() < 3 ? 0 : ((size_t(b[1]) << 8) | b[2]) + 4; });
    }
    long receives = 0;

private:
    // Takes one reply of the size sizeOf gives (0 while it cannot tell yet), receiving while short.
    template <typename SizeOf>
    bool take(SizeOf sizeOf)
    {
        for (int i = 0; i < 1000; ++i) {
            const size_t size = sizeOf(m_in);
            if (size != 0 && m_in.size() >= size) {
                m_in.erase(m_in.begin(), m_in.begin() + long(size));
                return true;
            }
            uint8_t buf[65536];
            ++receives;
            const ssize_t n = ::recv(m_fd, buf, sizeof buf, 0);
            if (n <= 0)
                return false;
            m_in.insert(m_in.end(), buf, buf + n);
        }
        return false;
    }
    int m_fd = -1;
    Bytes m_in;
};

constexpr int kReports = 65;  // a browse's reports: 64 addresses and the end

// The calls the library made on its connection.
struct Calls {
    long waits = 0;
    long receives = 0;
};

class Bench : public SimFixture {
protected:
    // The gateway at 0 and a slave at every other MAC id.
    bool startFull(int dialect, const std::vector<std::string>& options = {})
    {
        std::vector<std::string> args = options;
        for (int mac = 1; mac < 64; ++mac)
            args.insert(args.end(), {"--dn-node", "mac=" + std::to_string(mac) + ",poll-in=4@" + std::to_string(4 * mac)});
        args.insert(args.end(), {"--model", "92", "--dialect", std::to_string(dialect)});
        return sim.Start(args);
    }
    // One browse of the full network through the library, from the connect to the end delivered:
    // its time and the calls it made on its connection.
    void countedBrowse(double* time, Calls* calls)
    {
        BrowseRecorder r;
        g_waits = 0;
        g_receives = 0;
        g_counting = true;
        const auto t0 = Clock::now();
        ASSERT_EQ(EtherNetBrowse(1, &r.sink, "127.0.0.1", 0, 2, 1), 0);
        ASSERT_TRUE(r.WaitDone());
        *time = ms(Clock::now() - t0);
        g_counting = false;
        *calls = {g_waits.load(), g_receives.load()};
        ASSERT_EQ(r.Count(BrowseEvent::Node), 64);
        ASSERT_EQ(r.endStatus(), 0);
        Disconnect();
    }
};

TEST_F(Bench, BrowseOfSixtyFourAddresses)
{
    ASSERT_TRUE(startFull(1));
    constexpr int kRuns = 15;
    std::vector<double> library;
    Calls calls;
    for (int i = 0; i < kRuns; ++i) {
        double time = 0;
        ASSERT_NO_FATAL_FAILURE(countedBrowse(&time, &calls));
        library.push_back(time);
    }

    // The requests of the library's browse as the gateway received them: the device-type and
    // run-mode queries and the browse request.
    const std::vector<std::string> lines = sim.LogLines({"bytes="});
    ASSERT_GE(lines.size(), 3u);
    const Bytes deviceType = bytesOfLogLine(lines[0]);
    const Bytes runMode = bytesOfLogLine(lines[1]);
    const Bytes browse = bytesOfLogLine(lines[2]);
    ASSERT_EQ(runMode.front(), 0x06);  // the run-mode query
    ASSERT_EQ(browse.front(), 0x0D);
    std::vector<double> plain;
    long plainReceives = 0;
    for (int i = 0; i < kRuns; ++i) {
        PlainClient c;
        const auto t0 = Clock::now();
        ASSERT_TRUE(c.Connect());
        ASSERT_TRUE(c.Send(deviceType) && c.PlainReply());
        ASSERT_TRUE(c.Send(runMode) && c.PlainReply());
        ASSERT_TRUE(c.Send(browse));
        for (int n = 0; n < kReports; ++n)
            ASSERT_TRUE(c.SecuredFrame()) << "report " << n;
        plain.push_back(ms(Clock::now() - t0));
        plainReceives = c.receives;
    }

    std::printf("browse of 64 addresses (connect, queries, 64 reports, end): median %.2f ms, best %.2f ms\n",
                median(library), *std::min_element(library.begin(), library.end()));
    std::printf("a plain client sending the same bytes: median %.2f ms, best %.2f ms; the library takes %.2f times "
                "its time\n",
                median(plain), *std::min_element(plain.begin(), plain.end()), median(library) / median(plain));
    std::printf("calls on the connection for one browse (%d reports): the library %ld (%ld waits, %ld receives), "
                "%.2f receives per report; the plain client %ld receives\n",
                kReports, calls.waits + calls.receives, calls.waits, calls.receives, double(calls.receives) / kReports,
                plainReceives);
}

// The same browse with the reports one at a time, a millisecond apart, as a gateway that asks each
// node in turn sends them: the calls each report costs the library.
TEST_F(Bench, BrowseOfReportsOneAtATime)
{
    ASSERT_TRUE(startFull(1, {"--browse-delay", "1"}));
    double time = 0;
    Calls calls;
    ASSERT_NO_FATAL_FAILURE(countedBrowse(&time, &calls));
    std::printf("browse with the reports 1 ms apart: %.2f ms; calls on the connection %ld (%ld waits, %ld "
                "receives), %.2f receives per report\n",
                time, calls.waits + calls.receives, calls.waits, calls.receives, double(calls.receives) / kReports);
}

TEST_F(Bench, EnciphericRoundTrip)
{
    ASSERT_TRUE(startFull(2));
    BrowseRecorder r;
    ASSERT_EQ(EtherNetBrowse2(1, &r.sink, "127.0.0.1", 0, 2, 4), 0);
    ASSERT_TRUE(r.WaitDone());
    std::vector<double> runs;
    int values[QUENLO_MAX_IO_BYTES];
    for (int i = 0; i < 300; ++i) {
        unsigned count = 0;
        const auto t0 = Clock::now();
        ASSERT_EQ(EtherNetGetPollInput2(1, 7, values, &count), 0);
        runs.push_back(ms(Clock::now() - t0));
        ASSERT_EQ(count, 4u);
    }
    std::sort(runs.begin(), runs.end());
    std::printf("enciphered poll-input round trip: median %.3f ms, 90th percentile %.3f ms\n", runs[runs.size() / 2],
                runs[runs.size() * 9 / 10]);
}

// A call on a thread of its own, given up from this thread once started() says it waits: the
// times from the give-up to its return, and whether each ended as a failure.
template <typename Call, typename Started>
std::vector<double> givenUpRuns(int runs, Call call, Started started, bool* allFailed)
{
    std::vector<double> times;
    *allFailed = true;
    for (int i = 0; i < runs; ++i) {
        std::atomic<int> result{1};
        std::thread request([&] { result = call(); });
        const auto begun = Clock::now();
        while (!started(i) && Clock::now() - begun < std::chrono::milliseconds(kHangGuardMs))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const auto t0 = Clock::now();
        QuenloAbandonWait();
        request.join();
        times.push_back(ms(Clock::now() - t0));
        *allFailed = *allFailed && result.load() == -1;
    }
    return times;
}

// How soon a browse ends once the gateway closes the link after its seventh report, set beside the
// 10 s receive time-out that ends a browse with nothing more to read.
TEST_F(Bench, AClosedLinkEndsTheBrowse)
{
    ASSERT_TRUE(StartSim({"--model", "92", "--dn-fault", "close:sec-01:7"}));
    BrowseRecorder r;
    ASSERT_EQ(EtherNetBrowse(1, &r.sink, "127.0.0.1", 0, 2, 1), 0);
    ASSERT_TRUE(r.WaitDone());
    ASSERT_EQ(r.Trace(), "N0 E1 E2 N3 E4 N5 E6 D");
    EXPECT_EQ(r.endStatus(), -1);
    std::printf("a browse whose gateway closes the link: its end comes %.2f ms after the last report, against the "
                "10 s receive time-out\n",
                ms(r.events[7].at - r.events[6].at));
}

TEST_F(Bench, AGiveUpEndsASilentRequest)
{
    ASSERT_TRUE(startFull(2, {"--dn-fault", "silence:sec-06"}));
    BrowseRecorder r;
    ASSERT_EQ(EtherNetBrowse2(1, &r.sink, "127.0.0.1", 0, 2, 4), 0);
    ASSERT_TRUE(r.WaitDone());
    int values[QUENLO_MAX_IO_BYTES];
    unsigned count = 0;
    bool allFailed = false;
    const std::vector<double> runs = givenUpRuns(
        10, [&] { return EtherNetGetPollInput2(1, 7, values, &count); },
        [&](int i) { return sim.LogLines({"proto=sec", "fault=silence"}).size() > size_t(i); }, &allFailed);
    EXPECT_TRUE(allFailed);
    std::printf("a request to a silent gateway given up: it returns %.2f ms after the give-up (median; the longest "
                "%.2f ms), against its 10 s time-out\n",
                median(runs), *std::max_element(runs.begin(), runs.end()));
}

TEST_F(Bench, AGiveUpEndsAConnect)
{
    FullListener silent(kServicePort);
    ASSERT_EQ(silent.port, kServicePort);
    bool allFailed = false;
    // The connect waits once it has sent its request; a pause lets it get there.
    const std::vector<double> runs = givenUpRuns(
        10, [] { return EtherNetConnect2("127.0.0.1"); },
        [](int) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            return true;
        },
        &allFailed);
    EXPECT_TRUE(allFailed);
    std::printf("a connect whose request is dropped, given up: it returns %.2f ms after the give-up (median; the "
                "longest %.2f ms), against its 10 s time-out\n",
                median(runs), *std::max_element(runs.begin(), runs.end()));
}

}  // namespace
