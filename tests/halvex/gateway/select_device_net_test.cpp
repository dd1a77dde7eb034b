// The device search, the temporary station name and the IP and name assignment driven as a user
// would, against the simulated gateway in the peer namespace of two veth pairs
// (netns_run.sh --veth, then two_links.sh). Every wait is bounded.
#include "support/dcp_road.h"
#include "support/screens.h"
#include "support/scripted_prompts.h"
#include "support/simgw_process.h"
#include "support/hang_guard.h"

#include "halvex/app/commands.h"
#include "halvex/app/main_frame.h"
#include "halvex/app/modbus_config_app.h"
#include "halvex/app/modbus_config_doc.h"
#include "halvex/gateway_ui/device_version_dialog.h"
#include "halvex/gateway_ui/select_device.h"
#include "halvex/gateway_ui/select_device_steps.h"
#include "halvex/gateway_ui/set_ip_name.h"
#include "halvex/texts.h"
#include "halvex/ui/modbus_config_view.h"
#include "platform/core/pause.h"
#include "platform/net/raw_ethernet.h"
#include "platform/core/texts.h"

#include <QElapsedTimer>
#include <QHeaderView>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

#include <memory>

using halvex::CDeviceVersion;
using halvex::CMainFrame;
using halvex::CSetIPName;

using namespace gw;
using namespace dcproad;

namespace {

// The maker's second vendor ID with a device ID other than the excluded one.
const char kC[] = "mac=02:00:00:00:0c:03,name=gw-c,ip=10.77.0.22,mask=255.255.255.0,gw=10.77.0.1,vendor=0x0A3D,device=0x0005";

// Opens the selection as a transfer does (return mode), its search repeated every tickMs.
void openForTransfer(CSelectDevice& dlg, int tickMs)
{
    // OnInitDialog is called by hand before show; right after this the status reads "Searching".
    dlg.m_bReturnMode = true;
    dlg.m_nTickMs = tickMs;
    dlg.OnInitDialog();
    dlg.show();
}

// Browse as a user: the selection searches, the user clicks the named device and Sign In.
void browseAndPick(ScriptedPrompts& prompts, CSetIPName& dlg, const QString& name)
{
    // Sets the tick of the selection that the browse button opens; the scripted pick is queued
    // before the click, as the click runs that selection.
    dlg.prepareSelection = [](CSelectDevice& s) { s.m_nTickMs = 300; };
    pickOnceListed<CSelectDevice>(prompts, name);
    QTest::mouseClick(dlg.browseButton(), Qt::LeftButton);
}

}  // namespace

class SelectDeviceNet : public QObject {
    Q_OBJECT
    std::unique_ptr<DeviceSelection> m_selection;
    // m_selection is made afresh by init before each test, so this reference is only valid inside
    // a test function.
    DeviceSelection& sel() { return *m_selection; }

private slots:
    void initTestCase()
    {
        // Skips every test of the class when the veth setup is absent.
        SKIP_WITHOUT_VETH();
        QVERIFY(startProgram(QStringLiteral(HALVEX_STRINGS)));
    }

    // Each test starts with a device selection of its own, as a program that has just started.
    void init() { m_selection = std::make_unique<DeviceSelection>(); }

    // ---- Search ----

    void search_data()
    {
        QTest::addColumn<QStringList>("devices");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<int>("rows");
        QTest::newRow("no device") << QStringList{} << QStringList{} << 0;
        QTest::newRow("one device") << QStringList{kA} << QStringList{"gw-a"} << 1;
        QTest::newRow("several; a foreign one left out")
            << QStringList{kA, kB, kC, kForeign} << QStringList{"gw-a", "plc-gateway-b", "gw-c"} << 3;
        // 105 devices answer, but the list stops at kMaxFoundDevices rows; names are not checked
        // in this row.
        QTest::newRow("more than a hundred answers") << manyDevices(105) << QStringList{} << kMaxFoundDevices;
    }

    void search()
    {
        QFETCH(QStringList, devices);
        QFETCH(QStringList, listed);
        QFETCH(int, rows);
        ScriptedPrompts prompts;
        SimGatewayProcess sim;
        QVERIFY(startGateway(sim, devices));
        CSelectDevice dlg(sel());
        // Only the row of 105 devices has more than three rows, so that search repeats every 500
        // ms instead of 300 ms.
        openForTransfer(dlg, rows > 3 ? 500 : 300);
        QCOMPARE(dlg.statusText()->text(), QStringLiteral("Searching"));
        // Neither Refresh nor OK is enabled when the search has just begun.
        QVERIFY(!dlg.refreshButton()->isEnabled());
        QVERIFY(!dlg.okButton()->isEnabled());
        // Every wait is bounded by kHangGuardMs, so a search that never ends fails instead of
        // hanging.
        QTRY_VERIFY_WITH_TIMEOUT(!dlg.searching(), kHangGuardMs);
        QCOMPARE(dlg.statusText()->text(), QStringLiteral("Search completed"));
        QCOMPARE(dlg.progress()->value(), 100);
        QVERIFY(dlg.refreshButton()->isEnabled() && dlg.okButton()->isEnabled());
        // The simulator logged no failed send during the search.
        QVERIFY(sim.LogLines({"send-failed"}).empty());
        QCOMPARE(dlg.list()->rowCount(), rows);
        // The count kept in the selection equals the rows shown, so it is capped too.
        QCOMPARE(sel().foundDevices, rows);
        for (const QString& name : listed)
            QVERIFY2(rowOf(dlg.list(), name) >= 0, qPrintable(name));
        // Each listed entry records the local interface named by HX_LOCAL_IF as the adapter it was
        // heard on.
        for (int r = 0; r < rows; ++r)
            QCOMPARE(sel().listed[size_t(r)].adapter, env("HX_LOCAL_IF"));
        // The cells run IP, MAC, name, gateway, mask, as the device string kB gives them.
        if (devices.contains(QString::fromLatin1(kB))) {
            const int r = rowOf(dlg.list(), QStringLiteral("plc-gateway-b"));
            const QStringList cells = {dlg.list()->item(r, 0)->text(), dlg.list()->item(r, 1)->text(),
                                       dlg.list()->item(r, 2)->text(), dlg.list()->item(r, 3)->text(),
                                       dlg.list()->item(r, 4)->text()};
            QCOMPARE(cells, (QStringList{"10.77.0.21", "02-00-00-00-0B-02", "plc-gateway-b", "10.77.0.1", "255.255.255.0"}));
        }
        // The search asked from the adapter's own address.
        QVERIFY(sim.LogLines({"proto=dcp", "src-ok=0"}).empty());
        // The kSearchAgain prompt comes once after an empty search, never when anything was found.
        QCOMPARE(prompts.ids().count(halvex::texts::kSearchAgain), rows == 0 ? 1 : 0);
        if (rows == 0) {
            // A second empty search of the same dialog says nothing more. Refresh leaves the bar
            // where it stood; its next step starts it over.
            QTest::mouseClick(dlg.refreshButton(), Qt::LeftButton);
            QCOMPARE(dlg.statusText()->text(), QStringLiteral("Searching"));
            QCOMPARE(dlg.progress()->value(), 100);
            // After Refresh the bar first drops to 20, then climbs back to 100 when the search
            // ends.
            QTRY_COMPARE_WITH_TIMEOUT(dlg.progress()->value(), 20, kHangGuardMs);
            QTRY_VERIFY_WITH_TIMEOUT(!dlg.searching(), kHangGuardMs);
            QCOMPARE(dlg.progress()->value(), 100);
            QCOMPARE(prompts.ids().count(halvex::texts::kSearchAgain), 1);
        }
        // Cancel hides the dialog.
        QTest::mouseClick(dlg.cancelButton(), Qt::LeftButton);
        QVERIFY(!dlg.isVisible());
    }

    void slowDeviceAnswersWithinTheSearch()
    {
        ScriptedPrompts prompts;
        SimGatewayProcess sim;
        // The device answers 2500 ms late.
        QVERIFY(startGateway(sim, {QString::fromLatin1(kA) + QStringLiteral(",delay=2500")}));
        CSelectDevice dlg(sel());
        dlg.m_bReturnMode = true;
        QElapsedTimer clock;
        clock.start();
        dlg.OnInitDialog();
        dlg.show();
        // The answer comes late (after two seconds), while the search still runs.
        QTRY_COMPARE_WITH_TIMEOUT(dlg.list()->rowCount(), 1, kHangGuardMs);
        QVERIFY2(clock.elapsed() >= 2000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(dlg.searching());
        QTRY_VERIFY_WITH_TIMEOUT(!dlg.searching(), kHangGuardMs);
        QVERIFY(clock.elapsed() >= 5800);  // the six-second window
        QCOMPARE(dlg.list()->rowCount(), 1);
        // A search that found a device prompts nothing.
        QVERIFY(prompts.ids().isEmpty());
    }

    void deviceOnASecondAdapter()
    {
        // Skipped unless two_links.sh set HX_SECOND_IF.
        if (env("HX_SECOND_IF").empty())
            QSKIP("needs the second link of two_links.sh");
        ScriptedPrompts prompts;
        SimGatewayProcess first, second;
        const QString onBoth = QString::fromLatin1(kA);
        QVERIFY(startGateway(first, {onBoth}));
        // The second simulator serves DCP only, on the second peer link, expects the second
        // adapter's MAC as source, and holds gw-d and the same device as the first.
        QVERIFY(second.Start({"--no-tcp", "--no-udp", "--iface", env("HX_SECOND_PEER_IF"), "--expect-src",
                              env("HX_SECOND_MAC"), "--device",
                              "mac=02:00:00:00:0d:04,name=gw-d,ip=10.78.0.20,mask=255.255.255.0,gw=10.78.0.1",
                              "--device", onBoth.toStdString()},
                             true));
        CSelectDevice dlg(sel());
        openForTransfer(dlg, 300);
        QTRY_VERIFY_WITH_TIMEOUT(!dlg.searching(), kHangGuardMs);
        // The gateway heard on both links is listed once.
        QCOMPARE(dlg.list()->rowCount(), 2);
        const int d = rowOf(dlg.list(), QStringLiteral("gw-d"));
        QVERIFY(d >= 0);
        // gw-d is recorded with the second adapter, the only link it was heard on.
        QCOMPARE(sel().listed[size_t(d)].adapter, env("HX_SECOND_IF"));
        // Each link was asked from its own address.
        QVERIFY(second.WaitForLog({"service=identify", "src-ok=1"}, kHangGuardMs));
        QVERIFY(second.LogLines({"proto=dcp", "src-ok=0"}).empty());
        QVERIFY(first.LogLines({"proto=dcp", "src-ok=0"}).empty());

        // A pick on the second link addresses that link.
        clickRow(dlg.list(), d);
        QTest::mouseClick(dlg.okButton(), Qt::LeftButton);
        SelectDeviceSteps operations(sel());
        QVERIFY(operations.AssignTemporaryStationName());
        QCOMPARE(sel().sendAdapter, env("HX_SECOND_IF"));
        // The set-name goes to gw-d's MAC on the second link; the temporary name begins "gw--".
        QVERIFY(second.WaitForLog({"action=set-name", "mac=02-00-00-00-0D-04", "name=gw--"}, kHangGuardMs));
        QVERIFY(prompts.ids().isEmpty());
    }

    void stopOnAQuietLink_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Cancel") << false;
        QTest::newRow("Escape") << true;
    }

    // Cancel and Escape must close the dialog alike.
    void stopOnAQuietLink()
    {
        QFETCH(bool, escape);
        ScriptedPrompts prompts;
        CSelectDevice dlg(sel());  // nobody answers on the peer side
        dlg.OnInitDialog();
        dlg.show();
        // Time passes on purpose: the captures sit in their polls on the quiet link when the
        // dialog is closed.
        QTest::qWait(300);
        QVERIFY(dlg.searching());
        if (escape)
            QTest::keyClick(&dlg, Qt::Key_Escape);
        else
            QTest::mouseClick(dlg.cancelButton(), Qt::LeftButton);
        // Closed and stopped: the close joins the captures, which on a quiet link end only when
        // stopped.
        QVERIFY(!dlg.isVisible());
        QVERIFY(!dlg.searching());
        // Both ways of closing give Rejected.
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
    }

    void refreshStartsANewSearch()
    {
        ScriptedPrompts prompts;
        SimGatewayProcess sim;
        QVERIFY(startGateway(sim, {kA, kB}));
        CSelectDevice dlg(sel());
        openForTransfer(dlg, 300);
        QTRY_VERIFY_WITH_TIMEOUT(!dlg.searching(), kHangGuardMs);
        QCOMPARE(dlg.list()->rowCount(), 2);
        clickRow(dlg.list(), 1);
        QCOMPARE(sel().selectedDevice, 1);
        const int generation = dlg.generation();
        QTest::mouseClick(dlg.refreshButton(), Qt::LeftButton);
        // Refresh raises the generation by exactly one.
        QCOMPARE(dlg.generation(), generation + 1);
        QCOMPARE(dlg.list()->rowCount(), 0);
        // Refresh empties the list and drops the selection to -1 before the new search fills it.
        QCOMPARE(sel().selectedDevice, -1);
        QCOMPARE(dlg.statusText()->text(), QStringLiteral("Searching"));
        QVERIFY(!dlg.refreshButton()->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!dlg.searching(), kHangGuardMs);
        QCOMPARE(dlg.list()->rowCount(), 2);
        QCOMPARE(sel().foundDevices, 2);
    }

    void returnModePickLeavesTheSelection()
    {
        ScriptedPrompts prompts;
        SimGatewayProcess sim;
        QVERIFY(startGateway(sim, {kA, kB}));
        CSelectDevice dlg(sel());
        // A tick of 1000 ms keeps the search running while the rows are checked.
        openForTransfer(dlg, 1000);
        QTRY_COMPARE_WITH_TIMEOUT(dlg.list()->rowCount(), 2, kHangGuardMs);
        QVERIFY(dlg.searching());
        // A click beside the rows picks nothing; OK then asks for a device and stays.
        clickBesideRows(dlg.list());
        QCOMPARE(sel().selectedDevice, -1);
        const int b = rowOf(dlg.list(), QStringLiteral("plc-gateway-b"));
        clickRow(dlg.list(), b);
        QVERIFY(dlg.okButton()->isEnabled());  // also while the search runs
        QCOMPARE(sel().selectedDevice, b);
        // In return mode the clicked row is also kept as returnRow.
        QCOMPARE(sel().returnRow, b);
        QCOMPARE(QByteArray::fromStdString(sel().deviceIp), QByteArray("10.77.0.21"));
        QCOMPARE(QByteArray::fromStdString(sel().deviceMask), QByteArray("255.255.255.0"));
        QCOMPARE(QByteArray::fromStdString(sel().deviceGateway), QByteArray("10.77.0.1"));
        QCOMPARE(QByteArray::fromStdString(sel().deviceMac), QByteArray("02-00-00-00-0B-02"));
        // pickedIp holds the IP of the row clicked, here plc-gateway-b's.
        QCOMPARE(QByteArray::fromStdString(sel().pickedIp), QByteArray("10.77.0.21"));
        clickBesideRows(dlg.list());
        // OK after a click beside the rows asks for a device with kSelectDevice and leaves the
        // dialog open.
        QTest::mouseClick(dlg.okButton(), Qt::LeftButton);
        QCOMPARE(prompts.ids(), QList<int>{halvex::texts::kSelectDevice});
        QVERIFY(dlg.isVisible());
        QVERIFY(!dlg.searching());  // OK stopped the search
        QCOMPARE(QByteArray::fromStdString(sel().deviceIp), QByteArray("10.77.0.21"));  // the texts of the row clicked before
        // A second click on the row and OK close the dialog with Accepted.
        clickRow(dlg.list(), b);
        QTest::mouseClick(dlg.okButton(), Qt::LeftButton);
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
    }

    // ---- Temporary station name ----

    void viewInformationRunsTheTemporaryNameRoad()
    {
        ScriptedPrompts prompts;
        SimGatewayProcess sim;
        QVERIFY(startGateway(sim, {kInfo}));
        CSelectDevice dlg(sel());
        dlg.m_bReturnMode = true;
        // View-information mode: OK reads "View", and its Yes answer opens the information dialog.
        dlg.m_bViewInfoMode = true;
        dlg.m_nTickMs = 300;
        // Two tries of 500 ms each for the information query.
        dlg.m_queryOptions.tries = 2;
        dlg.m_queryOptions.receiveTimeoutMs = 500;
        dlg.OnInitDialog();
        QCOMPARE(dlg.okButton()->text(), QStringLiteral("View"));
        dlg.show();
        QTRY_VERIFY_WITH_TIMEOUT(!dlg.searching(), kHangGuardMs);
        clickRow(dlg.list(), 0);
        // No: the dialog stays, nothing is renamed.
        prompts.messageAnswers = {plat::IDNO};
        QTest::mouseClick(dlg.okButton(), Qt::LeftButton);
        QVERIFY(dlg.isVisible());
        QVERIFY(road(sim, macOf(kInfo)).isEmpty());
        // Yes: the information dialog opens; its initialisation renames, asks, restores.
        QString shownName, shownFirmware;
        // The handler answers -1 for any dialog but the information one, and calls OnInitDialog
        // itself so the rename, query and restore happen here.
        prompts.dialogHandlers.push_back([&](QDialog& d) {
            auto* info = qobject_cast<CDeviceVersion*>(&d);
            if (!info)
                return -1;
            info->OnInitDialog();
            shownName = info->edit(1069)->text();
            shownFirmware = info->edit(1070)->text();
            return int(QDialog::Accepted);
        });
        prompts.messageAnswers = {plat::IDYES};
        QTest::mouseClick(dlg.okButton(), Qt::LeftButton);
        QVERIFY(!dlg.isVisible());
        // kViewMayDisconnectPlc is asked twice: once for the No answer, once for the Yes.
        QCOMPARE(prompts.ids(), (QList<int>{halvex::texts::kViewMayDisconnectPlc, halvex::texts::kViewMayDisconnectPlc}));
        QCOMPARE(prompts.dialogTitles, QStringList{"Device Information"});
        QCOMPARE(shownName, QStringLiteral("gw-info"));
        QCOMPARE(shownFirmware, QStringLiteral("2.10"));
        // Seven entries: get, identify, the temporary name, the UDP query, then get, identify and
        // the original name put back.
        QTRY_VERIFY_WITH_TIMEOUT(road(sim, macOf(kInfo)).size() >= 7, kHangGuardMs);
        const QStringList r = road(sim, macOf(kInfo));
        QCOMPARE(r.size(), 7);
        QCOMPARE(r.mid(0, 2), (QStringList{"get", "identify"}));
        // The temporary name is "gw--" followed by eight lowercase letters or digits.
        QVERIFY2(QRegularExpression(QStringLiteral("^name:gw--[a-z0-9]{8}$")).match(r[2]).hasMatch(), qPrintable(r[2]));
        QCOMPARE(r.mid(3), (QStringList{"udp", "get", "identify", "name:gw-info"}));
    }

    void temporaryNameRoad_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QList<int>>("messages");
        QTest::addColumn<QStringList>("restoreRoad");
        QTest::newRow("accepted") << "accept" << QList<int>{} << QStringList{"get", "identify", "name:gw-info", "identify", "ip:10.77.0.2"};
        // A refused name changed nothing: no name goes back, the IP parameters still do.
        QTest::newRow("refused") << "refuse" << QList<int>{halvex::texts::kNameNotSet, halvex::texts::kIpNotAssigned} << QStringList{"identify", "refused"};
        // Unconfirmed: the device may carry the name, so it is put back.
        QTest::newRow("silent") << "silent" << QList<int>{} << QStringList{"get", "identify", "ignored", "identify", "ignored"};
    }

    void temporaryNameRoad()
    {
        QFETCH(QString, answer);
        QFETCH(QList<int>, messages);
        QFETCH(QStringList, restoreRoad);
        ScriptedPrompts prompts;
        SimGatewayProcess sim;
        // set= makes the device accept, refuse or ignore each Set.
        QVERIFY(startGateway(sim, {QString::fromLatin1(kInfo) + QStringLiteral(",set=") + answer}));
        {
            // The pick dialog lives only in this block; the selection it filled outlives it.
            CSelectDevice pick(sel());
            openForTransfer(pick, 300);
            QTRY_COMPARE_WITH_TIMEOUT(pick.list()->rowCount(), 1, kHangGuardMs);
            clickRow(pick.list(), 0);
            QTest::mouseClick(pick.okButton(), Qt::LeftButton);
            QCOMPARE(pick.result(), int(QDialog::Accepted));
        }
        // What a transfer does on the picked device.
        SelectDeviceSteps operations(sel());
        operations.queryOptions.receiveTimeoutMs = 500;
        operations.AssignTemporaryStationName();
        // The device's own name is kept for the restore.
        QCOMPARE(QByteArray::fromStdString(sel().originalStationName), QByteArray("gw-info"));
        // The mode query runs on the renamed device: CANopen role 0 and scanner mode 1.
        QCOMPARE(int(operations.QueryDeviceMode().canopenRole), 0);
        QCOMPARE(sel().lastQuery.status, QueryStatus::Ok);
        QCOMPARE(sel().deviceScannerMode, uint8_t(1));
        // The road up to here; only what the restore adds is compared with restoreRoad.
        const int before = int(road(sim, macOf(kInfo)).size());
        // The close handler of a transfer dialog has steps of its own.
        SelectDeviceSteps closing(sel());
        closing.RestoreStationName();
        closing.RestoreIpParameters();
        QCOMPARE(prompts.ids(), messages);
        const QStringList r = road(sim, macOf(kInfo));
        QCOMPARE(r.mid(0, 2), (QStringList{"get", "identify"}));
        // The third entry depends on the answer: the temporary name, "refused" or "ignored".
        QVERIFY(r[2].startsWith(QStringLiteral("name:gw--")) || r[2] == QStringLiteral("refused")
                || r[2] == QStringLiteral("ignored"));
        // The fourth entry is the UDP mode query.
        QCOMPARE(r[3], QStringLiteral("udp"));
        QCOMPARE(r.mid(before), restoreRoad);
    }

    void restoreGoesToTheRenamedDevice()
    {
        ScriptedPrompts prompts;
        SimGatewayProcess sim;
        QVERIFY(startGateway(sim, {kA, kB}));
        CSelectDevice pick(sel());
        openForTransfer(pick, 300);
        QTRY_VERIFY_WITH_TIMEOUT(!pick.searching(), kHangGuardMs);
        const int a = rowOf(pick.list(), QStringLiteral("gw-a"));
        const int b = rowOf(pick.list(), QStringLiteral("plc-gateway-b"));
        // Nothing to restore before any temporary name.
        SelectDeviceSteps operations(sel());
        // With no temporary name yet, both restores return true and send nothing.
        QVERIFY(operations.RestoreStationName());
        QVERIFY(operations.RestoreIpParameters());
        QVERIFY(road(sim, macOf(kA)).isEmpty() && road(sim, macOf(kB)).isEmpty());

        clickRow(pick.list(), a);
        QVERIFY(operations.AssignTemporaryStationName());
        // Another pick before the restore: the restore still goes to the device renamed, with its name.
        clickRow(pick.list(), b);
        // The restore follows the device renamed, not the row now selected.
        QVERIFY(operations.RestoreStationName());
        QTRY_VERIFY_WITH_TIMEOUT(!road(sim, macOf(kA)).isEmpty() && road(sim, macOf(kA)).last() == QStringLiteral("name:gw-a"), kHangGuardMs);
        QVERIFY(road(sim, macOf(kB)).filter(QStringLiteral("name:")).isEmpty());
        QVERIFY(prompts.ids().isEmpty());
    }

    // ---- Assignment ----

    void assignEthernet_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("message");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("logged");
        // Only a confirmed Set changes the view's IP address.
        QTest::newRow("confirmed") << "accept" << halvex::texts::kIpAssigned << "" << "ip:10.77.0.60";
        // A refusal's message carries the device's error, here "refused by the device (error 5)".
        QTest::newRow("refused") << "refuse" << halvex::texts::kIpNotAssigned << "refused by the device (error 5)" << "refused";
        QTest::newRow("no response") << "silent" << halvex::texts::kIpNotConfirmed << "" << "ignored";
    }

    void assignEthernet()
    {
        QFETCH(QString, answer);
        QFETCH(int, message);
        QFETCH(QString, detail);
        QFETCH(QString, logged);
        ScriptedPrompts prompts;
        SimGatewayProcess sim;
        QVERIFY(startGateway(sim, {QString::fromLatin1(kA) + QStringLiteral(",set=") + answer}));
        // A document and view are needed for the assignment to reach the configuration's fieldbus
        // record.
        ConfigDocument doc;
        CModbusConfigView view(doc);
        CSetIPName dlg(&doc, sel());
        QVERIFY(dlg.OnInitDialog());
        dlg.show();
        QVERIFY(!dlg.ipEdit()->isEnabled() && !dlg.assignEthernetButton()->isEnabled());
        browseAndPick(prompts, dlg, QStringLiteral("gw-a"));
        QCOMPARE(dlg.macEdit()->text(), QStringLiteral("02-00-00-00-0A-01"));
        QCOMPARE(dlg.ipEdit()->text(), QStringLiteral("10.77.0.20"));
        QCOMPARE(dlg.nameEdit()->text(), QStringLiteral("gw-a"));
        QVERIFY(dlg.assignEthernetButton()->isEnabled() && dlg.nameEdit()->isEnabled());
        // The browse alone already put the picked device's IP into the view.
        QCOMPARE(view.fieldbus().ipAddress, QByteArray("10.77.0.20"));
        // After the browse the device has seen one get and no Set.
        EXPECT_ROAD(sim, macOf(kA), QStringList{"get"});

        dlg.ipEdit()->clear();
        QTest::keyClicks(dlg.ipEdit(), QStringLiteral("10.77.0.60"));
        QTest::mouseClick(dlg.assignEthernetButton(), Qt::LeftButton);
        QCOMPARE(prompts.ids(), QList<int>{message});
        QVERIFY(prompts.texts().first().contains(detail));
        EXPECT_ROAD(sim, macOf(kA), (QStringList{"get", "identify", logged}));
        // A refused or unconfirmed Set leaves the view's IP at the device's old 10.77.0.20.
        QCOMPARE(view.fieldbus().ipAddress, QByteArray(message == halvex::texts::kIpAssigned ? "10.77.0.60" : "10.77.0.20"));
    }

    void assignName_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("message");
        QTest::addColumn<QStringList>("logged");
        QTest::newRow("confirmed") << "accept" << "line-7-gw" << halvex::texts::kNameAssigned << QStringList{"identify", "name:line-7-gw"};
        QTest::newRow("refused") << "refuse" << "line-7-gw" << halvex::texts::kNameNotAssigned << QStringList{"identify", "refused"};
        QTest::newRow("no response") << "silent" << "line-7-gw" << halvex::texts::kNameNotConfirmed << QStringList{"identify", "ignored"};
        // A name ending in a dash or holding a blank is refused before anything is sent, so the
        // road stays at "get".
        QTest::newRow("ends with a dash: nothing sent") << "accept" << "line-7-" << halvex::texts::kNameEndsWithDash << QStringList{};
        QTest::newRow("a blank inside") << "accept" << "line 7" << halvex::texts::kNameIllegalCharacterOnAssign << QStringList{};
    }

    void assignName()
    {
        QFETCH(QString, answer);
        QFETCH(QString, name);
        QFETCH(int, message);
        QFETCH(QStringList, logged);
        ScriptedPrompts prompts;
        SimGatewayProcess sim;
        QVERIFY(startGateway(sim, {QString::fromLatin1(kA) + QStringLiteral(",set=") + answer}));
        // Without a document the dialog still assigns to the device.
        CSetIPName dlg(nullptr, sel());
        QVERIFY(dlg.OnInitDialog());
        dlg.show();
        browseAndPick(prompts, dlg, QStringLiteral("gw-a"));
        dlg.nameEdit()->selectAll();
        QTest::keyClicks(dlg.nameEdit(), name);
        QTest::mouseClick(dlg.assignNameButton(), Qt::LeftButton);
        QCOMPARE(prompts.ids(), QList<int>{message});
        EXPECT_ROAD(sim, macOf(kA), QStringList{"get"} + logged);
    }

    void okProbesTheAddress_data()
    {
        QTest::addColumn<QString>("typedMac");
        QTest::addColumn<QString>("typedIp");
        QTest::addColumn<QString>("mask");
        QTest::addColumn<int>("answer");  // to the question whether to move on
        QTest::addColumn<QList<int>>("messages");
        QTest::addColumn<QString>("assigned");  // empty: no Set at all
        // The device itself answers for its address; the MAC typed in another form is the same bytes.
        QTest::newRow("own address, MAC typed differently")
            << "02:00:00:00:0a:01" << "10.77.0.20" << "255.255.255.0" << 0 << QList<int>{halvex::texts::kAssignedBoth} << "10.77.0.20";
        // .21 is gw-b's and .22 gw-c's, so the next free address is .23.
        QTest::newRow("held by another gateway: the next free one")
            << "" << "10.77.0.21" << "255.255.255.0" << int(plat::IDOK) << QList<int>{halvex::texts::kIpAddressTaken, halvex::texts::kAssignedBoth} << "10.77.0.23";
        // .2 is the peer host's, so .3 is assigned.
        QTest::newRow("held by the peer host")
            << "" << "10.77.0.2" << "255.255.255.0" << int(plat::IDOK) << QList<int>{halvex::texts::kIpAddressTaken, halvex::texts::kAssignedBoth} << "10.77.0.3";
        QTest::newRow("declined") << "" << "10.77.0.21" << "255.255.255.0" << int(plat::IDCANCEL) << QList<int>{halvex::texts::kIpAddressTaken}
                                  << "";
        // In 10.77.0.20/30 only .21 and .22 are hosts, and both are taken.
        QTest::newRow("subnet full") << "" << "10.77.0.21" << "255.255.255.252" << int(plat::IDOK)
                                     << QList<int>{halvex::texts::kIpAddressTaken, halvex::texts::kNoFreeIpAddress} << "";
        // "10.77.0" is no address: kBadIpAddress, and no Set.
        QTest::newRow("not an address") << "" << "10.77.0" << "255.255.255.0" << 0 << QList<int>{halvex::texts::kBadIpAddress} << "";
    }

    void okProbesTheAddress()
    {
        QFETCH(QString, typedMac);
        QFETCH(QString, typedIp);
        QFETCH(QString, mask);
        QFETCH(int, answer);
        QFETCH(QList<int>, messages);
        QFETCH(QString, assigned);
        ScriptedPrompts prompts;
        SimGatewayProcess sim;
        QVERIFY(startGateway(sim, {kA, kB, kC}));
        CSetIPName dlg(nullptr, sel());
        QVERIFY(dlg.OnInitDialog());
        dlg.show();
        browseAndPick(prompts, dlg, QStringLiteral("gw-a"));
        if (!typedMac.isEmpty()) {
            dlg.macEdit()->selectAll();
            QTest::keyClicks(dlg.macEdit(), typedMac);
        }
        dlg.ipEdit()->selectAll();
        QTest::keyClicks(dlg.ipEdit(), typedIp);
        dlg.maskEdit()->selectAll();
        QTest::keyClicks(dlg.maskEdit(), mask);
        // An answer of 0 queues nothing.
        if (answer)
            prompts.messageAnswers = {answer};
        QTest::mouseClick(dlg.okButton(), Qt::LeftButton);
        QVERIFY(dlg.isVisible());  // OK leaves the dialog open
        QCOMPARE(prompts.ids(), messages);
        const QStringList r = road(sim, macOf(kA));
        if (assigned.isEmpty()) {
            QVERIFY(r.filter(QStringLiteral("ip:")).isEmpty());
            QVERIFY(r.filter(QStringLiteral("name:")).isEmpty());
            QCOMPARE(dlg.ipEdit()->text(), typedIp);
        } else {
            // mid(1) skips the browse's get; the IP is set before the name.
            QCOMPARE(r.mid(1), (QStringList{"identify", "ip:" + assigned, "identify", "name:gw-a"}));
            QCOMPARE(dlg.ipEdit()->text(), assigned);
        }
        // Nobody else was changed, and no address outside the subnet was asked for.
        QVERIFY(road(sim, macOf(kB)).filter(QStringLiteral("ip:")).isEmpty());
        // Every ARP question asked for an address in 10.77.0.
        for (const std::string& line : sim.LogLines({"proto=arp"}))
            QVERIFY2(line.find("who-has=10.77.0.") != std::string::npos, line.c_str());
    }

    void okReportsEachRefusal()
    {
        ScriptedPrompts prompts;
        SimGatewayProcess sim;
        QVERIFY(startGateway(sim, {QString::fromLatin1(kA) + QStringLiteral(",set=refuse")}));
        ConfigDocument doc;
        CModbusConfigView view(doc);
        CSetIPName dlg(&doc, sel());
        QVERIFY(dlg.OnInitDialog());
        dlg.show();
        browseAndPick(prompts, dlg, QStringLiteral("gw-a"));
        // With both Sets refused, OK gives a single kAssignedNeither message naming each refusal.
        QTest::mouseClick(dlg.okButton(), Qt::LeftButton);
        QCOMPARE(prompts.ids(), QList<int>{halvex::texts::kAssignedNeither});
        QVERIFY(prompts.texts().first().contains(QStringLiteral("Ethernet parameters: refused by the device (error 5)")));
        QVERIFY(prompts.texts().first().contains(QStringLiteral("Device name: refused by the device (error 5)")));
    }

    void nothingLeavesFromAnAdapterThatIsGone()
    {
        ScriptedPrompts prompts;
        SimGatewayProcess sim;
        QVERIFY(startGateway(sim, {kA}));
        CSetIPName dlg(nullptr, sel());
        QVERIFY(dlg.OnInitDialog());
        dlg.show();
        browseAndPick(prompts, dlg, QStringLiteral("gw-a"));
        // The adapter the device answered on is no longer this machine's.
        sel().sendAdapter = "gone0";
        QTest::mouseClick(dlg.assignNameButton(), Qt::LeftButton);
        QTest::mouseClick(dlg.assignEthernetButton(), Qt::LeftButton);
        QTest::mouseClick(dlg.okButton(), Qt::LeftButton);
        QCOMPARE(prompts.ids(), (QList<int>{halvex::texts::kAdapterGone, halvex::texts::kAdapterGone, halvex::texts::kAdapterGone}));
        EXPECT_ROAD(sim, macOf(kA), QStringList{"get"});
        QVERIFY(sim.LogLines({"proto=arp"}).empty());
    }

    void adapterListingFailureClosesOnlyTheDialog()
    {
        ScriptedPrompts prompts;
        // Listing the adapters fails, so exec ends with Rejected after one kAdapterListError that
        // carries the reason text.
        sel().adapterLister = failingAdapterLister("permission denied");
        CSetIPName dlg(nullptr, sel());
        const int result = dlg.exec();
        QCOMPARE(result, int(QDialog::Rejected));
        QCOMPARE(prompts.ids(), QList<int>{halvex::texts::kAdapterListError});
        QVERIFY(prompts.texts().first().contains(QStringLiteral("permission denied")));
    }

    // ---- What the user sees ----

    void screens()
    {
        ScriptedPrompts prompts;
        SimGatewayProcess sim;
        QVERIFY(startGateway(sim, {kA, kB, kC}));
        CSelectDevice dlg(sel());
        openForTransfer(dlg, 300);
        QTRY_VERIFY_WITH_TIMEOUT(!dlg.searching(), kHangGuardMs);
        QCOMPARE(dlg.list()->rowCount(), 3);
        screens::keep(&dlg, "halvex-select-device");
        screens::textsFit(&dlg);
        // The columns must show their whole contents too.
        screens::columnsFit(dlg.list());
        dlg.close();

        CSetIPName assign(nullptr, sel());
        QVERIFY(assign.OnInitDialog());
        assign.show();
        browseAndPick(prompts, assign, QStringLiteral("plc-gateway-b"));
        QCOMPARE(assign.nameEdit()->text(), QStringLiteral("plc-gateway-b"));
        screens::keep(&assign, "halvex-set-ip-name");
        screens::textsFit(&assign);
    }

    void toolMenuCommandsOpenTheDialogs()
    {
        ScriptedPrompts prompts;
        CModbusConfigApp app;
        QVERIFY(app.InitInstance({}));
        CMainFrame* frame = app.mainFrame();
        bool returnMode = false, viewMode = false;
        // The first handler closes the assign dialog with 2 and answers -1 for the rest; the
        // second records the modes of the selection dialog.
        prompts.dialogHandlers.push_back([](QDialog& d) { return qobject_cast<CSetIPName*>(&d) ? 2 : -1; });
        prompts.dialogHandlers.push_back([&](QDialog& d) {
            auto* s = qobject_cast<CSelectDevice*>(&d);
            returnMode = s && s->m_bReturnMode;
            viewMode = s && s->m_bViewInfoMode;
            return 2;
        });
        QVERIFY(frame->runCommand(cmd::AssignEthernet));
        QVERIFY(frame->runCommand(cmd::ViewDeviceInfo));
        // Each command opened its dialog, in the order run.
        QCOMPARE(prompts.dialogTitles, (QStringList{"Set The IP Address and Device Name", "Select device"}));
        QVERIFY(returnMode && viewMode);
    }

    void assignFromTheMainWindowChangesTheConfiguration()
    {
        ScriptedPrompts prompts;
        SimGatewayProcess sim;
        QVERIFY(startGateway(sim, {kA}));
        CModbusConfigApp app;
        QVERIFY(app.InitInstance({}));
        QVERIFY(!app.document()->IsModified());
        CMainFrame* frame = app.mainFrame();
        prompts.dialogHandlers.push_back([&](QDialog& d) {
            auto* assign = qobject_cast<CSetIPName*>(&d);
            if (!assign)
                return -1;
            // The steps run once the dialog is visible: browse, type the IP and name, OK, then
            // Cancel.
            when(assign, [assign] { return assign->isVisible(); }, [&prompts, assign] {
                browseAndPick(prompts, *assign, QStringLiteral("gw-a"));
                assign->ipEdit()->selectAll();
                QTest::keyClicks(assign->ipEdit(), QStringLiteral("10.77.0.44"));
                assign->nameEdit()->selectAll();
                QTest::keyClicks(assign->nameEdit(), QStringLiteral("press-line-2"));
                QTest::mouseClick(assign->okButton(), Qt::LeftButton);
                QTest::mouseClick(assign->cancelButton(), Qt::LeftButton);
            });
            return -1;
        });
        QVERIFY(frame->runCommand(cmd::AssignEthernet));
        // OK set both IP and name: one kAssignedBoth message.
        QCOMPARE(prompts.ids(), QList<int>{halvex::texts::kAssignedBoth});
        QCOMPARE(frame->view()->fieldbus().ipAddress, QByteArray("10.77.0.44"));
        QCOMPARE(frame->view()->fieldbus().subnetMask, QByteArray("255.255.255.0"));
        // The new address is a change of the configuration: closing asks to save it.
        QVERIFY(app.document()->IsModified());
        EXPECT_ROAD(sim, macOf(kA),
                    (QStringList{"get", "identify", "ip:10.77.0.44", "identify", "name:press-line-2"}));
        // The device answers the next search with what it was given.
        CSelectDevice again(sel());
        openForTransfer(again, 300);
        QTRY_VERIFY_WITH_TIMEOUT(!again.searching(), kHangGuardMs);
        // The device answers a new search with the IP and name it was given.
        QCOMPARE(again.list()->item(0, 0)->text(), QStringLiteral("10.77.0.44"));
        QCOMPARE(again.list()->item(0, 2)->text(), QStringLiteral("press-line-2"));
    }
};

QTEST_MAIN(SelectDeviceNet)
#include "select_device_net_test.moc"
