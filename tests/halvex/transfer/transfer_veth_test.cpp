// The whole road of a download and an upload through the main window, across a veth pair
// (netns_run.sh --veth): Download Configuration searches by DCP, the user picks the gateway, the
// download dialog names the gateway temporarily, queries it on UDP, writes the configuration on
// TCP and restores the gateway's name and IP parameters; then Upload Configuration brings it back
// into a new configuration. The simulated gateway answers DCP, UDP and TCP in the peer namespace.
#include "support/scripted_prompts.h"
#include "transfer_fixture.h"

#include "halvex/app/commands.h"
#include "halvex/app/main_frame.h"
#include "halvex/app/modbus_config_app.h"
#include "halvex/app/modbus_config_doc.h"
#include "halvex/texts.h"
#include "halvex/transfer_ui/ethernet_transfer_dialogs.h"
#include "halvex/gateway_ui/select_device.h"
#include "halvex/ui/modbus_config_view.h"
#include "platform/core/pause.h"

#include <QHeaderView>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using halvex::CMainFrame;

using namespace transfer_test;

namespace {

const char kStationName[] = "gw-line-1";

// Picks the first gateway the search lists and presses OK, as a user would.
std::function<int(QDialog&)> pickFirstGateway(bool* picked)
{
    return [picked](QDialog& d) {
        auto* sel = qobject_cast<CSelectDevice*>(&d);
        if (!sel)
            return 2;
        sel->m_nTickMs = 100;
        auto* poll = new QTimer(sel);
        QObject::connect(poll, &QTimer::timeout, sel, [sel, poll, picked, rounds = 0]() mutable {
            if (++rounds > 100) {  // 5 s
                poll->stop();
                sel->reject();
                return;
            }
            if (sel->list()->rowCount() == 0)
                return;
            poll->stop();
            const QRect r = sel->list()->visualItemRect(sel->list()->item(0, 0));
            QTest::mouseClick(sel->list()->viewport(), Qt::LeftButton, {}, r.center());
            QTest::mouseClick(sel->okButton(), Qt::LeftButton);
            *picked = true;
        });
        poll->start(50);
        return -1;  // run it for real
    };
}

// Presses the start button of a transfer dialog, then Close.
std::function<int(QDialog&)> runTransfer(bool* ran)
{
    return [ran](QDialog& d) {
        auto* t = qobject_cast<CEthernetTransferDialog*>(&d);
        if (!t)
            return 2;
        QTimer::singleShot(0, t, [t, ran] {
            QTest::mouseClick(t->startButton(), Qt::LeftButton);
            *ran = true;
            QTest::mouseClick(t->closeButton(), Qt::LeftButton);
        });
        return -1;
    };
}

}  // namespace

class TestTransferVeth : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (SimGatewayProcess::Env("HX_NETNS_PEER").empty())
            QSKIP("needs the veth harness");
        QStandardPaths::setTestModeEnabled(true);
        plat::SetPauseScale(0);
    }

    void downloadThenUploadThroughTheMainWindow()
    {
        const std::string peerIp = SimGatewayProcess::Env("HX_PEER_IP");
        SimGatewayProcess sim;
        QVERIFY(sim.Start({"--bind", peerIp, "--iface", SimGatewayProcess::Env("HX_PEER_IF"), "--model", "20",
                           "--mode", "scanner", "--device",
                           "mac=02:00:00:00:0a:01,name=" + std::string(kStationName) + ",ip=" + peerIp
                               + ",mask=255.255.255.0,gw=10.77.0.1"},
                          true));

        ScriptedPrompts prompts;
        CModbusConfigApp app;
        QVERIFY(app.InitInstance({}));
        CMainFrame* frame = app.mainFrame();
        CModbusConfigView* view = frame->view();
        Configuration c = SmallScanner();
        c.addNode(9, {{"15", 2, "Four-byte swap"}, {"3", 1, "No swap"}, {"16", 1, "No swap"}});
        view->live() = c.live;
        app.document()->setDeviceModel(0);
        view->RebuildTree();

        // Download: the selection, then the dialog; every question answered with its first button.
        bool picked = false, ran = false;
        prompts.dialogHandlers.push_back(pickFirstGateway(&picked));
        prompts.dialogHandlers.push_back(runTransfer(&ran));
        QVERIFY(frame->runCommand(cmd::DownloadConfiguration));
        QVERIFY(picked);
        QVERIFY(ran);
        QCOMPARE(prompts.ids(), (QList<int>{halvex::texts::kDownloadMayDisconnectPlc, halvex::texts::kDownloadRestartQuestion, halvex::texts::kRestarted}));
        QCOMPARE(Commands(sim), (std::vector<std::string>{"02", "05", "18", "1B", "1A", "50"}));
        QCOMPARE(sim.LogLines({"proto=udp", "query=1"}).size(), size_t(1));
        // The temporary name went out first; the name and the IP parameters came back at once after
        // the restart question and again when the dialog closed.
        const auto names = sim.LogLines({"action=set-name"});
        QCOMPARE(names.size(), size_t(3));
        QVERIFY(names[0].find(std::string("name=") + kStationName + " ") == std::string::npos);
        QVERIFY(names[0].find("name=gw-line--") != std::string::npos);
        QVERIFY(names[1].find(std::string("name=") + kStationName) != std::string::npos);
        QVERIFY(names[2].find(std::string("name=") + kStationName) != std::string::npos);
        QCOMPARE(sim.LogLines({"action=set-ip", "ip=" + peerIp}).size(), size_t(2));

        // Upload into a new configuration (the recalculated addresses are not to be saved).
        app.document()->SetModifiedFlag(false);
        app.OnFileNew();
        QCOMPARE(view->config().nodeCount, 0);
        app.document()->SetModifiedFlag(false);
        prompts.messages.clear();
        picked = ran = false;
        prompts.dialogHandlers.push_back(pickFirstGateway(&picked));
        prompts.dialogHandlers.push_back(runTransfer(&ran));
        QVERIFY(frame->runCommand(cmd::UploadConfiguration));
        QVERIFY(picked);
        QVERIFY(ran);
        QCOMPARE(prompts.ids(), QList<int>{halvex::texts::kUploadMayDisconnectPlc});
        QCOMPARE(app.document()->deviceModel(), 0);
        QVERIFY(app.document()->IsModified());
        const CONFIG& back = view->config();
        QCOMPARE(back.nodeCount, 2);
        QCOMPARE(back.nodes[1].address, QByteArray("9"));
        QCOMPARE(view->deviceNetRoot()->childCount(), 2);
        QCOMPARE(back.commandCount, 5);
        // Node 9's commands come back in the order poll input, COS input, COS output.
        QCOMPARE(back.commands[2].type, QByteArray("3"));
        QCOMPARE(back.commands[3].type, QByteArray("15"));
        QCOMPARE(back.commands[3].byteSwap, QByteArray("Four-byte swap"));
        QCOMPARE(back.commands[3].mappingAddress, QByteArray("4"));
        QCOMPARE(back.commands[4].type, QByteArray("16"));
        QCOMPARE(back.scanner.baudRate, QByteArray("500K"));
        QCOMPARE(view->fieldbus().ipAddress, QByteArray(peerIp.c_str()));
        // The upload restores the name at once (not the IP parameters) and nothing more on closing.
        QCOMPARE(sim.LogLines({"action=set-name"}).size(), size_t(5));
        QCOMPARE(sim.LogLines({"action=set-ip"}).size(), size_t(2));
        app.document()->SetModifiedFlag(false);
    }
};

QTEST_MAIN(TestTransferVeth)
#include "transfer_veth_test.moc"
