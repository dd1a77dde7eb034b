// The link's frame readers on one end of a socket pair, the test playing the gateway at the other:
// a reply that has arrived is taken with one receive call, not one for its first byte, one for its
// length and one for the rest; what arrived beyond it is kept for the next read of the link, and
// dropped with what is pending before a request.
#include "devicenet_frames.h"
#include "quenlo/link/link_io.h"
#include "support/socket_link.h"

#include <gtest/gtest.h>

#include <memory>

using namespace devicenet_golden;
using namespace quenlo;

namespace {

enum class Reader { Secured, PlainShort, PlainDialect2 };

struct Arrival {
    const char* name;
    Bytes sent;                  // what has arrived (sent at once) before the first read
    Reader reader;
    size_t max;                  // the plain reader's largest reply
    std::vector<Bytes> replies;  // what the reads give, one after another
};

void PrintTo(const Arrival& a, std::ostream* os)
{
    *os << a.name;
}

Bytes join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

class LinkReaders : public ::testing::TestWithParam<Arrival> {
protected:
    void SetUp() override
    {
        int fds[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        link = std::make_unique<SocketLink>(fds[0]);
        gateway = fds[1];
    }
    void TearDown() override { ::close(gateway); }
    void send(const Bytes& b) { ASSERT_EQ(::send(gateway, b.data(), b.size(), MSG_NOSIGNAL), ssize_t(b.size())); }
    // Nothing is left on the link: a read that takes only what is there finds nothing.
    bool empty()
    {
        uint8_t b = 0;
        size_t n = 0;
        return link->ReadAvailable(&b, 1, &n, plat::DeadlineIn(0)) == plat::LinkStatus::TimedOut;
    }

    std::unique_ptr<SocketLink> link;
    int gateway = -1;
};

TEST_P(LinkReaders, TakeWhatHasArrivedWithOneReceive)
{
    const Arrival& a = GetParam();
    send(a.sent);
    for (const Bytes& want : a.replies) {
        Bytes got;
        bool ok = false;
        if (a.reader == Reader::Secured)
            ok = ReadSecuredReply(*link, &got);
        else
            ok = ReadPlainReply(*link, a.reader == Reader::PlainShort ? PlainForm::Short : PlainForm::Dialect2, a.max, &got);
        EXPECT_TRUE(ok);
        EXPECT_EQ(got, want);
    }
    EXPECT_TRUE(empty());
    EXPECT_EQ(link->Receives(), 1);
}

const Bytes kStray = {0x00, 0x55, 0xFD};
const Bytes kBeyond = {0xAA, 0xBB};

INSTANTIATE_TEST_SUITE_P(
    Replies, LinkReaders,
    ::testing::Values(
        Arrival{"SecuredReply", kPollInputReply1, Reader::Secured, 0, {kPollInputReply1}},
        Arrival{"StrayBytesBeforeASecuredReply", join({kStray, kPollInputReply2}), Reader::Secured, 0, {kPollInputReply2}},
        // The second frame is kept in the link for the next read, not lost with the first.
        Arrival{"TwoSecuredRepliesAtOnce", join({kPollInputReply1, kIoLengthReply1}), Reader::Secured, 0,
                {kPollInputReply1, kIoLengthReply1}},
        Arrival{"PlainReplyFirstDialect", kRunModeReply1, Reader::PlainShort, 4, {kRunModeReply1}},
        Arrival{"PlainReplySecondDialect", kModeReply, Reader::PlainDialect2, 1200, {kModeReply}},
        // What arrives with a plain reply beyond its length field's count is taken with it, as
        // ever: it is no answer to the next request.
        Arrival{"PlainReplyAndBytesBeyondIt", join({kRunModeReply2, kBeyond}), Reader::PlainDialect2, 16,
                {join({kRunModeReply2, kBeyond})}}),
    [](const auto& info) { return info.param.name; });

// What a reply leaves in the link is pending like what is still on its way, and is dropped with it
// before the next request.
TEST_F(LinkReaders, WhatARepliesReadLeavesIsDroppedWithThePending)
{
    send(join({kPollInputReply1, kIoLengthReply1, kStray}));
    Bytes got;
    ASSERT_TRUE(ReadSecuredReply(*link, &got));
    EXPECT_EQ(got, kPollInputReply1);
    DropPending(*link);
    EXPECT_TRUE(empty());
}

}  // namespace
