// The first-dialect link over a byte link that is not TCP: a serial line on a pseudo-terminal pair,
// with the test playing the gateway on the master end.
#include "gateway/gateway_link.h"
#include "platform/net/serial_link.h"
#include "support/pty_pair.h"
#include "support/hang_guard.h"

#include <gtest/gtest.h>

#include <thread>

using gw::Bytes;
using gw::LinkError;

namespace {

// The gateway at the far end of a serial line, and the link to it. A reply that must come is
// waited for up to kHangGuardMs (the link stops reading as soon as it is whole); a row whose gateway
// stays silent keeps a short time-out.
struct SerialGateway {
    bool Open(int ioTimeoutMs = kHangGuardMs)
    {
        auto line = std::make_unique<plat::SerialLink>();
        if (!pty.ok() || line->Open(pty.slave(), 115200) != plat::SerialLink::OpenStatus::Ok)
            return false;
        link.Attach(std::move(line), ioTimeoutMs);
        return true;
    }
    PtyPair pty;
    gw::GatewayLink link;
};

class LinkOverSerial : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(line.Open()); }
    SerialGateway line;
    PtyPair& pty = line.pty;
    gw::GatewayLink& link = line.link;
};

}  // namespace

TEST_F(LinkOverSerial, TheRequestGoesOutWholeAndASplitReplyIsReadAsOneFrame)
{
    const Bytes reply = {
        0x02,  // GWCMD_DEVICE_TYPE
        0x01,  // length
        0x91,  // model code
        0x94,  // sum
    };
    std::thread gateway([this, reply] {
        if (pty.Read(3) != Bytes{0x02, 0x00, 0x02})
            return;
        pty.Write({reply[0]});
        // Time passes on purpose: the reply's first byte arrives on its own.
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        pty.Write({reply[1], reply[2], reply[3]});
    });
    Bytes got;
    EXPECT_EQ(link.Exchange(gw::BuildQuery(gw::GWCMD_DEVICE_TYPE), &got), LinkError::None);
    gateway.join();
    EXPECT_EQ(got, reply);
    EXPECT_EQ(gw::ReadDeviceTypeReply(got), 0x91);
}

// The device-type reply's form is open: what arrives is taken up to its four bytes, whatever its
// sum; only its command byte is judged here (its content by the reader of the reply).
TEST(LinkOverSerialReplies, AnOpenFormReplyIsTakenAsItComes)
{
    struct Row {
        const char* name;
        Bytes reply;
        LinkError error;
        Bytes taken;
    };
    const Row rows[] = {
        {"silence", {}, LinkError::NoReply, {}},
        {"another command", {0x05, 0x00, 0x05}, LinkError::WrongCommand, {0x05}},
        {"a sum of another reading", {0x02, 0x01, 0x91, 0x95}, LinkError::None, {0x02, 0x01, 0x91, 0x95}},
        {"no sum at all", {0x02, 0x01, 0x91}, LinkError::None, {0x02, 0x01, 0x91}},
        {"longer than the reply size", {0x02, 0x02, 0x91, 0x00, 0x95}, LinkError::None, {0x02, 0x02, 0x91, 0x00}},
    };
    for (const Row& row : rows) {
        // A line of its own for each row.
        SerialGateway line;
        ASSERT_TRUE(line.Open(row.reply.empty() ? 300 : kHangGuardMs));
        Bytes got;
        std::thread gateway([&line, &row] {
            line.pty.Read(3);
            line.pty.Write(row.reply);
        });
        EXPECT_EQ(line.link.Exchange(gw::BuildQuery(gw::GWCMD_DEVICE_TYPE), &got), row.error) << row.name;
        gateway.join();
        EXPECT_EQ(got, row.taken) << row.name;
    }
}

// What is left of a refused answer is dropped before the next request: the next answer is read
// from its own first byte.
TEST_F(LinkOverSerial, TheRestOfARefusedAnswerIsNotTheNextAnswer)
{
    std::thread gateway([this] {
        if (pty.Read(3) != Bytes{0x50, 0x00, 0x50})
            return;
        pty.Write({0x51, 0x00, 0x51});  // another command byte, its frame whole
        if (pty.Read(3) != Bytes{0x50, 0x00, 0x50})
            return;
        pty.Write({0x50, 0x00, 0x50});
    });
    Bytes got;
    EXPECT_EQ(link.Exchange(gw::BuildQuery(gw::GWCMD_RESET), &got), LinkError::WrongCommand);
    link.DiscardPending(gw::kReplyQuietMs);
    EXPECT_EQ(link.Exchange(gw::BuildQuery(gw::GWCMD_RESET), &got), LinkError::None);
    gateway.join();
    EXPECT_EQ(got, (Bytes{0x50, 0x00, 0x50}));
}

// A reply of a known frame form is read whole by its length field, also when its sum is not the
// sum of its bytes.
TEST_F(LinkOverSerial, AFramedReplyIsReadByItsLengthWhateverItsSum)
{
    const Bytes reply = {
        0x17,                                      // GWCMD_READ_SCANNER
        0x08,                                      // length
        0x01, 0x0A, 0x14, 0x1E, 0x05, 0x4D, 0x02, 0x03,  // the block's fields
        0x00,                                      // sum: left out
    };
    std::thread gateway([this, reply] {
        if (pty.Read(3) != Bytes{0x17, 0x00, 0x17})
            return;
        pty.Write(Bytes(reply.begin(), reply.begin() + 4));
        // Time passes on purpose: the reply arrives in two pieces.
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        pty.Write(Bytes(reply.begin() + 4, reply.end()));
    });
    Bytes got;
    EXPECT_EQ(link.Exchange(gw::BuildQuery(gw::GWCMD_READ_SCANNER), &got), LinkError::None);
    gateway.join();
    EXPECT_EQ(got, reply);
}

TEST_F(LinkOverSerial, AHungUpLineIsAClosedLink)
{
    pty.CloseMaster();
    Bytes got;
    EXPECT_EQ(link.ReadReply(gw::ReplyRuleFor(gw::GWCMD_DEVICE_TYPE), &got), LinkError::Closed);
    link.Close();
    EXPECT_FALSE(link.IsConnected());
    EXPECT_EQ(link.Exchange(gw::BuildQuery(gw::GWCMD_DEVICE_TYPE), &got), LinkError::NotConnected);
}
