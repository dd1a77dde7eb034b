// The road of a network browse end to end, with the program as it runs and the link library
// itself, against the simulated gateway in the peer namespace of a veth pair (netns_run.sh
// --veth): the access path with the gateway searches, the PROFINET gateway's temporary station
// name and UDP query, the browse through the link library per dialect and medium, the nodes
// merged with their match marks and the mismatches resolved, a peer that closes, cancels at
// several moments, a network of 63 nodes, Upload and Download with the frames the gateway logged,
// and a new user's first session with its pictures. Every wait is bounded.
#include "online_dialog_hands.h"
#include "online_fixture.h"

#include "druvon/shell/access_path_dlg.h"
#include "druvon/shell/commands.h"
#include "druvon/discovery/dcp_texts.h"
#include "druvon/shell/interface_settings_dlg.h"
#include "druvon/shell/main_frame.h"
#include "druvon/shell/node_unmatch_dlg.h"
#include "druvon/shell/output_bar.h"
#include "druvon/shell/scan_dlg.h"
#include "druvon/discovery_ui/search_dlg.h"
#include "druvon/shell/tesvik_app.h"
#include "druvon/shell/tesvik_view.h"
#include "druvon/discovery_ui/search_modbus_gateway.h"
#include "druvon/texts.h"
#include "platform/core/pause.h"
#include "platform/core/texts.h"
#include "quenlo/api/quenlo.h"
#include "support/dcp_road.h"
#include "support/screens.h"
#include "support/wait_watch.h"
#include "support/hang_guard.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <cstdlib>
#include <optional>

using druvon::CMainFrame;

using namespace dcproad;

namespace {

const char kDeviceMac[] = "02:00:00:00:0a:01";

// What a test needs of the program: the application started as main() starts it, with its device
// library, the prompts scripted, the link library's pauses and the DCP steps' waits shortened.
struct RunningDruvon {
    ScriptedPrompts prompts;
    std::unique_ptr<TestLibrary> library;
    std::unique_ptr<CTesvikApp> app;
    QStringList propertiesOpened;

    bool start(bool withSensor = true)
    {
        const QString root = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                             QStringLiteral("/Druvon");
        QDir(root).removeRecursively();
        library = std::make_unique<TestLibrary>(root, withSensor);
        library->library.reset();  // the program reads the index files itself
        app = std::make_unique<CTesvikApp>();
        if (!app->InitInstance({}))
            return false;
        app->gatewaySearch().options = dcpui::StepOptions(500, 300);
        app->gatewaySearch().queryOptions.receiveTimeoutMs = 500;
        view()->setPropertyWindow([this](CConfigNode& node, const std::array<int, 64>&) {
            propertiesOpened << QString::number(node.macId);
            return false;
        });
        frame()->resize(1100, 760);
        frame()->showNormal();
        return QTest::qWaitForWindowExposed(frame());
    }
    ~RunningDruvon()
    {
        if (app && frame()) {
            // Whatever a test left open is closed as the program closes it.
            app->document()->SetModifiedFlag(false);
            frame()->close();
        }
    }
    CMainFrame* frame() const { return app->mainFrame(); }
    CTesvikView* view() const { return app->view(); }
    CTesvikDoc& doc() const { return *app->document(); }
    LinkSelection& link() const { return app->linkSelection(); }
    bool run(int command) { return frame()->commands().run(command); }

    // A node of the library's device configured with this identity, as a file would hold it.
    CConfigNode* add(const NodeIdentity& id, int mac, int owner = -1)
    {
        CConfigManager& net = doc().Network();
        const LibraryDevice* device = app->FindLibraryDevice(id);
        const int type = device && device->master ? kNodeMaster : kNodeSlave;
        CConfigNode* n = net.AppendNode(net.CreateNode(type));
        n->type = uint8_t(type);
        n->macId = mac;
        n->libraryDevice = device;
        n->configuredIdentity = id;
        n->name = id.productName;
        n->ownerMaster = owner;
        net.RebuildAddressIndex();
        doc().UpdateAllViews();
        return n;
    }
    CConfigNode* node(int mac) const { return doc().Network().FindNode(mac); }
    std::vector<int> macs() const
    {
        std::vector<int> out;
        for (const auto& n : doc().Network().Nodes())
            out.push_back(n->macId);
        std::sort(out.begin(), out.end());
        return out;
    }
    void select(int mac)
    {
        for (const auto& n : doc().Network().Nodes())
            n->selected = n->macId == mac ? 1 : 0;
        doc().Network().RebuildSelectionFromFlags();
    }
    QString lastOutput() const
    {
        const auto* list = frame()->outputBar()->messageList();
        return list->topLevelItemCount() ? list->topLevelItem(list->topLevelItemCount() - 1)->text(2) : QString();
    }

    // The access path answered without its window: the model and medium as if the user had chosen.
    void scriptPath(int medium, int model, const QByteArray& ip = {}, int com = 0)
    {
        prompts.dialogHandlers.push_back([this, medium, model, ip, com](QDialog& d) {
            if (!qobject_cast<CNetPathSel*>(&d))
                return -1;
            link().linkMedium = medium;
            link().gatewayModel = model;
            link().profinetGatewayIp = link().modbusGatewayIp = ip;
            link().comPortIndex = com;
            link().masterAddress = 0;
            link().baudIndex = 2;
            return int(QDialog::Accepted);
        });
    }
    // The scan dialog run as it is, with the start after startDelayMs and this hand on it.
    void scriptScan(std::function<void(CScanningNetWork&)> hand = {}, int startDelayMs = 20)
    {
        prompts.dialogHandlers.push_back([hand, startDelayMs](QDialog& d) {
            auto* scan = qobject_cast<CScanningNetWork*>(&d);
            if (!scan)
                return -1;
            scan->m_nStartDelayMs = startDelayMs;
            scan->m_nFrameMs = 30;
            if (hand)
                hand(*scan);
            return -1;
        });
    }
    // The Modbus TCP search run as it is: the first gateway listed is clicked, then "Selected".
    void pickModbusGateway() { prompts.dialogHandlers.push_back(PickFirstModbusGateway()); }
    // The Modbus TCP search answered without its window.
    void scriptModbusSearch(const QByteArray& ip)
    {
        prompts.dialogHandlers.push_back([this, ip](QDialog& d) {
            if (!qobject_cast<SearchModbusGateway*>(&d))
                return -1;
            link().modbusGatewayIp = ip;
            return int(QDialog::Accepted);
        });
    }
};

std::string PeerIp()
{
    return env("HX_PEER_IP");
}

// The steps of a PROFINET gateway that no search picked (the per-dialect rows): nothing to do.
struct QuietSteps : ProfinetSteps {
    bool AssignTemporaryStationName() override { return true; }
    bool RestoreStationName() override { return true; }
    uint8_t QueryGatewayMode() override { return 0; }
};

void SetSerialPorts(const QStringList& devices)
{
    QSettings s(QSettings::UserScope, QStringLiteral("Quenlo"), QStringLiteral("Quenlo"));
    s.setValue(QStringLiteral("Link/SerialPorts"), devices);
    s.sync();
}

std::vector<std::string> GoldenNetwork(int dialect)
{
    std::vector<std::string> args{"--bind", "0.0.0.0", "--udp-ip", PeerIp(), "--dn-net", GOLDEN_NETWORK, "--dialect",
                                  std::to_string(dialect)};
    if (dialect == 2)
        args.insert(args.end(), {"--dn-gateway", "major=1,minor=2"});
    return args;
}

}  // namespace

class OnlineNet : public QObject {
    Q_OBJECT
    SimGatewayProcess sim;

private slots:
    void initTestCase()
    {
        if (env("HX_NETNS_PEER").empty())
            QSKIP("needs the veth harness");
        plat::SetPauseScale(0.05);
        QuenloSetPauseScale(0.05);
    }
    void cleanup()
    {
        CancelNetBrowse(1);
        Disconnect();
        NetDisconnect(1);
        sim.Stop();
    }

    // A new user's first session on the Modbus TCP gateway: the access path with the UDP search,
    // the browse, one mismatch resolved, the network saved; the pictures of each step.
    void aNewUsersFirstBrowse()
    {
        QVERIFY(sim.Start(GoldenNetwork(2), true));
        RunningDruvon d;
        QVERIFY(d.start());
        CConfigNode* gateway = d.add(devices::ModbusGateway(), 0);
        CConfigNode* valve = d.add(devices::ValveOld(), 3, 0);  // the device says 2.5
        d.add(devices::Drive(), 5, 0);
        d.add(devices::Unlisted(), 20);  // configured, not on the network
        d.doc().SetModifiedFlag(false);

        d.prompts.dialogHandlers.push_back(PathThroughSetting("new_user_1_path_selection", "new_user_2_gateway_picked"));
        d.pickModbusGateway();
        d.prompts.dialogHandlers.push_back(InterfaceSettings(QStringLiteral("0"), 2));
        d.scriptScan([](CScanningNetWork& scan) {
            when(&scan, [&scan] { return scan.session().currentMac() >= 5; },
                 [&scan] { screens::keep(&scan, "new_user_3_scanning"); });
        });
        QVERIFY(d.run(cmd::Network));

        QCOMPARE(d.link().gatewayModel, 4);
        QCOMPARE(d.link().linkMedium, 1);
        QCOMPARE(d.link().modbusGatewayIp, QByteArray::fromStdString(PeerIp()));
        QCOMPARE(d.doc().online, 1);
        QCOMPARE(d.macs(), (std::vector<int>{0, 3, 5, 9, 20}));
        QCOMPARE(gateway->seenOnline, 1);
        QCOMPARE(gateway->identityMatches, 1);
        QCOMPARE(valve->seenOnline, 1);
        QCOMPARE(valve->identityMatches, 0);
        QCOMPARE(d.node(5)->identityMatches, 1);
        QCOMPARE(d.node(20)->seenOnline, 0);
        QCOMPARE(d.lastOutput(), QStringLiteral("The scan is completed and there are 5 devices on the current network."));
        QVERIFY(!sim.LogLines({"proto=sec", "dialect=2", "cmd=01", "plain=010002"}).empty());
        QVERIFY(d.prompts.messages.isEmpty());
        screens::keep(d.frame(), "new_user_4_after_the_browse");

        // The properties of the valve: the mismatch, resolved by reloading the reported device.
        d.select(3);
        d.prompts.dialogHandlers.push_back([](QDialog& dlg) {
            auto* m = qobject_cast<CNodeUnmatch*>(&dlg);
            when(m, [m] { return m && m->isVisible(); }, [m] {
                screens::keep(m, "new_user_5_mismatch");
                m->accept();
            });
            return -1;
        });
        d.view()->OpenNodeProperties();
        CConfigNode* reloaded = d.node(3);
        QVERIFY(reloaded);
        QCOMPARE(reloaded->configuredIdentity.minorRevision, 5);
        QCOMPARE(reloaded->identityMatches, 1);
        QVERIFY(d.propertiesOpened.isEmpty());
        // Now its properties open.
        d.select(3);
        d.view()->OpenNodeProperties();
        QCOMPARE(d.propertiesOpened, QStringList{"3"});

        QVERIFY(d.run(cmd::Disconnect));
        QCOMPARE(d.doc().online, 0);
        QVERIFY(sim.WaitForLog({"proto=sec", "dialect=2", "cmd=03"}, kHangGuardMs));

        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("plant.qvn"));
        d.prompts.fileAnswers = {file};
        QVERIFY(d.run(cmd::FileSaveAs));
        QCOMPARE(d.prompts.texts().last(), QStringLiteral("Successfully saved!"));
        QVERIFY(!d.doc().IsModified());
        screens::keep(d.frame(), "new_user_6_saved");
        CConfigManager reread;
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        reread.Load(f.readAll(), false);
        QCOMPARE(int(reread.Nodes().size()), 5);
        QCOMPARE(reread.FindNode(3)->configuredIdentity.minorRevision, 5);
    }

    // The PROFINET gateway picked in the DCP search: its temporary station name and the UDP query
    // before the browse, its own name back at Disconnect.
    void theProfinetGatewaysRoad()
    {
        const std::string device = std::string("mac=") + kDeviceMac + ",name=gw-a,ip=" + PeerIp() +
                                   ",mask=255.255.255.0,gw=10.77.0.1";
        std::vector<std::string> args = GoldenNetwork(1);
        args.insert(args.end(), {"--iface", env("HX_PEER_IF"), "--device", device});
        QVERIFY(sim.Start(args, true));
        RunningDruvon d;
        QVERIFY(d.start());
        d.prompts.dialogHandlers.push_back([](QDialog& dlg) {
            auto* path = qobject_cast<CNetPathSel*>(&dlg);
            when(path, [path] { return path->isVisible(); }, [path] {
                QTest::mouseClick(path->button(1201), Qt::LeftButton, {}, QPoint(6, path->button(1201)->height() / 2));
                QTest::mouseClick(path->settingButton(), Qt::LeftButton);
                path->accept();
            });
            return -1;
        });
        pickOnceListed<CSearch>(d.prompts, QStringLiteral("gw-a"));
        d.prompts.dialogHandlers.push_back(InterfaceSettings(QStringLiteral("0"), 2));
        d.scriptScan();
        QVERIFY(d.run(cmd::Network));
        QCOMPARE(d.link().gatewayModel, 2);
        QCOMPARE(d.link().profinetStationName, QByteArray("gw-a"));
        // The 100-series gateway reports its first slave only.
        QCOMPARE(d.macs(), (std::vector<int>{0, 3}));
        QVERIFY(d.node(0)->IsMaster());
        QCOMPARE(d.node(0)->profinet.valid, 1);
        QVERIFY(d.prompts.messages.isEmpty());

        const QString mac = QString::fromLatin1(kDeviceMac).toUpper().replace(u':', u'-');
        const QStringList before = road(sim, mac);
        QCOMPARE(before.size(), 4);
        QCOMPARE(before.mid(0, 2), (QStringList{"get", "identify"}));
        // The name up to its last "-", another "-" and eight characters.
        QVERIFY2(before[2].startsWith(QStringLiteral("name:gw--")) && before[2].size() == 17, qPrintable(before[2]));
        QCOMPARE(before[3], QStringLiteral("udp"));
        // The temporary name went out before the browse connected.
        const std::string log = sim.Log();
        QVERIFY(log.find("action=set-name") < log.find("cmd=02"));

        QVERIFY(d.run(cmd::Disconnect));
        const QStringList after = before + QStringList{"get", "identify", "name:gw-a"};
        EXPECT_ROAD(sim, mac, after);
        QVERIFY(!sim.LogLines({"proto=sec", "dialect=1", "cmd=03"}).empty());
    }

    void theBrowsePerDialectAndMedium_data()
    {
        QTest::addColumn<bool>("serial");
        QTest::addColumn<int>("dialect");
        QTest::addColumn<QString>("deviceType");
        QTest::addColumn<int>("model");
        QTest::addColumn<QList<int>>("nodes");
        QTest::newRow("first dialect, 100-series PROFINET") << false << 1 << "91" << 2 << QList<int>{0, 3};
        QTest::newRow("first dialect, other PROFINET model") << false << 1 << "92" << 1 << QList<int>{0, 3, 5, 9};
        QTest::newRow("second dialect") << false << 2 << "" << 4 << QList<int>{0, 3, 5, 9};
        QTest::newRow("serial, 100-series PROFIBUS-DP") << true << 1 << "69" << 3 << QList<int>{0, 3};
        QTest::newRow("serial, other model") << true << 1 << "92" << 0 << QList<int>{0, 3, 5, 9};
    }

    void theBrowsePerDialectAndMedium()
    {
        QFETCH(bool, serial);
        QFETCH(int, dialect);
        QFETCH(QString, deviceType);
        QFETCH(int, model);
        QFETCH(QList<int>, nodes);
        std::vector<std::string> args = GoldenNetwork(dialect);
        if (!deviceType.isEmpty())
            args.insert(args.end(), {"--model", deviceType.toStdString()});
        std::string pty;
        if (serial) {
            QVERIFY(sim.StartWithSerial(args, &pty));
            SetSerialPorts({QStringLiteral("/dev/null-port"), QString::fromStdString(pty)});
        } else {
            QVERIFY(sim.Start(args, true));
        }
        QuietSteps steps;  // outlives the program, which closes its link at the end
        RunningDruvon d;
        QVERIFY(d.start());
        d.app->setProfinetSteps(steps);
        d.add(devices::Valve(), 3, 0);
        d.scriptPath(serial ? 0 : 1, model, QByteArray::fromStdString(PeerIp()), 1);
        d.scriptScan();
        QVERIFY(d.run(cmd::Network));
        QVERIFY2(d.prompts.messages.isEmpty(), qPrintable(d.prompts.texts().join(u'|')));
        std::vector<int> expected(nodes.begin(), nodes.end());
        QCOMPARE(d.macs(), expected);
        QCOMPARE(d.node(3)->identityMatches, 1);
        QVERIFY(d.node(0)->IsMaster());
        // A serial report carries no scan-list entry; a TCP report puts the node in its master's.
        QCOMPARE(d.node(3)->ownerMaster, serial ? -1 : 0);
        QCOMPARE(bool(static_cast<CConfigNodeMaster*>(d.node(0))->scanList[3]), !serial);
        QCOMPARE(d.lastOutput(), TextWithNumber(kTextScanCompleted, int(expected.size())));
        QVERIFY(d.run(cmd::Disconnect));
        QVERIFY(sim.WaitForLog({serial ? "proto=ser" : "proto=sec", serial ? "cmd=03" : "cmd=03"}, kHangGuardMs));
        if (serial)
            SetSerialPorts({});
    }

    // The node properties while online, for each kind of node the browse leaves.
    void theMismatchKinds()
    {
        QVERIFY(sim.Start(GoldenNetwork(2), true));
        RunningDruvon d;
        QVERIFY(d.start(false));  // the library lacks the sensor at 9
        d.add(devices::Valve(), 0);  // a slave where the gateway answers
        NodeIdentity otherVendor = devices::Valve();
        otherVendor.vendorId = 0x99;
        d.add(otherVendor, 3, 0);
        NodeIdentity otherProduct = devices::Drive();
        otherProduct.productCode = 0x65;
        d.add(otherProduct, 5, 0);
        d.add(devices::Drive(), 21);  // not on the network
        d.scriptPath(1, 4, QByteArray::fromStdString(PeerIp()));
        d.scriptScan();
        QVERIFY(d.run(cmd::Network));
        // The gateway took the slave's place.
        QVERIFY(d.node(0)->IsMaster());
        QCOMPARE(d.node(0)->identityMatches, 1);
        QCOMPARE(d.node(3)->identityMatches, 0);
        QCOMPARE(d.node(5)->identityMatches, 0);
        QCOMPARE(d.node(9)->identityMatches, 1);
        QVERIFY(!d.node(9)->libraryDevice);
        QCOMPARE(ShownText(d.node(9)->name), QStringLiteral("No Product Name"));

        const auto properties = [&d](int mac) {
            d.prompts.messages.clear();
            d.prompts.dialogTitles.clear();
            d.select(mac);
            d.view()->OpenNodeProperties();
        };
        properties(21);
        QCOMPARE(d.prompts.texts(),
                 QStringList{"The node with the address 21 is not connected yet, and it cannot be edited online!"});
        QCOMPARE(d.prompts.messages.first().caption, QStringLiteral("Warning"));
        for (int mac : {3, 5}) {
            d.prompts.dialogHandlers.push_back([](QDialog& dlg) { return dlg.windowTitle() == "Node information" ? 2 : -1; });
            properties(mac);
            QCOMPARE(d.prompts.dialogTitles, QStringList{"Node information"});
            QCOMPARE(d.node(mac)->identityMatches, 0);  // cancelled: unchanged
        }
        properties(9);
        QCOMPARE(d.prompts.texts(), QStringList{"The device is not yet registered and cannot be edited online!"});
        properties(0);
        QCOMPARE(d.propertiesOpened, QStringList{"0"});
        // Reload of a device the library does not hold: the dialog stays until abandoned.
        CConfigNode* unknown = d.node(5);
        SetIdentityName(unknown->scannedIdentity.productName, "No Product Name");
        d.prompts.dialogHandlers.push_back([](QDialog& dlg) {
            auto* m = qobject_cast<CNodeUnmatch*>(&dlg);
            when(m, [m] { return m->isVisible(); }, [m] {
                m->accept();  // Reload: nothing to reload
                QVERIFY(m->isVisible());
                m->choices()->button(CNodeUnmatch::kAbandon)->click();
                m->accept();
            });
            return -1;
        });
        properties(5);
        QCOMPARE(d.node(5), unknown);
    }

    // The gateway closes its connection part way through the browse: the scan is a failure, not
    // a completed one; the nodes that came stay, the program is offline with the link closed, and
    // a new browse works as ever.
    void aPeerThatClosesMidBrowse_data()
    {
        QTest::addColumn<int>("model");
        QTest::addColumn<int>("dialect");
        QTest::newRow("Modbus TCP gateway") << 4 << 2;
        QTest::newRow("PROFINET gateway") << 1 << 1;
    }
    void aPeerThatClosesMidBrowse()
    {
        QFETCH(int, model);
        QFETCH(int, dialect);
        std::vector<std::string> args = GoldenNetwork(dialect);
        if (dialect == 1)
            args.insert(args.end(), {"--model", "92"});  // no limit on the slaves reported
        std::vector<std::string> again = args;
        args.insert(args.end(), {"--dn-fault", "close:sec-01:5"});
        QVERIFY(sim.Start(args, true));
        QuietSteps steps;  // outlives the program, which closes its link at the end
        RunningDruvon d;
        QVERIFY(d.start());
        d.app->setProfinetSteps(steps);
        d.scriptPath(1, model, QByteArray::fromStdString(PeerIp()));
        ScanSession::State end = ScanSession::State::NotStarted;
        int result = -1;
        d.scriptScan([&end, &result](CScanningNetWork& scan) {
            QObject::connect(&scan, &QDialog::finished, [&scan, &end, &result](int r) {
                end = scan.outcome();
                result = r;
            });
        });
        QVERIFY(d.run(cmd::Network));
        QCOMPARE(end, ScanSession::State::Lost);
        QCOMPARE(result, int(QDialog::Rejected));
        QCOMPARE(d.prompts.ids(), QList<int>{druvon::texts::kScanConnectFailed});
        QCOMPARE(d.lastOutput(), ScanLostText(2));
        screens::keep(d.frame(), QStringLiteral("scan_link_lost_%1").arg(model));
        QCOMPARE(d.macs(), (std::vector<int>{0, 3}));
        QCOMPARE(d.doc().online, 0);
        d.frame()->commands().update();
        QVERIFY(!d.frame()->commands().action(cmd::Disconnect)->isEnabled());
        QVERIFY(d.frame()->commands().action(cmd::Network)->isEnabled());
        d.prompts.messages.clear();

        sim.Stop();
        QVERIFY(sim.Start(again, true));
        d.scriptPath(1, model, QByteArray::fromStdString(PeerIp()));
        d.scriptScan();
        d.prompts.messageAnswers = {plat::IDNO};  // the merged nodes stay unsaved
        QVERIFY(d.run(cmd::Network));
        QCOMPARE(d.prompts.texts(), QStringList{"Do you want to save the current document?"});
        QCOMPARE(d.macs(), (std::vector<int>{0, 3, 5, 9}));
        QCOMPARE(d.lastOutput(), TextWithNumber(kTextScanCompleted, 4));
    }

    void cancelAtSeveralMoments_data()
    {
        QTest::addColumn<int>("moment");  // -1 before the start, 0 once started, n after report n
        QTest::addColumn<int>("merged");
        QTest::newRow("before the start") << -1 << 0;
        QTest::newRow("as soon as it started") << 0 << 0;
        QTest::newRow("after the gateway") << 1 << 1;
        QTest::newRow("after the third report") << 3 << 3;
    }

    void cancelAtSeveralMoments()
    {
        QFETCH(int, moment);
        QFETCH(int, merged);
        std::vector<std::string> args = GoldenNetwork(2);
        args.insert(args.end(), {"--browse-delay", "60"});
        QVERIFY(sim.Start(args, true));
        RunningDruvon d;
        QVERIFY(d.start());
        d.scriptPath(1, 4, QByteArray::fromStdString(PeerIp()));
        bool closedByTheClick = false;
        int reports = 0;
        d.scriptScan(
            [&](CScanningNetWork& scan) {
                connect(scan.progress(), &QProgressBar::valueChanged, &scan, [&reports] { ++reports; });
                const auto cancel = [&scan, &closedByTheClick] {
                    QTest::mouseClick(scan.cancelButton(), Qt::LeftButton);
                    closedByTheClick = !scan.isVisible();
                };
                if (moment < 0)
                    when(&scan, [&scan] { return scan.isVisible(); }, cancel);
                else if (moment == 0)
                    when(&scan, [&scan] { return scan.session().state() == ScanSession::State::Running; }, cancel);
                else
                    when(&scan, [&scan, moment] { return scan.session().nodesMerged() >= moment; }, cancel);
            },
            moment < 0 ? 400 : 20);
        QVERIFY(d.run(cmd::Network));
        QVERIFY2(closedByTheClick, "the Cancel did not close the window");
        QCOMPARE(int(d.doc().Network().Nodes().size()), merged);
        QCOMPARE(d.lastOutput(), TextWithNumber(kTextScanInterrupted, merged));
        QCOMPARE(d.doc().online, 1);
        // Nothing of the cancelled browse arrives later.
        QTest::qWait(400);
        QCOMPARE(int(d.doc().Network().Nodes().size()), merged);
        // Disconnect ends the link, and a new browse runs to its end.
        QVERIFY(d.run(cmd::Disconnect));
        // The same gateway, now without its slow reports (each of the 64 waits otherwise).
        sim.Stop();
        QVERIFY(sim.Start(GoldenNetwork(2), true));
        d.scriptPath(1, 4, QByteArray::fromStdString(PeerIp()));
        d.scriptScan();
        d.prompts.messageAnswers = {plat::IDNO};
        QVERIFY(d.run(cmd::Network));
        QCOMPARE(d.macs(), (std::vector<int>{0, 3, 5, 9}));
        // At most the save question: nothing failed.
        QVERIFY(d.prompts.messages.size() <= 1);
    }

    // 63 slaves behind the gateway: the bar and the texts follow every address, the animation
    // keeps going, and a cancel late in the browse closes the dialog at once.
    void aNetworkOf63Nodes_data()
    {
        QTest::addColumn<int>("cancelAt");  // 0: runs to its end
        QTest::newRow("to its end") << 0;
        QTest::newRow("cancelled at 40") << 40;
        QTest::newRow("cancelled near the end") << 55;
    }

    void aNetworkOf63Nodes()
    {
        QFETCH(int, cancelAt);
        std::vector<std::string> args{"--bind", "0.0.0.0", "--dialect", "1", "--model", "92", "--browse-delay", "25"};
        for (int mac = 1; mac <= 63; ++mac)
            args.insert(args.end(), {"--dn-node", "mac=" + std::to_string(mac) + ",vendor=0x31,type=7,product=0x102,"
                                                                                  "major=2,minor=5,poll-in=1@" +
                                                      std::to_string(mac)});
        QVERIFY(sim.Start(args, true));
        QuietSteps steps;  // outlives the program, which closes its link at the end
        RunningDruvon d;
        QVERIFY(d.start());
        d.app->setProfinetSteps(steps);
        d.scriptPath(1, 1, QByteArray::fromStdString(PeerIp()));
        QList<int> seen;
        int frames = 0;
        d.scriptScan([&](CScanningNetWork& scan) {
            connect(scan.progress(), &QProgressBar::valueChanged, &scan, [&seen](int v) { seen << v; });
            if (cancelAt > 0)
                when(&scan, [&scan, cancelAt] { return scan.session().currentMac() >= cancelAt; },
                     [&scan] { QTest::mouseClick(scan.cancelButton(), Qt::LeftButton); });
            when(&scan, [&scan] { return scan.session().currentMac() >= 30; }, [&scan, &frames] {
                frames = scan.m_nFrame;
                screens::keep(&scan, "scan_63_nodes");
            });
        });
        QVERIFY(d.run(cmd::Network));
        const int nodes = int(d.doc().Network().Nodes().size());
        if (cancelAt == 0) {
            QCOMPARE(nodes, 64);
            QCOMPARE(seen.last(), 63);
            QCOMPARE(d.lastOutput(), TextWithNumber(kTextScanCompleted, 64));
        } else {
            QVERIFY2(nodes >= cancelAt && nodes < 64, qPrintable(QString::number(nodes)));
            QCOMPARE(d.lastOutput(), TextWithNumber(kTextScanInterrupted, nodes));
        }
        // The bar went up address by address.
        QVERIFY(std::is_sorted(seen.begin(), seen.end()));
        QVERIFY(seen.size() >= std::min(cancelAt ? cancelAt : 63, 40));
        // The window painted its animation all along (a frame per 30 ms of the browse).
        QVERIFY2(frames >= 5, qPrintable(QString::number(frames)));
    }

    // An upload that fails keeps the network as it was, and the program says so: a reply that
    // claims more than it carries, or a gateway gone silent, whose wait the user gives up over the
    // main window, which keeps painting; the Cancel ends the upload through the library (how soon,
    // quenlo_bench_net_test measures).
    void anUploadThatFailsKeepsTheNetwork_data()
    {
        QTest::addColumn<QStringList>("fault");
        QTest::addColumn<bool>("givenUp");
        QTest::newRow("the page, 20 more") << QStringList{"--dn-fault", "lie-length:plain-16"} << false;
        QTest::newRow("the page, FFFF")
            << QStringList{"--dn-fault", "lie-length:plain-16", "--lie-length-to", "FFFF"} << false;
        QTest::newRow("the scanner settings, FFFF")
            << QStringList{"--dn-fault", "lie-length:plain-17", "--lie-length-to", "FFFF"} << false;
        QTest::newRow("the mode reply, FFFF")
            << QStringList{"--dn-fault", "lie-length:plain-33", "--lie-length-to", "FFFF"} << false;
        QTest::newRow("a silent gateway, given up") << QStringList{"--dn-fault", "silence:plain-*"} << true;
    }
    void anUploadThatFailsKeepsTheNetwork()
    {
        QFETCH(QStringList, fault);
        QFETCH(bool, givenUp);
        std::vector<std::string> args = GoldenNetwork(2);
        for (const QString& a : fault)
            args.push_back(a.toStdString());
        QVERIFY(sim.Start(args, true));
        RunningDruvon d;
        QVERIFY(d.start());
        d.add(devices::Drive(), 30);
        d.doc().SetModifiedFlag(false);
        d.scriptModbusSearch(QByteArray::fromStdString(PeerIp()));
        std::optional<WaitWatch> watch;
        if (givenUp)
            watch.emplace(d.frame());
        QVERIFY(d.run(cmd::UploadModbus));
        if (givenUp) {
            QVERIFY(watch->shown && watch->painted && watch->grabbed);
            QVERIFY(watch->SinceGivenUp() >= 0);
        }
        QCOMPARE(d.prompts.texts(), QStringList{"Upload failed!"});
        QCOMPARE(d.macs(), std::vector<int>{30});
        QVERIFY(!d.doc().IsModified());
        const std::string logged = fault[1].section(QLatin1Char(':'), 0, 0).toStdString();
        QVERIFY(!sim.LogLines({"fault=" + logged}).empty());
    }

    // A restart the gateway refuses in its current switch setting: the link library asks the user
    // from the request's worker while the main window waits, in a real box. The refusal comes after
    // the wait's window has shown, and the user answers after more than its delay: the wait's window
    // neither opens over the box nor blocks it, and the wait resumes after the answer. OK restarts
    // the gateway at the second attempt; Cancel says that it was not restarted; the restart after a
    // mode switch asks the same way.
    void aRefusedRestartAskedDuringTheWait_data()
    {
        QTest::addColumn<bool>("switchRole");
        QTest::addColumn<QList<int>>("buttons");
        QTest::addColumn<int>("last");
        QTest::addColumn<size_t>("restarts");
        QTest::newRow("OK") << false << QList<int>{QMessageBox::Ok} << int(druvon::texts::kRestarted) << size_t(1);
        QTest::newRow("Cancel") << false << QList<int>{QMessageBox::Cancel, QMessageBox::Ok}
                                << int(druvon::texts::kRestartFailed) << size_t(0);
        QTest::newRow("mode switch, OK") << true << QList<int>{QMessageBox::Ok} << int(druvon::texts::kOfflineSwitched)
                                         << size_t(1);
    }
    void aRefusedRestartAskedDuringTheWait()
    {
        QFETCH(bool, switchRole);
        QFETCH(QList<int>, buttons);
        QFETCH(int, last);
        QFETCH(size_t, restarts);
        std::vector<std::string> args = GoldenNetwork(2);
        // The first restart is refused, its reply in two pieces 450 ms apart.
        args.insert(args.end(), {"--refuse", "35:1", "--dn-fault", "split:plain-35:1", "--split-gap", "450"});
        QVERIFY(sim.Start(args, true));
        RunningDruvon d;
        QVERIFY(d.start());
        d.scriptModbusSearch(QByteArray::fromStdString(PeerIp()));
        QVERIFY(d.run(cmd::UploadModbus));
        CConfigNodeMaster* master = nullptr;
        for (const auto& n : d.doc().Network().Nodes())
            if (n->IsMaster())
                master = static_cast<CConfigNodeMaster*>(n.get());
        QVERIFY(master);
        if (switchRole)
            master->deviceNetSlave.slaveMode = 1;  // the gateway runs as the master
        d.prompts.messages.clear();
        d.select(master->macId);
        d.frame()->commands().update();
        d.scriptModbusSearch(QByteArray::fromStdString(PeerIp()));
        // The program's own questions are answered OK at once; the link library's show for real.
        const QString refused = QStringLiteral("The current mode cannot restart the device remotely");
        const QString notRestarted = QStringLiteral("The current device has not been restarted");
        d.prompts.showForReal = [&](int, const QString& text) {
            return text.startsWith(refused) || text.startsWith(notRestarted);
        };
        QList<QMessageBox::StandardButton> clicks;
        for (int b : buttons)
            clicks.append(QMessageBox::StandardButton(b));
        BoxHand hand(clicks, 2 * plat::ModalWait::kShowDelayMs);
        WaitWatch watch(d.frame(), WaitWatch::GiveUp::Never);
        QVERIFY(d.run(cmd::Download));
        QCOMPARE(hand.texts.size(), buttons.size());
        QVERIFY2(hand.texts[0].startsWith(refused), qPrintable(hand.texts[0]));
        if (buttons.size() > 1)
            QVERIFY2(hand.texts[1].startsWith(notRestarted), qPrintable(hand.texts[1]));
        QCOMPARE(hand.boxBlocked, 0);
        QCOMPARE(hand.windowOverTheBox, 0);
        // The wait showed before the refusal came.
        QVERIFY(watch.shown);
        QVERIFY(!d.prompts.messages.isEmpty());
        QCOMPARE(d.prompts.messages.back().id, last);
        for (const AskedMessage& m : d.prompts.messages)
            QVERIFY2(m.onWindowThread, qPrintable(m.text));
        QCOMPARE(sim.LogLines({"action=reset"}).size(), restarts);
        QCOMPARE(WaitWatch::WaitWindow(), nullptr);
    }

    // Upload of the Modbus TCP gateway's configuration, then its Download, with the frames the
    // gateway logged.
    void uploadAndDownload()
    {
        QVERIFY(sim.Start(GoldenNetwork(2), true));
        RunningDruvon d;
        QVERIFY(d.start());
        d.add(devices::Drive(), 30);  // replaced by the upload
        d.doc().SetModifiedFlag(false);
        d.scriptModbusSearch(QByteArray::fromStdString(PeerIp()));
        QVERIFY(d.run(cmd::UploadModbus));
        QCOMPARE(d.prompts.texts(), QStringList{"The parameters have all been uploaded successfully!"});
        QVERIFY(d.doc().IsModified());
        const std::vector<int> macs = d.macs();
        QCOMPARE(macs, (std::vector<int>{0, 3, 5}));
        CConfigNodeMaster* master = nullptr;
        for (const auto& n : d.doc().Network().Nodes())
            if (n->IsMaster())
                master = static_cast<CConfigNodeMaster*>(n.get());
        QVERIFY(master);
        QVERIFY(master->libraryDevice == d.app->FindLibraryDevice(devices::ModbusGateway()));
        int entries = 0;
        for (const auto& e : master->scanList)
            entries += e ? 1 : 0;
        QCOMPARE(entries, 2);
        for (const char* cmdName : {"cmd=33", "cmd=17", "cmd=24", "cmd=16"})
            QVERIFY2(!sim.LogLines({"proto=tcp dialect=2", cmdName}).empty(), cmdName);

        // Download: the gateway condition holds for the uploaded gateway.
        d.prompts.messages.clear();
        d.select(master->macId);
        d.frame()->commands().update();
        QVERIFY(d.frame()->commands().action(cmd::Download)->isEnabled());
        d.scriptModbusSearch(QByteArray::fromStdString(PeerIp()));
        d.prompts.messageAnswers = {plat::IDOK, plat::IDOK, plat::IDOK, plat::IDOK};
        QVERIFY(d.run(cmd::Download));
        QCOMPARE(d.prompts.texts(),
                 (QStringList{plat::Text(druvon::texts::kDownloadQuestion), plat::Text(druvon::texts::kDownloadSucceeded), plat::Text(druvon::texts::kRestartQuestion), plat::Text(druvon::texts::kRestarted)}));
        QVERIFY(sim.WaitForLog({"cmd=28", "len=54", "form=ok"}, kHangGuardMs));
        QVERIFY(!sim.LogLines({"cmd=1B", "len=12", "form=ok", "sum=ok"}).empty());
        QVERIFY(!sim.LogLines({"store=page page=1"}).empty());
        QVERIFY(!sim.LogLines({"action=reset"}).empty());
    }
};

int main(int argc, char** argv)
{
    // The program's settings, library folder and the link library's settings belong to this run.
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    UseRunFolders(home.path());
    QApplication app(argc, argv);
    OnlineNet test;
    return QTest::qExec(&test, argc, argv);
}

#include "online_net_test.moc"
