// I/O data, attributes, the I/O length and the scan-list save against the simulated gateway on
// loopback, in both TCP dialects: golden outcomes, the outcomes of every fault switch, the reply
// forms, and what is left of a link after each way of closing it.
#include "quenlo_sim_fixture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>

using namespace quenlotest;

namespace {

const char kLoopback[] = "127.0.0.1";

class Requests : public SimFixture, public ::testing::WithParamInterface<int> {
protected:
    int dialect() const { return GetParam(); }
    // Browses the golden network once (as Druvon does before any request), leaving the link open.
    void open(std::vector<std::string> args = {})
    {
        if (dialect() == 1)
            args.insert(args.end(), {"--model", "92"});
        ASSERT_TRUE(StartSim(args, dialect()));
        BrowseRecorder r;
        ASSERT_EQ(dialect() == 1 ? EtherNetBrowse(1, &r.sink, kLoopback, 0, 2, 1)
                                 : EtherNetBrowse2(1, &r.sink, kLoopback, 0, 2, 4),
                  0);
        ASSERT_TRUE(r.WaitDone());
    }
    int pollInput(unsigned char mac, int* values, unsigned* count)
    {
        return dialect() == 1 ? EtherNetGetPollInput(1, mac, values, count) : EtherNetGetPollInput2(1, mac, values, count);
    }
    int cosInput(unsigned char mac, int* values, unsigned* count)
    {
        return dialect() == 1 ? EtherNetGetCosInput(1, mac, values, count) : EtherNetGetCosInput2(1, mac, values, count);
    }
    int pollOutput(unsigned char mac, int* values, int count)
    {
        return dialect() == 1 ? EtherNetSetPollOutput(1, mac, values, count) : EtherNetSetPollOutput2(1, mac, values, count);
    }
    int readParam(_DNetPath p, _DNetVal* v) { return dialect() == 1 ? EtherNetReadParam(p, v) : EtherNetReadParam2(p, v); }
    int writeParam(_DNetPath p, _DNetVal* v) { return dialect() == 1 ? EtherNetWriteParam(p, v) : EtherNetWriteParam2(p, v); }
    int readLen(_DNetPath p, _DNetVal* v) { return dialect() == 1 ? EtherNetReadLen(p, v) : EtherNetReadLen2(p, v); }
    int goodbye() { return dialect() == 1 ? EtherNetDisconnect(1) : EtherNetDisconnect2(1); }
};

TEST_P(Requests, EachRequestAndItsOutcome)
{
    open();
    int values[QUENLO_MAX_IO_BYTES];
    std::fill(std::begin(values), std::end(values), -7);
    unsigned count = 99;
    EXPECT_EQ(pollInput(5, values, &count), 0);
    ASSERT_EQ(count, 3u);
    EXPECT_EQ((std::vector<int>(values, values + 4)), (std::vector<int>{0x0A, 0x0B, 0x0C, -7}));

    count = 99;
    EXPECT_EQ(cosInput(5, values, &count), 0);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(values[0], 0xA1);
    EXPECT_EQ(values[1], 0xB2);
    // No new change-of-state data at MAC 3: flag 0, outputs untouched.
    count = 99;
    values[0] = -7;
    EXPECT_EQ(cosInput(3, values, &count), 0);
    EXPECT_EQ(count, 99u);
    EXPECT_EQ(values[0], -7);

    int out[3] = {0x111, 0x22, 0x33};  // only the low byte of each travels
    EXPECT_EQ(pollOutput(5, out, 3), 4);  // the gateway's status, as it is
    EXPECT_FALSE(Log({"action=poll-output", "mac=5", "count=3", "status=4", "data=112233"}).empty());
    EXPECT_EQ(pollOutput(3, out, 0), 0);

    unsigned char buf[40] = {};
    _DNetVal v{sizeof buf, 0, buf};
    EXPECT_EQ(readParam({3, 1, 1, 7}, &v), 0);
    ASSERT_EQ(v.length, 12);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf + 1), 11), "Valve Block");
    EXPECT_FALSE(Log({"cmd=0E", "plain=0E03010001000700"}).empty());

    v.length = 0;
    EXPECT_EQ(readParam({5, 1, 1, 9}, &v), 0x0008FF);  // refused: general status 8, additional code 0
    EXPECT_EQ(v.length, 0);

    unsigned char data[2] = {0x34, 0x12};
    _DNetVal w{sizeof data, 2, data};
    EXPECT_EQ(writeParam({5, 0x0F, 1, 1}, &w), 0);
    EXPECT_EQ(w.length, 2);  // the reply carries what was written
    EXPECT_FALSE(Log({"action=write-attribute", "mac=5", "path=15/1/1", "result=ok"}).empty());
    w.length = 2;
    EXPECT_EQ(writeParam({3, 1, 1, 1}, &w), 0x000EFF);  // the identity cannot be set

    _DNetVal len{0, 0, nullptr};
    EXPECT_EQ(readLen({3, 0, 0, 0}, &len), 0);
    EXPECT_EQ(len.length, 4);

    EXPECT_EQ(EtherNetSaveScanList(1), 0);
    EXPECT_FALSE(Log({"action=save-scan-list"}).empty());
}

TEST_P(Requests, DataThatDoNotFitTheCallersBufferAreRefused)
{
    open();
    unsigned char small[8];
    std::memset(small, 0x5A, sizeof small);
    _DNetVal v{4, 0, small};  // four bytes of room for a 12-byte name
    EXPECT_EQ(readParam({3, 1, 1, 7}, &v), -1);
    EXPECT_EQ(small[4], 0x5A);
    EXPECT_EQ(v.length, 0);
    // Bad arguments never reach the gateway.
    unsigned count = 0;
    EXPECT_EQ(pollInput(5, nullptr, &count), -1);
    int out[1] = {0};
    EXPECT_EQ(pollOutput(5, out, 256), -1);
    _DNetVal tooLong{300, 256, small};
    EXPECT_EQ(writeParam({5, 0x0F, 1, 1}, &tooLong), -1);
}

// A fault on the reply to poll input and what the request returns.
struct ReplyFault {
    const char* name;
    const char* fault;
    int expected;
    bool dataTaken;
};

TEST_P(Requests, FaultsOnTheReply)
{
    const ReplyFault cases[] = {
        {"a count beyond the data", "lie-count:sec-06:1", -1, false},
        {"PL beyond the ciphertext", "lie-pl:sec-06:1", -1, false},
        {"a damaged first block", "bad-cipher:sec-06:1", -1, false},
        {"another command", "wrong-cmd:sec-06:1", -1, false},
        {"the gateway closes instead", "close:sec-06:1", -1, false},
        {"half the reply only", "short:sec-06:1", -1, false},
        {"LEN beyond the frame", "lie-length:sec-06:1", -1, false},
        {"stray bytes before it", "noise:sec-06:1", 0, true},
        {"in pieces of two bytes", "split:sec-06:1", 0, true},
        {"a wrong sum (not judged)", "bad-sum:sec-06:1", 0, true},
    };
    for (const ReplyFault& c : cases) {
        SCOPED_TRACE(c.name);
        open({"--dn-fault", c.fault});
        int values[QUENLO_MAX_IO_BYTES] = {};
        unsigned count = 99;
        EXPECT_EQ(pollInput(5, values, &count), c.expected);
        EXPECT_EQ(count, c.dataTaken ? 3u : 99u);
        // The next request is answered as it should be, whatever the fault left on the link.
        if (std::string(c.fault).rfind("close", 0) != 0) {
            count = 99;
            EXPECT_EQ(pollInput(5, values, &count), 0);
            EXPECT_EQ(count, 3u);
        }
        Disconnect();
    }
}

// A request's reply is not judged by its sum. (The link is opened without a browse: a first-dialect
// browse drops every report whose sum is not right.)
TEST_P(Requests, ReplyFormsOfTheGateway)
{
    const std::vector<std::string> forms[] = {
        {"--sec-sum", "zero"}, {"--sec-sum", "cipher"}, {"--sec-len", dialect() == 1 ? "cipher+1" : "cipher"},
        {"--write-reply", "empty"}};
    for (const auto& form : forms) {
        SCOPED_TRACE(form[0] + " " + form[1]);
        ASSERT_TRUE(StartSim(form, dialect()));
        ASSERT_EQ(EtherNetConnect2(kLoopback), 0);
        int values[QUENLO_MAX_IO_BYTES] = {};
        unsigned count = 0;
        EXPECT_EQ(pollInput(5, values, &count), 0);
        EXPECT_EQ(count, 3u);
        unsigned char data[2] = {0x34, 0x12};
        _DNetVal w{sizeof data, 2, data};
        EXPECT_EQ(writeParam({5, 0x0F, 1, 1}, &w), 0);
        EXPECT_EQ(w.length, form[1] == "empty" ? 0 : 2);
        Disconnect();
    }
}

// A poll input for a MAC id without a node, answered either with that MAC id and no data or with
// another MAC id and nothing after it: no failure, outputs untouched (count 0 in the first form).
TEST_P(Requests, APollReplyForAnotherMacIdNeedsNoCount)
{
    for (const char* form : {"count", "bare"}) {
        SCOPED_TRACE(form);
        open({"--poll-absent", form});
        int values[QUENLO_MAX_IO_BYTES];
        std::fill(std::begin(values), std::end(values), -7);
        unsigned count = 99;
        EXPECT_EQ(pollInput(40, values, &count), 0);
        EXPECT_EQ(count, std::string(form) == "bare" ? 99u : 0u);
        EXPECT_EQ(values[0], -7);
        EXPECT_FALSE(Log({"action=poll-input", "mac=40", "count=0"}).empty());
        EXPECT_EQ(pollInput(5, values, &count), 0);  // the link goes on
        EXPECT_EQ(count, 3u);
        Disconnect();
    }
}

TEST_P(Requests, ASilentGatewayIsAFailureAfterTheTimeOut)
{
    if (dialect() == 1)
        GTEST_SKIP() << "the wait is the same in both dialects: once is enough";
    open({"--dn-fault", "silence:sec-11:1"});
    _DNetVal len{0, 0, nullptr};
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(readLen({3, 0, 0, 0}, &len), -1);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(9));
}

// A gateway that trickles its reply a byte at a time holds a request no longer than its deadline.
TEST_P(Requests, ATricklingReplyEndsTheRequestAtItsDeadline)
{
    if (dialect() == 1)
        GTEST_SKIP() << "the wait is the same in both dialects: once is enough";
    // A node whose poll input of 100 bytes makes a reply of 116 bytes: 35 s of trickle.
    open({"--dn-node", "mac=40,in=" + std::string(200, 'A'), "--dn-fault", "trickle:sec-06:1", "--trickle-gap", "300"});
    // Each byte comes well within the time-out: a request that waited for the whole reply would
    // get it and succeed, with 100 bytes.
    int values[QUENLO_MAX_IO_BYTES] = {};
    unsigned count = 99;
    EXPECT_EQ(pollInput(40, values, &count), -1);
    EXPECT_EQ(count, 99u);
}

// A request run on a thread of the caller's: while it waits for a silent gateway, the caller's
// thread gives it up and it fails (how soon after the give-up, quenlo_bench_net_test measures);
// the link stays usable, and a give-up with no request running touches nothing that follows.
TEST_P(Requests, AWaitGivenUpEndsTheRequestAtOnce)
{
    open({"--dn-fault", "silence:sec-06:1"});
    int values[QUENLO_MAX_IO_BYTES] = {};
    unsigned count = 0;
    std::atomic<int> result{1};
    std::atomic<bool> finished{false};
    std::thread request([&] {
        result = pollInput(5, values, &count);
        finished = true;
    });
    // The gateway took the request and keeps its reply back: the request waits for it now.
    ASSERT_TRUE(sim.WaitForLog({"proto=sec", "fault=silence"})) << sim.Log();
    EXPECT_FALSE(finished.load());
    // Meanwhile every other call is refused.
    EXPECT_EQ(goodbye(), -1);
    QuenloAbandonWait();
    request.join();
    EXPECT_EQ(result.load(), -1);
    QuenloAbandonWait();  // nothing runs: nothing is given up later
    EXPECT_EQ(pollInput(5, values, &count), 0);
    EXPECT_EQ(count, 3u);
}

TEST_P(Requests, GoodbyeCloseAndWhatFollows)
{
    open();
    EXPECT_EQ(goodbye(), 1);
    EXPECT_FALSE(Log({"proto=sec", "cmd=03", "len=ok", "cipher=ok"}).empty());
    // No link: nothing is sent, and requests say they could not send.
    EXPECT_EQ(goodbye(), 0);
    int values[QUENLO_MAX_IO_BYTES] = {};
    unsigned count = 0;
    EXPECT_EQ(pollInput(5, values, &count), 20);
    EXPECT_EQ(EtherNetSaveScanList(1), 0);
    EXPECT_EQ(sim.LogLines({"proto=sec", "cmd=03"}).size(), 1u);
}

TEST_P(Requests, AClosedLinkIsNeverWrittenAgain)
{
    open();
    EXPECT_EQ(Disconnect(), 0);
    // The descriptor number of the closed socket goes to the next file opened...
    char path[] = "/tmp/quenlo-stale-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // ...and neither a goodbye nor a request writes into it.
    EXPECT_EQ(goodbye(), 0);
    int values[3] = {1, 2, 3};
    EXPECT_EQ(pollOutput(5, values, 3), 20);
    EXPECT_EQ(EtherNetSaveScanList(1), 0);
    struct stat st{};
    ASSERT_EQ(fstat(fd, &st), 0);
    EXPECT_EQ(st.st_size, 0);
    close(fd);
    unlink(path);
    EXPECT_TRUE(sim.LogLines({"cmd=03"}).empty());
}

INSTANTIATE_TEST_SUITE_P(Dialects, Requests, ::testing::Values(1, 2),
                         [](const auto& info) { return "Dialect" + std::to_string(info.param); });

// Both models take the scan-list save in the first dialect's framing, whichever dialect the
// browse spoke.
TEST_F(SimFixture, TheScanListSaveGoesInTheFirstDialectsFramingOnEveryLink)
{
    for (int dialect : {1, 2}) {
        SCOPED_TRACE(dialect);
        ASSERT_TRUE(StartSim({"--model", "92"}, dialect));
        BrowseRecorder r;
        ASSERT_EQ(dialect == 1 ? EtherNetBrowse(1, &r.sink, kLoopback, 0, 2, 1) : EtherNetBrowse2(1, &r.sink, kLoopback, 0, 2, 4), 0);
        ASSERT_TRUE(r.WaitDone());
        // The gateway takes the frame (its log says so) and answers it.
        EXPECT_EQ(EtherNetSaveScanList(1), 0);
        EXPECT_FALSE(Log({"proto=sec", "cmd=15", "len-field=0010", "len=ok", "sum=ok"}).empty());
        EXPECT_TRUE(sim.LogLines({"proto=sec", "cmd=15", "len-field=0011"}).empty());
        Disconnect();
    }
}

}  // namespace
