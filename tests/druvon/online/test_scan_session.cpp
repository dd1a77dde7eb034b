// One browse as the scan dialog runs it, over a scripted link: the start by the export rule with
// every result a start can have (the calls made, the message, the link closed, the document's
// online state), the reports merged into the document with their match marks, the end, and the
// cancel before, during and after the start.
#include "online_fixture.h"

#include "druvon/shell/scan_session.h"
#include "druvon/texts.h"
#include "platform/core/texts.h"
#include "support/hang_guard.h"

#include <QTest>

Q_DECLARE_METATYPE(ScanSession::State)

namespace {
using State = ScanSession::State;
}

class ScanSessionTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(plat::LoadStringTable(QStringLiteral(DRUVON_STRINGS))); }

    void start_data()
    {
        QTest::addColumn<int>("model");
        QTest::addColumn<QString>("call");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("goodbye");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<int>("message");
        QTest::addColumn<State>("state");

        const QString mb = QStringLiteral("EtherNetBrowse2(10.0.0.4,mac0,baud2,model4)");
        const QString pn = QStringLiteral("EtherNetBrowse(10.0.0.2,mac0,baud2,model2)");
        const QString ser = QStringLiteral("NetBrowse(com1,mac0,baud2,model3)");
        const QStringList pnSteps{"AssignTemporaryStationName", "QueryGatewayMode", pn};

        QTest::newRow("Modbus TCP started") << 4 << "EtherNetBrowse2" << 0 << 1 << QStringList{mb} << 0
                                            << State::Running;
        QTest::newRow("Modbus TCP, no connection")
            << 4 << "EtherNetBrowse2" << -1 << 1 << QStringList{mb, "EtherNetDisconnect2"} << druvon::texts::kScanConnectFailed << State::Failed;
        QTest::newRow("Modbus TCP, wrong product")
            << 4 << "EtherNetBrowse2" << -2 << 1 << QStringList{mb, "EtherNetDisconnect2"} << druvon::texts::kScanWrongProduct << State::Failed;
        QTest::newRow("Modbus TCP, run mode")
            << 4 << "EtherNetBrowse2" << -3 << 1 << QStringList{mb, "EtherNetDisconnect2"} << druvon::texts::kScanRunMode << State::Failed;

        QTest::newRow("PROFINET started") << 2 << "EtherNetBrowse" << 0 << 1 << pnSteps << 0 << State::Running;
        QTest::newRow("PROFINET, no connection, link closed")
            << 2 << "EtherNetBrowse" << -1 << 1 << pnSteps + QStringList{"EtherNetDisconnect", "RestoreStationName"}
            << druvon::texts::kScanConnectFailed << State::Failed;
        // The gateway gets its name back even when there was no link to close.
        QTest::newRow("PROFINET, no connection, no link")
            << 2 << "EtherNetBrowse" << -1 << 0 << pnSteps + QStringList{"EtherNetDisconnect", "RestoreStationName"}
            << druvon::texts::kScanConnectFailed << State::Failed;
        QTest::newRow("PROFINET, run mode")
            << 2 << "EtherNetBrowse" << -3 << 1 << pnSteps + QStringList{"EtherNetDisconnect", "RestoreStationName"}
            << druvon::texts::kScanRunMode << State::Failed;
        QTest::newRow("PROFINET, wrong product, goodbye failed")
            << 2 << "EtherNetBrowse" << -2 << 20 << pnSteps + QStringList{"EtherNetDisconnect", "RestoreStationName"}
            << druvon::texts::kScanWrongProduct << State::Failed;

        QTest::newRow("serial started") << 3 << "NetBrowse" << 0 << 0 << QStringList{ser} << 0 << State::Running;
        // A serial start that fails ends the dialog too, with the port closed.
        QTest::newRow("serial, no port") << 3 << "NetBrowse" << -1 << 0 << QStringList{ser, "NetDisconnect"} << druvon::texts::kNoSerialPort
                                         << State::Failed;
        QTest::newRow("serial, wrong product")
            << 3 << "NetBrowse" << -2 << 0 << QStringList{ser, "NetDisconnect"} << druvon::texts::kScanWrongProduct << State::Failed;
        QTest::newRow("serial, write failed")
            << 3 << "NetBrowse" << 20 << 0 << QStringList{ser, "NetDisconnect"} << druvon::texts::kScanConnectFailed << State::Failed;
        QTest::newRow("serial, purge failed")
            << 3 << "NetBrowse" << 22 << 0 << QStringList{ser, "NetDisconnect"} << druvon::texts::kScanConnectFailed << State::Failed;
    }

    void start()
    {
        QFETCH(int, model);
        QFETCH(QString, call);
        QFETCH(int, result);
        QFETCH(int, goodbye);
        QFETCH(QStringList, calls);
        QFETCH(int, message);
        QFETCH(State, state);
        OnlineFixture f;
        f.Path(model);
        CConfigNode* valve = f.Add(devices::Valve(), 3);
        f.doc.online = 1;
        f.link.results[call.toStdString()] = {result};
        f.link.results["EtherNetDisconnect"] = {goodbye};
        f.link.results["EtherNetDisconnect2"] = {goodbye};
        ScanSession session(f.doc, f.selection, f.link.table, f.steps);
        QList<State> ended;
        session.ended = [&ended](State s) { ended << s; };
        QCOMPARE(session.Start(), state);
        QCOMPARE(ToList(f.calls()), calls);
        QCOMPARE(f.prompts.ids(), message ? QList<int>{message} : QList<int>{});
        // A failed start leaves no link open and the document offline with it.
        QCOMPARE(f.doc.online, state == State::Failed ? 0 : 1);
        QCOMPARE(ended, state == State::Failed ? QList<State>{State::Failed} : QList<State>{});
        QCOMPARE(valve->seenOnline, 0);
    }

    void reportsAreMergedWithTheirMatchMarks()
    {
        OnlineFixture f;
        f.Path(4);
        f.selection.ethBaudIndex = 1;
        f.selection.ethMasterAddressText = "0";
        CConfigNode* valve = f.Add(devices::ValveOld(), 3);  // configured 2.4, the device says 2.5
        CConfigNode* drive = f.Add(devices::Drive(), 5);
        ScanSession session(f.doc, f.selection, f.link.table, f.steps);
        QList<int> progress;
        QList<State> ended;
        session.progressed = [&] { progress << (session.lastFound() ? session.currentMac() : -session.currentMac()); };
        session.ended = [&ended](State s) { ended << s; };
        QCOMPARE(session.Start(), State::Running);
        f.link.Node(0, devices::ModbusGateway(), true);
        f.link.Empty(1);
        f.link.Node(3, devices::Valve(), false, 0);
        f.link.Node(5, devices::Drive(), false, 0);
        f.link.Node(9, devices::Unlisted(), false, 255);
        f.link.Empty(10);
        f.link.Done();
        QCOMPARE(progress, (QList<int>{0, -1, 3, 5, 9, -10}));
        QCOMPARE(ended, QList<State>{State::Completed});
        QCOMPARE(session.nodesMerged(), 4);
        QCOMPARE(session.currentMac(), 10);

        CConfigNodeMaster* gw = f.Master(0);
        QVERIFY(gw);
        QCOMPARE(gw->seenOnline, 1);
        QCOMPARE(gw->identityMatches, 1);
        QCOMPARE(gw->deviceNet.baudRate, 1);
        QCOMPARE(gw->modbusTcp.port, std::string("502"));
        QCOMPARE(valve->seenOnline, 1);
        QCOMPARE(valve->identityMatches, 0);
        QCOMPARE(valve->scannedIdentity.minorRevision, 5);
        QCOMPARE(ShownText(valve->scannedIdentity.productName), QStringLiteral("Valve Block"));
        QCOMPARE(drive->identityMatches, 1);
        QVERIFY(gw->scanList[3] && gw->scanList[5]);
        CConfigNode* unlisted = f.doc.Network().FindNode(9);
        QVERIFY(unlisted);
        QCOMPARE(unlisted->ownerMaster, -1);
        QCOMPARE(unlisted->libraryDevice, f.lib.Find(devices::Unlisted()));
        QVERIFY(f.doc.IsModified());
        // Nothing after the end reaches the document.
        f.link.Node(11, devices::Drive());
        QVERIFY(!f.doc.Network().FindNode(11));
    }

    void cancelStopsTheReports()
    {
        OnlineFixture f;
        f.Path(4);
        ScanSession session(f.doc, f.selection, f.link.table, f.steps);
        QList<State> ended;
        session.ended = [&ended](State s) { ended << s; };
        QCOMPARE(session.Start(), State::Running);
        f.link.Node(3, devices::Valve());
        QuenloBrowseSink kept = f.link.sink;
        session.Cancel();
        QCOMPARE(session.state(), State::Cancelled);
        QCOMPARE(f.calls().back(), std::string("CancelNetBrowse"));
        // A report that was still under way when the cancel came is dropped (and released).
        auto* late = new BrowseNodeRecord;
        late->macId = 5;
        late->identity = devices::Drive();
        kept.node(kept.context, late);
        kept.done(kept.context, 0);
        QVERIFY(!f.doc.Network().FindNode(5));
        QVERIFY(ended.isEmpty());
        QCOMPARE(session.nodesMerged(), 1);
    }

    // The link ends before the gateway's end report (it closed, or fell silent): the browse is a
    // failure, ended once the library's call has returned: link closed, the PROFINET gateway's
    // name given back, the document offline, the user told; the nodes that came stay.
    void aLinkThatEndsEarlyIsAFailure_data()
    {
        QTest::addColumn<int>("model");
        QTest::addColumn<QStringList>("closing");
        QTest::addColumn<bool>("cancelAtOnce");
        QTest::newRow("Modbus TCP") << 4 << QStringList{"EtherNetDisconnect2"} << false;
        QTest::newRow("PROFINET") << 2 << QStringList{"EtherNetDisconnect", "RestoreStationName"} << false;
        QTest::newRow("serial") << 3 << QStringList{"NetDisconnect"} << false;
        QTest::newRow("cancelled before the end came through")
            << 4 << QStringList{"EtherNetDisconnect2"} << true;
    }
    void aLinkThatEndsEarlyIsAFailure()
    {
        QFETCH(int, model);
        QFETCH(QStringList, closing);
        QFETCH(bool, cancelAtOnce);
        OnlineFixture f;
        f.Path(model);
        f.doc.online = 1;
        ScanSession session(f.doc, f.selection, f.link.table, f.steps);
        QList<State> ended;
        session.ended = [&ended](State s) { ended << s; };
        QCOMPARE(session.Start(), State::Running);
        const size_t started = f.calls().size();
        f.link.Node(3, devices::Valve());
        f.link.Done(-1);
        // Nothing is closed from inside the library's call.
        QCOMPARE(f.calls().size(), started);
        QVERIFY(f.prompts.messages.isEmpty());
        QCOMPARE(session.state(), State::Lost);
        if (cancelAtOnce)
            session.Cancel();
        else
            QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, kHangGuardMs);
        QCOMPARE(ended, QList<State>{State::Lost});
        QCOMPARE(session.state(), State::Lost);
        QStringList after;
        for (size_t i = started; i < f.calls().size(); ++i)
            after << QString::fromStdString(f.calls()[i]);
        QCOMPARE(after, closing);
        QCOMPARE(f.prompts.ids(), QList<int>{druvon::texts::kScanConnectFailed});
        QCOMPARE(f.doc.online, 0);
        QVERIFY(f.doc.Network().FindNode(3));
        QCOMPARE(f.doc.Network().FindNode(3)->seenOnline, 0);
        // Said once only.
        QTest::qWait(20);
        session.Cancel();
        QCOMPARE(ended.size(), 1);
        QCOMPARE(f.prompts.messages.size(), 1);
    }

    // A link that ends right after the report of the last address has lost nothing.
    void aLinkThatEndsAfterTheLastAddressCompletes()
    {
        OnlineFixture f;
        f.Path(4);
        f.doc.online = 1;
        ScanSession session(f.doc, f.selection, f.link.table, f.steps);
        QList<State> ended;
        session.ended = [&ended](State s) { ended << s; };
        QCOMPARE(session.Start(), State::Running);
        f.link.Node(0, devices::ModbusGateway(), true);
        f.link.Empty(63);
        f.link.Done(-1);
        QCOMPARE(ended, QList<State>{State::Completed});
        QCOMPARE(f.doc.online, 1);
        QVERIFY(f.prompts.messages.isEmpty());
    }

    void cancelBeforeAndDuringTheStart()
    {
        // Before: nothing is started at all.
        {
            OnlineFixture f;
            f.Path(4);
            ScanSession session(f.doc, f.selection, f.link.table, f.steps);
            session.Cancel();
            QCOMPARE(session.Start(), State::Cancelled);
            QVERIFY(f.calls().empty());
        }
        // During (the user cancels while the start talks to the gateway on the session's worker and
        // the window waits for it): the browse the start opened is cancelled as soon as it returns.
        {
            OnlineFixture f;
            f.Path(4);
            ScanSession session(f.doc, f.selection, f.link.table, f.steps);
            f.link.during = [&session](const std::string& call) {
                if (call.rfind("EtherNetBrowse2", 0) == 0)
                    QMetaObject::invokeMethod(qApp, [&session] { session.Cancel(); }, Qt::BlockingQueuedConnection);
            };
            QCOMPARE(session.Start(), State::Cancelled);
            QCOMPARE(ToList(f.calls()),
                     (QStringList{"EtherNetBrowse2(10.0.0.4,mac0,baud2,model4)", "CancelNetBrowse"}));
        }
        // A session that goes away while the browse runs cancels it first.
        {
            OnlineFixture f;
            f.Path(3);
            {
                ScanSession session(f.doc, f.selection, f.link.table, f.steps);
                session.Start();
            }
            QCOMPARE(f.calls().back(), std::string("CancelNetBrowse"));
        }
    }
};

QTEST_MAIN(ScanSessionTest)
#include "test_scan_session.moc"
