// The view's online commands as sequences over a scripted link, scripted dialogs and the prompt
// seam: each row of a table gives the link's results and the user's answers, and checks the calls
// made (link, PROFINET steps and windows in one list), the texts shown and what became of the
// document.
#include "online_fixture.h"

#include "druvon/property_rules/apply_download.h"
#include "druvon/forms/gateway_wait.h"
#include "platform/core/texts.h"
#include "support/wait_watch.h"

#include <QTest>

// Registers ScanSession::State with the meta-type system, so it can be a QTest column and be read
// back with QFETCH.
Q_DECLARE_METATYPE(ScanSession::State)

namespace {

using State = ScanSession::State;

// Appends each value to the result queue named before the '='. "ViewModeModbus=-2" pushes -2 onto
// results["ViewModeModbus"], and "A=1,0" pushes 1 and then 0. Each value goes through toInt, which
// gives 0 for text that is not a number.
void Answer(ScriptedOnlineLink& link, const QStringList& results)
{
    // "Call=r1,r2": the results of a call, in order.
    for (const QString& r : results) {
        const QStringList parts = r.split(u'=');
        for (const QString& v : parts[1].split(u','))
            link.results[parts[0].toStdString()].push_back(v.toInt());
    }
}

}  // namespace

class OnlineSequencesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(plat::LoadStringTable(QStringLiteral(DRUVON_STRINGS))); }

    // Per row: whether the document starts modified, the answers to the prompts in order, and the
    // outcomes of the save, the path dialog and the scan. Then the expected calls, the output
    // lines, the final online flag, and whether the document is still marked modified.
    void network_data()
    {
        QTest::addColumn<bool>("modified");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<bool>("pathOk");
        QTest::addColumn<State>("scan");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QStringList>("output");
        QTest::addColumn<int>("online");
        QTest::addColumn<bool>("stillModified");

        // A path dialog accepted leads to a redraw, the scan, and a closing redraw.
        const QStringList browse{"[path radio1]", "[redraw]", "[scan]", "[redraw]"};
        const QString done = QStringLiteral("3:The scan is completed and there are 2 devices on the current network.");
        const QString cut =
            QStringLiteral("3:The user interrupts the scan and scans to 2 devices before the interruption.");
        // A completed scan and a cancelled one both stay online, each with its own summary of the
        // 2 devices.
        QTest::newRow("completed") << false << QList<int>{} << true << true << State::Completed << browse
                                   << QStringList{done} << 1 << false;
        QTest::newRow("cancelled") << false << QList<int>{} << true << true << State::Cancelled << browse
                                   << QStringList{cut} << 1 << false;
        // A browse that could not start said why in its own message and is no interruption.
        QTest::newRow("start failed") << false << QList<int>{} << true << true << State::Failed << browse
                                      << QStringList{} << 1 << false;
        // A link that ended before the gateway's end report is a failure, not a completed scan.
        QTest::newRow("link lost") << false << QList<int>{} << true << true << State::Lost << browse
                                   << QStringList{QStringLiteral(
                                          "3:The connection was lost during the scan; 2 devices are on the current network.")}
                                   << 1 << false;
        // A cancelled path dialog stops the command before the scan, and the document stays
        // offline.
        QTest::newRow("path cancelled") << false << QList<int>{} << true << false << State::Completed
                                        << QStringList{"[path radio1]"} << QStringList{} << 0 << false;
        // No leaves the edits unsaved and still marked, whatever the path dialog does next.
        QTest::newRow("no to the save question, path cancelled")
            << true << QList<int>{plat::IDNO} << true << false << State::Completed << QStringList{"[path radio1]"}
            << QStringList{} << 0 << true;
        QTest::newRow("no to the save question") << true << QList<int>{plat::IDNO} << true << true << State::Completed
                                                 << browse << QStringList{done} << 1 << true;
        // Cancel at the save question stops everything: no call is made, and the document stays
        // offline and modified.
        QTest::newRow("cancel at the save question") << true << QList<int>{plat::IDCANCEL} << true << true
                                                     << State::Completed << QStringList{} << QStringList{} << 0 << true;
        QTest::newRow("saved") << true << QList<int>{plat::IDYES} << true << true << State::Completed
                               << QStringList{"[save]"} + browse << QStringList{done} << 1 << true;
        // A failed save stops after the save attempt, before the path dialog.
        QTest::newRow("save failed") << true << QList<int>{plat::IDYES} << false << true << State::Completed
                                     << QStringList{"[save]"} << QStringList{} << 0 << true;
    }

    // The network holds a gateway at 0 and a valve at 3. oneClickSaveDone starts at 1, so a row
    // that goes online can show it cleared. The host's scripted results stand for the save, the
    // path dialog and the scan.
    void network()
    {
        QFETCH(bool, modified);
        QFETCH(QList<int>, answers);
        QFETCH(bool, saved);
        QFETCH(bool, pathOk);
        QFETCH(State, scan);
        QFETCH(QStringList, calls);
        QFETCH(QStringList, output);
        QFETCH(int, online);
        QFETCH(bool, stillModified);

        OnlineFixture f;
        f.Add(devices::ModbusGateway(), 0);
        f.Add(devices::Valve(), 3, 0);
        f.doc.SetModifiedFlag(modified);
        f.selection.oneClickSaveDone = 1;
        f.prompts.messageAnswers.assign(answers.begin(), answers.end());
        f.host.saveResult = saved;
        f.host.pathResult = pathOk;
        f.host.scanResult = scan;
        NetworkCommand(f.context);

        QCOMPARE(ToList(f.calls()), calls);
        QCOMPARE(f.host.output, output);
        QCOMPARE(f.doc.online, online);
        // The saved case: the scripted save writes nothing, so the flag stays as it was.
        QCOMPARE(f.doc.IsModified(), stillModified);
        // Going online clears oneClickSaveDone, switches the network to the online view and sets
        // pathRadio to 6.
        if (online) {
            QCOMPARE(f.selection.oneClickSaveDone, 0);
            QCOMPARE(f.doc.Network().onlineView, 1);
            QCOMPARE(f.doc.pathRadio, 6);
        }
        // When the document starts modified, the save question comes before any other message.
        if (modified)
            QCOMPARE(f.prompts.texts().value(0), QStringLiteral("Do you want to save the current document?"));
    }

    // While online, the command returns at once: no call and no message.
    void networkWhileOnlineDoesNothing()
    {
        OnlineFixture f;
        f.doc.online = 1;
        NetworkCommand(f.context);
        QVERIFY(f.calls().empty());
        QVERIFY(f.prompts.messages.isEmpty());
    }

    // Per row: the path model, the scripted results of the goodbye call, and the expected calls.
    // Each row ends offline with the flags reset.
    void disconnect_data()
    {
        QTest::addColumn<int>("model");
        QTest::addColumn<QStringList>("results");
        QTest::addColumn<QStringList>("calls");
        // By the export rule; the PROFINET gateway gets its name back only when a link was closed.
        QTest::newRow("serial") << 3 << QStringList{} << QStringList{"NetDisconnect", "[redraw]"};
        // Only a goodbye that returns 1 leads to RestoreStationName. A result of 0 or 20 skips it.
        QTest::newRow("PROFINET closed") << 2 << QStringList{"EtherNetDisconnect=1"}
                                         << QStringList{"EtherNetDisconnect", "RestoreStationName", "[redraw]"};
        QTest::newRow("PROFINET, no link") << 2 << QStringList{"EtherNetDisconnect=0"}
                                           << QStringList{"EtherNetDisconnect", "[redraw]"};
        QTest::newRow("PROFINET, goodbye failed") << 2 << QStringList{"EtherNetDisconnect=20"}
                                                  << QStringList{"EtherNetDisconnect", "[redraw]"};
        // Model 4 uses the second dialect's goodbye and has no name to give back.
        QTest::newRow("Modbus TCP") << 4 << QStringList{"EtherNetDisconnect2=1"}
                                    << QStringList{"EtherNetDisconnect2", "[redraw]"};
    }

    // The node's online flags and the network's online view are set first, so the test can show
    // Disconnect clears them, along with the document's online flag, and sets oneClickSaveDone
    // back to 1.
    void disconnect()
    {
        QFETCH(int, model);
        QFETCH(QStringList, results);
        QFETCH(QStringList, calls);
        OnlineFixture f;
        f.Path(model);
        Answer(f.link, results);
        CConfigNode* node = f.Add(devices::Valve(), 3);
        node->seenOnline = 1;
        node->identityMatches = 1;
        f.doc.online = 1;
        f.doc.Network().SetOnlineView(1);
        f.selection.oneClickSaveDone = 0;
        DisconnectCommand(f.context);
        QCOMPARE(ToList(f.calls()), calls);
        QCOMPARE(f.doc.online, 0);
        QCOMPARE(f.selection.oneClickSaveDone, 1);
        QCOMPARE(node->seenOnline, 0);
        QCOMPARE(node->identityMatches, 0);
        QCOMPARE(f.doc.Network().onlineView, 0);
        QVERIFY(f.prompts.messages.isEmpty());
    }

    // Per row: the path model, oneClickSaveDone, the online flag at the start, the answers to the
    // prompts, the expected calls, the message count and the online flag after. The count includes
    // the closing configuration-mode text checked below.
    void configure_data()
    {
        QTest::addColumn<int>("model");
        QTest::addColumn<int>("saveDone");
        QTest::addColumn<int>("online");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<int>("messages");
        QTest::addColumn<int>("onlineAfter");

        // The scan-list offer only on the serial path, and only after a browse without a save.
        QTest::newRow("offline") << 4 << 1 << 0 << QList<int>{} << QStringList{"[halvex]"} << 1 << 0;
        QTest::newRow("serial, offer taken")
            << 3 << 0 << 0 << QList<int>{plat::IDYES} << QStringList{"SaveScanList", "[halvex]"} << 2 << 0;
        QTest::newRow("serial, offer declined")
            << 3 << 0 << 0 << QList<int>{plat::IDNO} << QStringList{"[halvex]"} << 2 << 0;
        QTest::newRow("Ethernet: no offer") << 2 << 0 << 0 << QList<int>{} << QStringList{"[halvex]"} << 1 << 0;
        // Online: the question, then every Ethernet link closed with the first dialect's goodbye,
        // the Modbus TCP gateway's too, which has no station name to give back.
        QTest::newRow("online Modbus TCP") << 4 << 1 << 1 << QList<int>{plat::IDYES}
                                           << QStringList{"EtherNetDisconnect", "[redraw]", "[halvex]"} << 2 << 0;
        QTest::newRow("online PROFINET") << 2 << 1 << 1 << QList<int>{plat::IDYES}
                                         << QStringList{"EtherNetDisconnect", "RestoreStationName", "[redraw]",
                                                        "[halvex]"}
                                         << 2 << 0;
        // Two questions, both answered Yes: the scan list is saved first, then the serial link is
        // closed.
        QTest::newRow("online serial, both")
            << 3 << 0 << 1 << QList<int>{plat::IDYES, plat::IDYES}
            << QStringList{"SaveScanList", "NetDisconnect", "[redraw]", "[halvex]"} << 3 << 0;
        // No and Cancel stop at the first question: no call, and still online.
        QTest::newRow("online, no") << 4 << 1 << 1 << QList<int>{plat::IDNO} << QStringList{} << 1 << 1;
        QTest::newRow("online, cancel") << 4 << 1 << 1 << QList<int>{plat::IDCANCEL} << QStringList{} << 1 << 1;
    }

    // The redraw and halvex callbacks record "[redraw]" and "[halvex]" into the same call list as
    // the link calls.
    void configure()
    {
        QFETCH(int, model);
        QFETCH(int, saveDone);
        QFETCH(int, online);
        QFETCH(QList<int>, answers);
        QFETCH(QStringList, calls);
        QFETCH(int, messages);
        QFETCH(int, onlineAfter);
        OnlineFixture f;
        f.Path(model);
        f.link.results["EtherNetDisconnect"] = {1};
        f.selection.oneClickSaveDone = saveDone;
        f.doc.online = online;
        f.prompts.messageAnswers.assign(answers.begin(), answers.end());
        ConfigureCommand(
            f.doc, f.selection, f.closer, [&f] { f.host.Redraw(); }, [&f] { f.host.RunHalvex(); });
        QCOMPARE(ToList(f.calls()), calls);
        QCOMPARE(f.prompts.messages.size(), messages);
        QCOMPARE(f.doc.online, onlineAfter);
        for (const AskedMessage& m : f.prompts.messages)
            QCOMPARE(m.caption, QStringLiteral("Druvon"));
        if (calls.contains(QStringLiteral("[halvex]")))
            QVERIFY(f.prompts.texts().last().startsWith(QStringLiteral("After entering the configuration mode")));
    }

    // Per row: whether the search dialog is accepted, the upload's scripted result, the node
    // address the uploaded DeviceNet settings carry, the number of uploaded entries, the expected
    // calls and message, and the node count afterwards.
    void upload_data()
    {
        QTest::addColumn<bool>("searched");
        QTest::addColumn<QStringList>("results");
        QTest::addColumn<QString>("nodeAddress");
        QTest::addColumn<int>("entries");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("nodes");

        const QStringList upload{"[search]", "EtherNeUpload(10.0.0.4)"};
        // An upload result of 2 gives three nodes: the master and slaves at MAC ids 1 and 2,
        // checked by the loop below. A result of 0 gives the master alone.
        QTest::newRow("two slaves") << true << QStringList{"EtherNeUpload=2"} << "5" << 64
                                    << upload + QStringList{"[redraw]", "Disconnect"}
                                    << "The parameters have all been uploaded successfully!" << 3;
        QTest::newRow("slave role") << true << QStringList{"EtherNeUpload=0"} << "7" << 0
                                    << upload + QStringList{"[redraw]", "Disconnect"}
                                    << "The parameters have all been uploaded successfully!" << 1;
        // The failed upload's entries go with it; the network stays as it was.
        QTest::newRow("failed") << true << QStringList{"EtherNeUpload=-1"} << "5" << 64
                                << upload + QStringList{"Disconnect"} << "Upload failed!" << 2;
        // A gateway whose node address is no MAC id cannot head a network: nothing is replaced.
        QTest::newRow("node address 64") << true << QStringList{"EtherNeUpload=2"} << "64" << 64
                                         << upload + QStringList{"Disconnect"} << "Upload failed!" << 2;
        // A cancelled search ends the command with no link call and no message.
        QTest::newRow("search cancelled") << false << QStringList{} << "5" << 0 << QStringList{"[search]"} << ""
                                          << 2;
    }

    // The network starts with a PROFINET gateway, so a replaced network shows by its Modbus TCP
    // master with the uploaded address 10.0.0.9.
    void upload()
    {
        QFETCH(bool, searched);
        QFETCH(QStringList, results);
        QFETCH(QString, nodeAddress);
        QFETCH(int, entries);
        QFETCH(QStringList, calls);
        QFETCH(QString, message);
        QFETCH(int, nodes);
        OnlineFixture f;
        f.Path(4);
        f.Add(devices::ProfinetGateway(), 0);
        f.Add(devices::Valve(), 3, 0);
        f.host.searchResult = searched;
        Answer(f.link, results);
        f.link.uploadDeviceNet.nodeAddress = nodeAddress.toStdString();
        f.link.uploadedEntries = entries;
        UploadCommand(f.context);
        QCOMPARE(ToList(f.calls()), calls);
        QCOMPARE(f.prompts.texts(), message.isEmpty() ? QStringList{} : QStringList{message});
        QCOMPARE(int(f.doc.Network().Nodes().size()), nodes);
        // Only the success message begins with "The parameters", so it tells a replaced network
        // apart from the other rows.
        const bool replaced = message.startsWith(QStringLiteral("The parameters"));
        // A replaced network is a changed document.
        QCOMPARE(f.doc.IsModified(), replaced);
        if (replaced) {
            CConfigNodeMaster* master = f.Master(nodeAddress.toInt());
            QVERIFY(master);
            QVERIFY(master->libraryDevice == f.lib.Find(devices::ModbusGateway()));
            QCOMPARE(master->modbusTcp.ipAddress, std::string("10.0.0.9"));
            // Each slave from MAC id 1 up has an entry in the master's scan list and names the
            // master as its owner.
            for (int mac = 1; mac < nodes; ++mac) {
                QVERIFY(master->scanList[size_t(mac)]);
                QCOMPARE(f.doc.Network().FindNode(mac)->ownerMaster, master->macId);
            }
        }
    }

    // Cancel at the save question makes no call. Yes with a failed save makes only the save
    // attempt; the upload never runs.
    void uploadAsksToSaveFirst()
    {
        OnlineFixture f;
        f.Path(4);
        f.Add(devices::Valve(), 3);
        f.doc.SetModifiedFlag(true);
        f.prompts.messageAnswers = {plat::IDCANCEL};
        UploadCommand(f.context);
        QVERIFY(f.calls().empty());
        QCOMPARE(f.doc.Network().Nodes().size(), size_t(1));

        f.prompts.messageAnswers = {plat::IDYES};
        f.host.saveResult = false;  // the user cancelled the file dialog
        UploadCommand(f.context);
        QCOMPARE(ToList(f.calls()), QStringList{"[save]"});
    }

    // Per row: the search outcome, the prompt answers in order, the scripted link results, the
    // gateway's slaveMode, the expected calls, the ids of the texts shown, and whether entries 4
    // and 5 leave the scan list.
    void download_data()
    {
        QTest::addColumn<bool>("searched");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<QStringList>("results");
        QTest::addColumn<int>("slaveMode");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QList<int>>("texts");
        QTest::addColumn<bool>("pruned");

        const QStringList roles{"[search]", "EtherNetConnect2(10.0.0.4)", "ViewModeModbus"};
        QTest::newRow("master, restarted")
            << true << QList<int>{plat::IDOK, plat::IDOK} << QStringList{} << 0
            << roles + QStringList{"EtherNet2Apply", "RemoteReset", "Disconnect"}
            << QList<int>{kTextDownloadQuestion, kTextDownloadSucceeded, kTextRestartQuestion, kTextRestarted} << true;
        // The third answer, Cancel, declines the restart, so RemoteReset is never called.
        QTest::newRow("master, not restarted")
            << true << QList<int>{plat::IDOK, plat::IDOK, plat::IDCANCEL} << QStringList{} << 0
            << roles + QStringList{"EtherNet2Apply", "Disconnect"}
            << QList<int>{kTextDownloadQuestion, kTextDownloadSucceeded, kTextRestartQuestion} << true;
        // With slaveMode 1, the slave pack is sent in place of EtherNet2Apply. RemoteReset returns
        // -1, which shows the restart-failed text.
        QTest::newRow("slave role") << true << QList<int>{plat::IDOK, plat::IDOK} << QStringList{"RemoteReset=-1"} << 1
                                    << roles + QStringList{"SendEthernetSlavePack", "RemoteReset", "Disconnect"}
                                    << QList<int>{kTextDownloadQuestion, kTextDownloadSucceeded, kTextRestartQuestion,
                                                  kTextRestartFailed}
                                    << true;
        // The gateway runs as a slave and the configuration wants a master: switched, restarted.
        QTest::newRow("roles differ, switched")
            << true << QList<int>{plat::IDOK, plat::IDOK} << QStringList{"ViewModeModbus=-2"} << 0
            << roles + QStringList{"SendEthernetSlavePack", "RemoteReset", "Disconnect"}
            << QList<int>{kTextDownloadQuestion, kTextSwitchToMaster, kTextOfflineSwitched} << true;
        // The gateway's mode query returns -2 and the configuration wants a slave. The master pack
        // returns -2 as well, so the dial-switch text ends the command without a restart.
        QTest::newRow("roles differ, wants slave, dial switch")
            << true << QList<int>{plat::IDOK, plat::IDOK} << QStringList{"ViewModeModbus=-2", "SendEthernetMasterPack=-2"}
            << 1 << roles + QStringList{"SendEthernetMasterPack", "Disconnect"}
            << QList<int>{kTextDownloadQuestion, kTextSwitchToSlave, kTextDialSwitch} << true;
        // The apply returns -2, which brings the dial-switch text and no restart question.
        QTest::newRow("refused in its mode") << true << QList<int>{plat::IDOK} << QStringList{"EtherNet2Apply=-2"} << 0
                                             << roles + QStringList{"EtherNet2Apply", "Disconnect"}
                                             << QList<int>{kTextDownloadQuestion, kTextDialSwitch} << true;
        // The connect returns -1, so no mode query follows, yet Disconnect is still called.
        QTest::newRow("no connection") << true << QList<int>{plat::IDOK} << QStringList{"EtherNetConnect2=-1"} << 0
                                       << QStringList{"[search]", "EtherNetConnect2(10.0.0.4)", "Disconnect"}
                                       << QList<int>{kTextDownloadQuestion, kTextDownloadFailed} << true;
        // Nothing leaves the scan list before the user has confirmed the download.
        QTest::newRow("not confirmed") << true << QList<int>{plat::IDCANCEL} << QStringList{} << 0
                                       << QStringList{"[search]", "Disconnect"}
                                       << QList<int>{kTextDownloadQuestion, kTextDownloadFailed} << false;
        QTest::newRow("search cancelled") << false << QList<int>{} << QStringList{} << 0 << QStringList{"[search]"}
                                          << QList<int>{} << false;
    }

    // The scan list has entries 3, 4, 5, 6 and 8. Node 3 is owned by this master; 4 has no node; 5
    // belongs to master 7; 6's entry names a Valve while the node is a Drive; and 8 is owned by no
    // master.
    void download()
    {
        QFETCH(bool, searched);
        QFETCH(QList<int>, answers);
        QFETCH(QStringList, results);
        QFETCH(int, slaveMode);
        QFETCH(QStringList, calls);
        QFETCH(QList<int>, texts);
        QFETCH(bool, pruned);
        OnlineFixture f;
        f.Path(4);
        CConfigNode* gw = f.Add(devices::ModbusGateway(), 0);
        auto* master = static_cast<CConfigNodeMaster*>(gw);
        master->modbusTcp.ipAddress = "10.0.0.4";
        master->deviceNetSlave.slaveMode = slaveMode;
        f.Add(devices::Valve(), 3, 0);
        f.Add(devices::Drive(), 5, 7);   // another master's
        f.Add(devices::Drive(), 6, 0);   // the entry expects another device
        f.Add(devices::Valve(), 8, -1);  // in no scan list yet: still sent
        for (int mac : {3, 4, 5, 6, 8}) {
            tagSCANNODEINFO e;
            e.macId = mac;
            // Entry 6 gets a Valve, so it differs from its node. Every other entry copies its
            // node's configured identity, and entry 4, with no node, gets a Valve.
            e.identity = mac == 6 ? devices::Valve() : f.doc.Network().FindNode(mac)
                                                            ? f.doc.Network().FindNode(mac)->configuredIdentity
                                                            : devices::Valve();
            master->scanList[size_t(mac)] = std::make_unique<tagSCANNODEINFO>(e);
        }
        f.Select(gw);
        f.host.searchResult = searched;
        f.prompts.messageAnswers.assign(answers.begin(), answers.end());
        Answer(f.link, results);
        DownloadCommand(f.context);

        QCOMPARE(ToList(f.calls()), calls);
        QCOMPARE(f.prompts.ids(), texts);
        // Only 3 and 8 are sent: 5 has another master, 6's entry does not match its node, and 4
        // has no node.
        if (calls.contains(QStringLiteral("EtherNet2Apply")))
            QCOMPARE(f.link.sentMacIds, (std::vector<int>{3, 8}));
        // Entries of a node that left the network (4) or went to another master (5) leave the scan
        // list once the download is confirmed; an entry for another device (6) stays.
        QCOMPARE(!master->scanList[4] && !master->scanList[5], pruned);
        // Pruning is the only change here, so the document is marked modified exactly when entries
        // were pruned.
        QCOMPARE(f.doc.IsModified(), pruned);
        // Entries 3, 6 and 8 remain in every row, including the rows that fail.
        QVERIFY(master->scanList[3] && master->scanList[6] && master->scanList[8]);
    }

    // The gateway sits at address 9 with no Modbus TCP address and no DeviceNet settings.
    void downloadFillsTheSettingsAGatewayLacks()
    {
        OnlineFixture f;
        f.Path(4);
        auto* master = static_cast<CConfigNodeMaster*>(f.Add(devices::ModbusGateway(), 9));
        f.Select(master);
        // No Modbus TCP address yet: the default-address question; no DeviceNet settings yet.
        f.prompts.messageAnswers = {plat::IDOK, plat::IDCANCEL};
        // OK to the default-address question fills the Modbus TCP defaults, and the DeviceNet node
        // address takes the gateway's own address, 9. The second answer, Cancel, ends the command
        // before anything is sent.
        DownloadCommand(f.context);
        QCOMPARE(f.prompts.ids().value(0), int(kTextDefaultIpQuestion));
        QCOMPARE(master->modbusTcp.ipAddress, std::string("192.168.0.10"));
        QCOMPARE(master->modbusTcp.port, std::string("502"));
        QCOMPARE(master->modbusTcp.unitIdCheck, std::string("open"));
        QCOMPARE(master->deviceNet.nodeAddress, std::string("9"));
        QCOMPARE(master->deviceNet.explicitPacketTimeout, std::string("250"));
        QCOMPARE(master->deviceNet.baudRate, 1);
        QCOMPARE(f.link.sentCount, 0);
    }

    // Upload and Download with a gateway that does not answer one call, each call waited for over
    // the main window as the program waits for it: the window keeps painting, the wait's window
    // shows, and Cancel gives the call up at once; the command ends as after that call's failure.
    void uploadAndDownloadWaitForASilentGateway_data()
    {
        // Per row: Upload or Download, the scripted results, the one call the link leaves
        // unanswered, the expected calls, and the text ids.
        QTest::addColumn<bool>("upload");
        QTest::addColumn<QStringList>("results");
        QTest::addColumn<QString>("silent");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QList<int>>("texts");  // 0: a literal text
        const QStringList roles{"[search]", "EtherNetConnect2(10.0.0.4)", "ViewModeModbus"};
        QTest::newRow("upload") << true << QStringList{} << "EtherNeUpload"
                                << QStringList{"[search]", "EtherNeUpload(10.0.0.4)", "Disconnect"} << QList<int>{0};
        QTest::newRow("download: the connect")
            << false << QStringList{} << "EtherNetConnect2"
            << QStringList{"[search]", "EtherNetConnect2(10.0.0.4)", "Disconnect"}
            << QList<int>{kTextDownloadQuestion, kTextDownloadFailed};
        QTest::newRow("download: the mode query") << false << QStringList{} << "ViewModeModbus"
                                                  << roles + QStringList{"Disconnect"}
                                                  << QList<int>{kTextDownloadQuestion, kTextDownloadFailed};
        // The mode query returns -2, so the role switch is reached, and that switch is the call
        // left unanswered.
        QTest::newRow("download: the role switch")
            << false << QStringList{"ViewModeModbus=-2"} << "SendEthernetSlavePack"
            << roles + QStringList{"SendEthernetSlavePack", "Disconnect"}
            << QList<int>{kTextDownloadQuestion, kTextSwitchToMaster, kTextDownloadFailed};
        QTest::newRow("download: the restart")
            << false << QStringList{} << "RemoteReset" << roles + QStringList{"EtherNet2Apply", "RemoteReset", "Disconnect"}
            << QList<int>{kTextDownloadQuestion, kTextDownloadSucceeded, kTextRestartQuestion, kTextRestartFailed};
    }
    // The link is wrapped in the waiting call and upload objects, with the shown window as their
    // parent. The context below uses them in place of the fixture's plain ones, so each call goes
    // through the wait.
    void uploadAndDownloadWaitForASilentGateway()
    {
        QFETCH(bool, upload);
        QFETCH(QStringList, results);
        QFETCH(QString, silent);
        QFETCH(QStringList, calls);
        QFETCH(QList<int>, texts);
        OnlineFixture f;
        f.Path(4);
        auto* master = static_cast<CConfigNodeMaster*>(f.Add(devices::ModbusGateway(), 0));
        master->modbusTcp.ipAddress = "10.0.0.4";
        f.Add(devices::Valve(), 3, 0);
        f.Select(master);
        Answer(f.link, results);
        f.link.silent = {silent.toStdString()};
        QWidget window;
        window.resize(300, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        WaitingGatewayCalls waitingCalls(f.link, &window);
        WaitingUpload waitingUpload(f.link, &window);
        OnlineContext c{f.doc, f.selection, waitingCalls, waitingUpload, f.closer, f.host};
        // Set up before the command runs. Its flags read below report the wait's window shown, the
        // main window painted and grabbed during the wait, and the time since the give-up.
        WaitWatch watch(&window);
        if (upload)
            UploadCommand(c);
        else
            DownloadCommand(c);
        QVERIFY(watch.shown && watch.painted && watch.grabbed);
        // Given up by the user, and the request ended by that, not by its own wait.
        QVERIFY(watch.SinceGivenUp() >= 0);
        QCOMPARE(f.link.timedOut.load(), 0);
        QCOMPARE(f.link.givenUp.load(), 1);
        QVERIFY(f.link.abandons > 0);
        // The command ends as it does after that call's failure: a closing Disconnect and the same
        // texts.
        QCOMPARE(ToList(f.calls()), calls);
        QCOMPARE(f.prompts.ids(), texts);
        QCOMPARE(f.doc.Network().Nodes().size(), size_t(2));  // nothing replaced
    }

    // True only when the selected node is the Modbus TCP gateway. No selection, the PROFINET
    // gateway and a plain valve all give false.
    void theGatewayConditionWantsTheModbusTcpMaster()
    {
        OnlineFixture f;
        QVERIFY(!ModbusGatewaySelected(f.doc));
        CConfigNode* modbus = f.Add(devices::ModbusGateway(), 0);
        CConfigNode* profinet = f.Add(devices::ProfinetGateway(), 1);
        CConfigNode* valve = f.Add(devices::Valve(), 3);
        f.Select(modbus);
        QVERIFY(ModbusGatewaySelected(f.doc));
        f.Select(profinet);
        QVERIFY(!ModbusGatewaySelected(f.doc));
        f.Select(valve);
        QVERIFY(!ModbusGatewaySelected(f.doc));
        // A slave that carries the gateway's device (its file said so) has no scan list to send.
        valve->libraryDevice = modbus->libraryDevice;
        QVERIFY(!ModbusGatewaySelected(f.doc));
        f.Select(valve);
        DownloadCommand(f.context);
        QVERIFY(f.calls().empty());
    }
};

QTEST_MAIN(OnlineSequencesTest)
#include "test_online_sequences.moc"
