// Against the simulated gateway, in network namespaces of the test's own (this program in one, the
// gateway at 10.77.0.2 in its peer across a veth pair): the UDP gateway search with whole, short,
// long and foreign replies, its information mode, and the property window's downloads through the
// link library (the PROFINET gateway's frames byte-checked in the gateway's log; the Modbus TCP
// gateway online and offline), each ending with its message and the online flags right.
#include "window_fixture.h"

#include "druvon/discovery_ui/device_version.h"
#include "druvon/forms/gateway_wait.h"
#include "druvon/link/link_calls.h"
#include "druvon/property_rules/quenlo_gateway_calls.h"
#include "druvon/discovery_ui/search_modbus_gateway.h"
#include "druvon/texts.h"
#include "support/simgw_process.h"
#include "quenlo/api/quenlo.h"
#include "support/screens.h"
#include "support/wait_watch.h"
#include "support/hang_guard.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using druvon::CDeviceVersion;

using namespace drive;

namespace {

const char* const kPeerIp = "10.77.0.2";

std::string HexOf(const std::vector<uint8_t>& bytes)
{
    std::string s;
    char h[3];
    for (uint8_t b : bytes) {
        std::snprintf(h, sizeof h, "%02X", b);
        s += h;
    }
    return s;
}

// A node-table page: the entries given, zeros up to 16 entries, the sum.
std::vector<uint8_t> Page(std::vector<uint8_t> head, const std::vector<uint8_t>& entries, uint8_t sum)
{
    head.insert(head.end(), entries.begin(), entries.end());
    head.resize(229, 0x00);
    head.push_back(sum);
    return head;
}

// One node-table entry: node 5, poll input 2 bytes at 4, poll output 2 bytes at 6, no change of
// state, poll input exchanged two bytes at a time.
const std::vector<uint8_t> kEntryOfNode5 = {
    0x05,              // node address
    0x02, 0x00, 0x04,  // poll input: length, start
    0x02, 0x00, 0x06,  // poll output: length, start
    0x00, 0x00, 0x00,  // change-of-state input
    0x00, 0x00, 0x00,  // change-of-state output
    0x40,              // byte exchange: poll input two-byte
};

// The saved scan-list entry that gives kEntryOfNode5.
void SaveEntryOfNode5(WindowFixture& f)
{
    CConfigNode* valve = f.Node(5);
    valve->ownerMaster = f.master->macId;
    tagSCANNODEINFO e;
    e.macId = 5;
    e.identity = valve->configuredIdentity;
    e.pollAllowed = 1;
    e.connections[kPollInput] = {1, {}, 4, 0, 2, 1, {}, 1, 0, {}};
    e.connections[kPollOutput] = {1, {}, 6, 0, 2, 1, {}, 0, 0, {}};
    f.master->scanList[5] = std::make_unique<tagSCANNODEINFO>(e);
}

// A datagram from this namespace to the search's own socket, as another device might send one.
void SendForeignDatagram()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(10002);
    inet_pton(AF_INET, "10.77.0.1", &to.sin_addr);
    // A reply's length with another device's marker.
    uint8_t junk[37] = {0x30, 0x00, 0x22, 0x31, 0x03};
    ::sendto(fd, junk, sizeof junk, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    ::close(fd);
}

// Runs the search until it has ended (bounded).
bool SearchEnds(SearchModbusGateway& s)
{
    return QTest::qWaitFor([&s] { return s.isVisible() && !s.Searching(); }, kHangGuardMs);
}

// What the search shows whenever its state reads "Search completed" and the user could look: a
// timer of 0 ms runs at every turn of the event loop (also inside the search's own pauses), and
// notes the rows listed, Refresh, Selected and the bar each time.
struct CompletedLooks {
    QTimer timer;
    QStringList seen;
    explicit CompletedLooks(SearchModbusGateway& s)
    {
        QObject::connect(&timer, &QTimer::timeout, [this, &s] {
            if (s.state()->text() != QLatin1String("Search completed"))
                return;
            const QString look = QStringLiteral("rows %1, Refresh %2, Selected %3, bar %4")
                                     .arg(s.list()->topLevelItemCount())
                                     .arg(s.refreshButton()->isEnabled() ? "on" : "off")
                                     .arg(s.okButton()->isEnabled() ? "on" : "off")
                                     .arg(s.progress()->value());
            if (!seen.contains(look))
                seen << look;
        });
        timer.start(0);
    }
};

}  // namespace

class PropertyNetTest : public QObject {
    Q_OBJECT

    SimGatewayProcess sim;

    bool StartGateway(std::vector<std::string> args)
    {
        args.insert(args.begin(), {"--bind", "0.0.0.0", "--udp-ip", kPeerIp});
        return sim.Start(args, true);
    }
    std::string LogLine(const std::vector<std::string>& needles)
    {
        sim.WaitForLog(needles, kHangGuardMs);
        const auto lines = sim.LogLines(needles);
        return lines.empty() ? std::string() : lines.back();
    }

private slots:
    void initTestCase()
    {
        if (SimGatewayProcess::Env("HX_NETNS_PEER").empty())
            QSKIP("needs the veth namespaces of netns_run.sh");
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(plat::LoadStringTable(QStringLiteral(DRUVON_STRINGS)));
        plat::SetPauseScale(0.05);
        QuenloSetPauseScale(0.05);
    }

    void cleanup()
    {
        Disconnect();
        sim.Stop();
    }

    void searchListsTheGateway()
    {
        QVERIFY(StartGateway({"--dialect", "2"}));
        ScriptedPrompts prompts;
        LinkSelection link;
        ScriptedLink gateway;
        SearchModbusGateway s(link, gateway);
        CompletedLooks looks(s);
        s.show();
        SendForeignDatagram();
        QVERIFY(SearchEnds(s));
        // "Search completed" showed only beside the row found, Refresh offered and the bar full.
        QTRY_VERIFY_WITH_TIMEOUT(!looks.seen.isEmpty(), kHangGuardMs);
        looks.timer.stop();
        QCOMPARE(looks.seen, QStringList{"rows 1, Refresh on, Selected off, bar 100"});
        QCOMPARE(s.LocalAddresses().size(), size_t(1));
        QCOMPARE(s.list()->topLevelItemCount(), 1);
        QStringList row;
        for (int c = 0; c < 6; ++c)
            row << s.list()->topLevelItem(0)->text(c);
        QCOMPARE(row, QStringList({" 1", "20240001", "RQ720-HB-TE", "10.77.0.2", "00-1b-2c-3d-4e-5f", "1.2"}));
        QCOMPARE(s.state()->text(), QStringLiteral("Search completed"));
        QCOMPARE(s.progress()->value(), 100);
        QVERIFY(s.refreshButton()->isEnabled());
        QVERIFY(!s.okButton()->isEnabled());
        QVERIFY(prompts.messages.isEmpty());
        QVERIFY(!LogLine({"proto=udp", "search=ok", "from-port=10002"}).empty());

        ClickRow(s.list(), 0);
        QVERIFY(s.okButton()->isEnabled());
        screens::textsFit(&s);
        screens::keep(&s, "search_modbus_gateway");
        QCOMPARE(link.modbusGatewayIp, QByteArray("10.77.0.2"));
        QCOMPARE(link.modbusSerialNumber, QByteArray("20240001"));
        QCOMPARE(link.modbusDeviceName, QByteArray("RQ720-HB-TE"));
        QCOMPARE(link.modbusGatewayMac, QByteArray("00-1b-2c-3d-4e-5f"));
        QCOMPARE(link.modbusFirmwareVersion, QByteArray("1.2"));
        QTest::mouseClick(s.okButton(), Qt::LeftButton);
        QCOMPARE(s.result(), int(QDialog::Accepted));
        QVERIFY(gateway.calls.empty());
    }

    // Replies of 16 to 37 bytes of a gateway's own shape are listed, a short one with the fields it
    // holds; without one, the search tells the user once per dialog.
    void replyShapes_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("listed");
        QTest::addColumn<QStringList>("row");  // serial number, IP address, MAC address, version
        const QString serial = QStringLiteral("20240001");
        const QString ip = QStringLiteral("10.77.0.2");
        const QString mac = QStringLiteral("00-1b-2c-3d-4e-5f");
        const QString version = QStringLiteral("1.2");
        QTest::newRow("15 bytes") << QStringList{"--search-len", "15"} << false << QStringList{};
        QTest::newRow("16 bytes") << QStringList{"--search-len", "16"} << true << QStringList{serial, "", "", ""};
        QTest::newRow("23 bytes") << QStringList{"--search-len", "23"} << true << QStringList{serial, "", "", version};
        QTest::newRow("34 bytes") << QStringList{"--search-len", "34"} << true << QStringList{serial, "", mac, version};
        QTest::newRow("35 bytes") << QStringList{"--search-len", "35"} << true << QStringList{serial, ip, mac, version};
        QTest::newRow("38 bytes") << QStringList{"--search-len", "38"} << false << QStringList{};
        QTest::newRow("another marker") << QStringList{"--search-fault", "bad-marker"} << false << QStringList{};
        QTest::newRow("any second byte") << QStringList{"--search-byte1", "7F"} << true
                                         << QStringList{serial, ip, mac, version};
        QTest::newRow("silent") << QStringList{"--search-fault", "silent"} << false << QStringList{};
    }

    void replyShapes()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, listed);
        QFETCH(QStringList, row);
        std::vector<std::string> a = {"--dialect", "2"};
        for (const QString& s : args)
            a.push_back(s.toStdString());
        QVERIFY(StartGateway(a));
        ScriptedPrompts prompts;
        LinkSelection link;
        ScriptedLink gateway;
        SearchModbusGateway s(link, gateway);
        s.show();
        QVERIFY(SearchEnds(s));
        QCOMPARE(s.list()->topLevelItemCount(), listed ? 1 : 0);
        if (listed) {
            QVERIFY(prompts.messages.isEmpty());
            const QTreeWidgetItem* item = s.list()->topLevelItem(0);
            QCOMPARE((QStringList{item->text(1), item->text(3), item->text(4), item->text(5)}), row);
            QCOMPARE(item->text(2), QStringLiteral("RQ720-HB-TE"));
            return;
        }
        QCOMPARE(prompts.ids(), QList<int>{druvon::texts::kSearchAgain});
        // Five rounds of requests, and a second search after Refresh tells nothing new.
        QCOMPARE(sim.LogLines({"proto=udp", "search=ok", "from-port=10002"}).size(), size_t(5));
        if (QTest::currentDataTag() != QLatin1String("silent"))
            return;
        QTest::mouseClick(s.refreshButton(), Qt::LeftButton);
        QCOMPARE(s.state()->text(), QStringLiteral("Searching"));
        QVERIFY(SearchEnds(s));
        QCOMPARE(prompts.ids(), QList<int>{druvon::texts::kSearchAgain});
    }

    void informationModeShowsTheGatewaysRole()
    {
        QVERIFY(StartGateway({"--dialect", "2"}));
        ScriptedPrompts prompts;
        LinkSelection link;
        QuenloGatewayCalls gateway;
        SearchModbusGateway s(link, gateway);
        s.m_bInfoMode = 1;
        s.show();
        QCOMPARE(s.okButton()->text(), QStringLiteral("Read"));
        QVERIFY(SearchEnds(s));
        ClickRow(s.list(), 0);
        QString role, ip;
        prompts.dialogHandlers.push_back([&](QDialog& d) {
            auto& info = dynamic_cast<CDeviceVersion&>(d);
            info.show();
            role = info.roleField()->text();
            ip = info.findChild<QLineEdit*>(QStringLiteral("ip"))->text();
            return 1;
        });
        QTest::mouseClick(s.okButton(), Qt::LeftButton);
        QCOMPARE(prompts.dialogTitles, QStringList{"Device Information"});
        QCOMPARE(role, QStringLiteral("DeviceNet Master"));
        QCOMPARE(ip, QStringLiteral("10.77.0.2"));
        QCOMPARE(s.result(), int(QDialog::Accepted));
        QVERIFY(!LogLine({"dialect=2", "action=mode-query"}).empty());
    }

    // Apply on the PROFINET gateway online: its Ethernet side with the data blocks, its scanner
    // settings and its scan list, as the gateway receives them.
    void applyDownloadsThePROFINETGateway()
    {
        QVERIFY(StartGateway({"--dialect", "1"}));
        WindowFixture f;
        QuenloGatewayCalls gateway;
        f.env.gateway = &gateway;
        f.GoOnline(1);
        tagPROFIBUS& p = f.master->profinet;
        SetProfinetDefaults(p);
        p.ipAddress = "192.168.1.20";
        p.gateway = "192.168.1.1";
        p.inputBytes = "20";
        p.outputBytes = "4";
        ProfinetBlockTable& t = p.blocks;
        t.InputBlockBase[0] = 256, t.InputBlockBytes[0] = 16;
        t.InputBlockBase[1] = 272, t.InputBlockBytes[1] = 4;
        t.OutputBlockBase[0] = 256, t.OutputBlockBytes[0] = 4;
        t.nInputBlockCount = 2, t.nOutputBlockCount = 1;
        t.SlotModuleType[1] = kSlotInput, t.SlotModuleType[2] = kSlotInputOutput;
        t.nSlotCount = 3;
        SetDeviceNetDefaults(f.master->deviceNet, 0);
        SaveEntryOfNode5(f);
        // The browse left the link open.
        QCOMPARE(EtherNetConnect2(kPeerIp), 0);

        auto w = f.Open(f.master);
        Press(*w, "apply");
        QCOMPARE(f.prompts.ids(), QList<int>{druvon::texts::kApplySucceeded});

        const std::vector<uint8_t> ethernet = {
            0x18,                                // command
            0x00, 0x30,                          // length: 52 bytes in all, less 4
            0xC0, 0xA8, 0x01, 0x14,              // IP address 192.168.1.20
            0xFF, 0xFF, 0xFF, 0x00,              // subnet mask
            0xC0, 0xA8, 0x01, 0x01,              // gateway 192.168.1.1
            0x00, 0x00, 0x00, 0x00,              // DNS 1
            0x00, 0x00, 0x00, 0x00,              // DNS 2
            0x00, 0x14,                          // input bytes 20
            0x00, 0x04,                          // output bytes 4
            0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // not filled by the link library
            0x00,                                // IP assignment: manual
            0x02,                                // two modules
            0x00, 0x01, 0x03, 0xF8, 0x01, 0x00, 0x00, 0x00,  // slot 1: input 16 bytes at 256
            0x00, 0x02, 0x0B, 0xBC, 0x01, 0x10, 0x01, 0x00,  // slot 2: in and out 4 bytes at 272 / 256
            0xEE,                                // sum, taken with the length still 0
        };
        const std::vector<uint8_t> scanner = {
            0x1B, 0x08,  // command, form
            0x01,        // baud rate 250k
            0x05,        // I/O scan period
            0xFA,        // explicit packet timeout 250
            0x14,        // input clear time 20
            0x00,        // the gateway's node address
            0x00,        // mode byte
            0x01,        // one scan-list node
            0x03,        // command resends
            0x3B,        // sum
        };
        const std::vector<uint8_t> page = Page({0x1A, 0x00, 0xE2, 0x04, 0x01}, kEntryOfNode5, 0x54);
        QVERIFY(!LogLine({"cmd=18", "sum=ok", "bytes=" + HexOf(ethernet)}).empty());
        QVERIFY(!LogLine({"cmd=1B", "sum=ok", "bytes=" + HexOf(scanner)}).empty());
        QVERIFY(!LogLine({"cmd=1A", "sum=ok", "bytes=" + HexOf(page)}).empty());
        QVERIFY(sim.LogLines({"cmd=1A"}).size() == 1);
        QCOMPARE(f.document->online, 1);
    }

    void applyReportsAPROFINETFailure()
    {
        QVERIFY(StartGateway({"--dialect", "1", "--fault", "wrong-cmd:1B"}));
        WindowFixture f;
        QuenloGatewayCalls gateway;
        f.env.gateway = &gateway;
        f.GoOnline(1);
        QCOMPARE(EtherNetConnect2(kPeerIp), 0);
        auto w = f.Open(f.master);
        Press(*w, "apply");
        QCOMPARE(f.prompts.ids(), QList<int>{druvon::texts::kApplyFailed});
        QVERIFY(sim.LogLines({"cmd=1A"}).empty());
        // The browse link stays open, and the program online.
        QCOMPARE(f.document->online, 1);
        QCOMPARE(f.link.isOnline, 1);
    }

    // Offline: the search picks the gateway, the download goes to it, and it restarts.
    void offlineModbusDownload_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QList<int>>("messages");
        QTest::addColumn<bool>("downloaded");
        QTest::newRow("downloaded and restarted") << QStringList{} << QList<int>{druvon::texts::kDownloadQuestion, druvon::texts::kDownloadSucceeded, druvon::texts::kRestartQuestion, druvon::texts::kRestarted} << true;
        QTest::newRow("refused in its mode") << QStringList{"--refuse", "28"} << QList<int>{druvon::texts::kDownloadQuestion, druvon::texts::kDialSwitchOffline} << false;
        QTest::newRow("settings frame unanswered")
            << QStringList{"--dn-fault", "wrong-cmd:plain-28"} << QList<int>{druvon::texts::kDownloadQuestion, druvon::texts::kDownloadFailed} << false;
    }

    void offlineModbusDownload()
    {
        QFETCH(QStringList, args);
        QFETCH(QList<int>, messages);
        QFETCH(bool, downloaded);
        std::vector<std::string> a = {"--dialect", "2"};
        for (const QString& s : args)
            a.push_back(s.toStdString());
        QVERIFY(StartGateway(a));
        WindowFixture f(MakerDeviceNetIdentity::kModbusTcpProductCode);
        QuenloGatewayCalls gateway;
        f.env.gateway = &gateway;
        tagModbusTCP& m = f.master->modbusTcp;
        m.valid = 1;
        m.ipAddress = "10.77.0.9";
        m.subnetMask = "255.255.255.0";
        m.gateway = "10.77.0.1";
        m.dns1 = m.dns2 = "0.0.0.0";
        SaveEntryOfNode5(f);
        auto w = f.Open(f.master);
        QCOMPARE(w->applyButton()->text(), QStringLiteral("Download"));
        f.prompts.dialogHandlers.push_back([](QDialog& d) {
            auto& search = dynamic_cast<SearchModbusGateway&>(d);
            search.show();
            if (!SearchEnds(search) || search.list()->topLevelItemCount() != 1)
                return 0;
            ClickRow(search.list(), 0);
            search.accept();
            return search.result();
        });
        Press(*w, "apply");
        QCOMPARE(f.prompts.dialogTitles, QStringList{"Search"});
        QCOMPARE(f.prompts.ids(), messages);
        QCOMPARE(f.link.modbusGatewayIp, QByteArray("10.77.0.2"));
        const std::vector<uint8_t> settings = {
            0x28, 0x00, 0x33,        // command, length 51
            0x00,                    //
            0x00,                    // static address
            0x0A, 0x4D, 0x00, 0x09,  // IP address 10.77.0.9
            0xFF, 0xFF, 0xFF, 0x00,  // subnet mask
            0x0A, 0x4D, 0x00, 0x01,  // gateway 10.77.0.1
            0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // no DNS in a download
            0x00, 0x00, 0x00, 0x00, 0x00, 0x00,              //
            0x00,                    // role: DeviceNet master
            0x00, 0x00,              //
            0x01, 0xF6,              // port 502
            0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  //
            0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  //
            0x00,                    // no sum in a download
            0x00,                    //
        };
        QVERIFY(!LogLine({"dialect=2", "cmd=28", "form=ok", "bytes=" + HexOf(settings)}).empty());
        if (!downloaded) {
            QVERIFY(sim.LogLines({"store=scanner"}).empty());
            return;
        }
        const std::vector<uint8_t> scanner = {
            0x1B, 0x00, 0x09,  // command, length 9
            0x01,              // baud rate 250k
            0x05,              // I/O scan period
            0xFA,              // explicit packet timeout 250
            0x14,              // input clear time 20
            0x00,              // node address
            0x00,              // mode byte
            0x01,              // one scan-list node
            0x03,              // command resends
            0x3C,              // sum
        };
        QVERIFY(!LogLine({"dialect=2", "cmd=1B", "bytes=" + HexOf(scanner)}).empty());
        QVERIFY(!LogLine({"dialect=2", "cmd=1A", "bytes=" + HexOf(Page({0x1A, 0x00, 0xE3, 0x04, 0x01},
                                                                          kEntryOfNode5, 0x55))})
                     .empty());
        QVERIFY(!LogLine({"dialect=2", "action=reset"}).empty());
    }

    // Online on the link the browse opened: a download, and a role mismatch whose switch the user
    // declines, which closes the link and leaves the program offline.
    void onlineModbusApply()
    {
        QVERIFY(StartGateway({"--dialect", "2"}));
        WindowFixture f(MakerDeviceNetIdentity::kModbusTcpProductCode);
        QuenloGatewayCalls gateway;
        f.env.gateway = &gateway;
        f.GoOnline(4);
        f.Node(5)->seenOnline = 1;
        QCOMPARE(EtherNetConnect2(kPeerIp), 0);
        auto w = f.Open(f.master);
        Press(*w, "apply");
        QCOMPARE(f.prompts.ids(), (QList<int>{druvon::texts::kApplyQuestion, druvon::texts::kApplySucceeded}));
        QVERIFY(!LogLine({"dialect=2", "store=scanner", "count=0"}).empty());
        QCOMPARE(f.document->online, 1);

        // The gateway is a master; the node now wants the adapter role.
        f.master->deviceNetSlave.slaveMode = 1;
        f.prompts.messageAnswers = {plat::IDOK, plat::IDCANCEL};
        Press(*w, "apply");
        QCOMPARE(f.prompts.ids(), (QList<int>{druvon::texts::kApplyQuestion, druvon::texts::kApplySucceeded, druvon::texts::kApplyQuestion, druvon::texts::kSwitchToSlaveQuestion, druvon::texts::kApplyFailed}));
        QCOMPARE(f.document->online, 0);
        QCOMPARE(f.link.isOnline, 0);
        QCOMPARE(f.Node(5)->seenOnline, 0);
        // The link is closed: a request on it fails at once.
        QCOMPARE(ViewModeModbus2(), -1);
    }

    // Apply's mode switch on the link the browse opened, whose restart the gateway refuses at first:
    // the link library's question shows in a real box while the property window waits, after the
    // wait's window has shown; the wait's window neither opens over it nor blocks it, and OK restarts
    // the gateway at the second attempt.
    void applysRefusedRestartAskedDuringTheWait()
    {
        // The first restart is refused, its reply in two pieces 450 ms apart.
        QVERIFY(StartGateway({"--dialect", "2", "--refuse", "35:1", "--dn-fault", "split:plain-35:1", "--split-gap",
                              "450"}));
        SetLinkQuestions(LinkedQuenloCalls(), &AskDuringGatewayWait);
        WindowFixture f(MakerDeviceNetIdentity::kModbusTcpProductCode);
        QuenloGatewayCalls gateway;
        f.env.gateway = &gateway;
        f.GoOnline(4);
        QCOMPARE(EtherNetConnect2(kPeerIp), 0);
        auto w = f.Open(f.master);
        // The gateway is a master; the node wants the adapter role.
        f.master->deviceNetSlave.slaveMode = 1;
        const QString refused = QStringLiteral("The current mode cannot restart the device remotely");
        f.prompts.showForReal = [&](int, const QString& text) { return text.startsWith(refused); };
        BoxHand hand({QMessageBox::Ok}, 2 * plat::ModalWait::kShowDelayMs);
        WaitWatch watch(w.get(), WaitWatch::GiveUp::Never);
        Press(*w, "apply");
        SetLinkQuestions(LinkedQuenloCalls(), nullptr);
        QCOMPARE(hand.texts.size(), 1);
        QVERIFY2(hand.texts[0].startsWith(refused), qPrintable(hand.texts[0]));
        QCOMPARE(hand.boxBlocked, 0);
        QCOMPARE(hand.windowOverTheBox, 0);
        QVERIFY(watch.shown);
        QCOMPARE(f.prompts.ids(), (QList<int>{druvon::texts::kApplyQuestion, druvon::texts::kSwitchToSlaveQuestion, 0,
                                              druvon::texts::kOnlineSwitched}));
        QCOMPARE(sim.LogLines({"action=reset"}).size(), size_t(1));
        QCOMPARE(f.document->online, 0);
    }
};

QTEST_MAIN(PropertyNetTest)
#include "test_property_net.moc"
