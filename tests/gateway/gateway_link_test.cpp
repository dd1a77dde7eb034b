// The first-dialect link over a byte link that is not TCP: a serial line on a pseudo-terminal pair,
// with the test playing the gateway on the master end.
#include "gateway/gateway_link.h"
#include "platform/serial_link.h"
#include "support/pty_pair.h"

#include <gtest/gtest.h>

#include <thread>

using gw::Bytes;
using gw::LinkError;

namespace {

// The gateway at the far end of a serial line, and the link to it.
struct SerialGateway {
    bool Open()
    {
        auto line = std::make_unique<plat::SerialLink>();
        if (!pty.ok() || line->Open(pty.slave(), 115200) != plat::SerialLink::OpenStatus::Ok)
            return false;
        link.Attach(std::move(line), 300);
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
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        pty.Write({reply[1], reply[2], reply[3]});
    });
    Bytes got;
    EXPECT_EQ(link.Exchange(gw::BuildQuery(gw::GWCMD_DEVICE_TYPE), &got), LinkError::None);
    gateway.join();
    EXPECT_EQ(got, reply);
    EXPECT_EQ(gw::ReadDeviceTypeReply(got), 0x91);
}

TEST(LinkOverSerialReplies, ThoseThatAreNoFrameAreRefused)
{
    struct Row {
        const char* name;
        Bytes reply;
        LinkError error;
    };
    const Row rows[] = {
        {"silence", {}, LinkError::NoReply},
        {"another command", {0x05, 0x00, 0x05}, LinkError::WrongCommand},
        {"a wrong sum", {0x02, 0x01, 0x91, 0x95}, LinkError::BadSum},
        {"cut before its sum", {0x02, 0x01, 0x91}, LinkError::NoReply},
        {"longer than a device-type reply may be", {0x02, 0x02, 0x91, 0x00, 0x95}, LinkError::TooLong},
    };
    for (const Row& row : rows) {
        // A line of its own for each row: what a refused reply leaves on it stays there.
        SerialGateway line;
        ASSERT_TRUE(line.Open());
        Bytes got;
        std::thread gateway([&line, &row] {
            line.pty.Read(3);
            line.pty.Write(row.reply);
        });
        EXPECT_EQ(line.link.Exchange(gw::BuildQuery(gw::GWCMD_DEVICE_TYPE), &got), row.error) << row.name;
        gateway.join();
    }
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
