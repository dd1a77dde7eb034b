// Druvon's DCP search and its IP address and device-name assignment driven as a user would, on the
// gateway library both programs share, against the simulated gateway in the peer namespace of two
// veth pairs (netns_run.sh --veth, then two_links.sh); and the steps the browse runs on the picked
// gateway: its temporary station name, the UDP query and the restore. Every wait is bounded.
#include "support/dcp_road.h"
#include "support/screens.h"
#include "support/scripted_prompts.h"
#include "support/hang_guard.h"

#include "druvon/discovery/dcp_texts.h"
#include "druvon/discovery_ui/search_dlg.h"
#include "druvon/discovery_ui/search_steps.h"
#include "druvon/discovery_ui/set_ip_name_dlg.h"
#include "druvon/texts.h"
#include "platform/core/pause.h"
#include "platform/core/texts.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>

#include <memory>

using druvon::CSetIPName;

using namespace dcproad;

namespace {

// Another vendor, but the accepted device ID.
const char kC[] = "mac=02:00:00:00:0c:03,name=gw-c,ip=10.77.0.22,mask=255.255.255.0,gw=10.77.0.1,vendor=0x1234,device=0x0310";
// The maker's second vendor ID with the device ID the other program leaves out.
const char kE[] = "mac=02:00:00:00:0e:0e,name=gw-e,ip=10.77.0.23,mask=255.255.255.0,gw=10.77.0.1,vendor=0x0A3D,device=0x00FE";
// A station with an empty name; the search leaves it out of the list, as the second row of
// search_data expects.
const char kNameless[] = "mac=02:00:00:00:0f:01,name=,ip=10.77.0.31,mask=255.255.255.0,gw=10.77.0.1";
// Another station that holds gw-a's address.
const char kHoldsA[] = "mac=02:00:00:00:0d:0d,name=holder,ip=10.77.0.20,mask=255.255.255.0,gw=10.77.0.1";

// Collects each column's header text, left to right, so a test can compare the whole row of column
// titles at once.
QStringList headings(const QTableWidget* list)
{
    QStringList out;
    for (int c = 0; c < list->columnCount(); ++c)
        out << list->horizontalHeaderItem(c)->text();
    return out;
}

// Collects the texts of one row in column order: IP address, MAC address, device name, default
// gateway, subnet mask. pickTexts uses the same order, so a row can be compared directly with the
// link selection.
QStringList rowTexts(const QTableWidget* list, int row)
{
    QStringList out;
    for (int c = 0; c < list->columnCount(); ++c)
        out << list->item(row, c)->text();
    return out;
}

// Returns the picked gateway as the link selection holds it, in the list's column order. On a
// fresh LinkSelection, search expects five "Default" strings here.
QStringList pickTexts(const LinkSelection& l)
{
    return {plat::FromRaw(l.profinetGatewayIp), plat::FromRaw(l.profinetGatewayMac), plat::FromRaw(l.profinetStationName),
            plat::FromRaw(l.profinetDefaultGateway), plat::FromRaw(l.profinetSubnetMask)};
}

// Opens the search in its mode, as its opener does, with a tick of tickMs.
void openSearch(CSearch& dlg, bool setIpMode = false, int tickMs = 300)
{
    // Tick and mode are set before OnInitDialog because that call starts the search. search reads
    // "Searching" in the status right after this returns.
    dlg.m_nTickMs = tickMs;
    dlg.m_bSetIpMode = setIpMode;
    dlg.show();
    dlg.OnInitDialog();
}

// Browse as a user: the search lists the device, the user clicks it and Select.
void browseAndPick(ScriptedPrompts& prompts, CSetIPName& dlg, const QString& name)
{
    // The hook runs on the search dialog that the browse opens, giving it the same 300 ms tick
    // that openSearch uses by default.
    dlg.prepareSearch = [](CSearch& s) { s.m_nTickMs = 300; };
    // The pick is scripted before the click, so it is ready when the browse's search lists the
    // device.
    pickOnceListed<CSearch>(prompts, name);
    QTest::mouseClick(dlg.browseButton(), Qt::LeftButton);
}

void typeInto(QLineEdit* edit, const QString& text)
{
    // Selecting first makes the typed text replace the field's contents. keyClicks types nothing
    // for an empty string, so Delete is what clears the selection and leaves the edit empty.
    edit->selectAll();
    QTest::keyClicks(edit, text);
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Delete);
}

}  // namespace

// Each slot drives the real dialogs against a simulated gateway. init gives every test a fresh
// selection and link, so a pick made in one test never reaches the next.
class DruvonDcpNet : public QObject {
    Q_OBJECT
    std::unique_ptr<gw::DeviceSelection> m_selection;
    // CSearch, CSetIPName and SearchSteps all take the same selection and link. That shared state
    // is how a pick made in a search dialog reaches the steps run later.
    std::unique_ptr<LinkSelection> m_link;
    gw::DeviceSelection& sel() { return *m_selection; }
    LinkSelection& link() { return *m_link; }

    // Returns nullptr when OnInitDialog fails, and each caller checks for this with QVERIFY. With
    // an empty pick there is no browse, so the fields stay disabled, as okBeforeBrowseAsksForAName
    // expects.
    std::unique_ptr<CSetIPName> assignmentDialog(ScriptedPrompts& prompts, const QString& pick)
    {
        auto dlg = std::make_unique<CSetIPName>(sel(), link());
        // The set and ARP waits are shortened to 500 and 300 ms so the unanswered cases end
        // quickly.
        dlg->m_nSetWaitMs = 500;
        dlg->m_nArpWaitMs = 300;
        if (!dlg->OnInitDialog())
            return nullptr;
        dlg->show();
        if (!pick.isEmpty())
            browseAndPick(prompts, *dlg, pick);
        return dlg;
    }

    // Each call builds a new SearchSteps on the shared selection and link. One instance can assign
    // the temporary name and another restore it, because the original name is kept in the
    // selection.
    SearchSteps steps()
    {
        SearchSteps s(sel(), link());
        s.options = dcpui::StepOptions(500, 300);
        // Bounds the wait for a UDP answer, so a gateway that keeps silent gives 0 after about
        // half a second, as in nothingPickedSendsNothing.
        s.queryOptions.receiveTimeoutMs = 500;
        return s;
    }

private slots:
    void initTestCase()
    {
        // Without the veth pairs the whole test case is skipped rather than failed.
        SKIP_WITHOUT_VETH();
        QVERIFY(startProgram(QStringLiteral(DRUVON_STRINGS)));
    }

    // Each test starts as a program that has just started.
    void init()
    {
        // Replacing both objects drops any pick, listed rows and original station name left by the
        // test before.
        m_selection = std::make_unique<gw::DeviceSelection>();
        m_link = std::make_unique<LinkSelection>();
    }

    // ---- Search ----

    void search_data()
    {
        QTest::addColumn<QStringList>("devices");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<int>("rows");
        QTest::newRow("nothing answers") << QStringList{} << QStringList{} << 0;
        QTest::newRow("the maker's gateways; a foreign and a nameless one left out")
            << QStringList{kA, kB, kC, kE, kForeign, kNameless} << QStringList{"gw-a", "plc-gateway-b", "gw-c", "gw-e"} << 4;
        // With 105 answers the list is capped at kMaxFoundDevices rows. listed is empty, so no
        // single name is checked in this case.
        QTest::newRow("more than a hundred answers") << manyDevices(105) << QStringList{} << gw::kMaxFoundDevices;
    }

    void search()
    {
        QFETCH(QStringList, devices);
        QFETCH(QStringList, listed);
        QFETCH(int, rows);
        ScriptedPrompts prompts;
        SimGatewayProcess sim;
        QVERIFY(startGateway(sim, devices));
        CSearch dlg(sel(), link());
        // A longer tick is used only for the many-devices row, the only one with more than four
        // rows.
        openSearch(dlg, false, rows > 4 ? 600 : 400);
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Search"));
        QCOMPARE(headings(dlg.list()),
                 (QStringList{"IP Address", "MAC Address", "Device Name", "Default Gateway", "Subnet Mask"}));
        QCOMPARE(dlg.okButton()->text(), QStringLiteral("Select"));
        QCOMPARE(dlg.statusText()->text(), QStringLiteral("Searching"));
        // Before any answer has been listed, Select and Refresh are both off.
        QVERIFY(!dlg.okButton()->isEnabled() && !dlg.refreshButton()->isEnabled());
        if (rows > 0) {
            // Select is offered from the first tick that sees a row, while the search runs on.
            QTRY_VERIFY_WITH_TIMEOUT(dlg.okButton()->isEnabled(), kHangGuardMs);
            QVERIFY(dlg.searching());
        }
        QTRY_VERIFY_WITH_TIMEOUT(!dlg.searching(), kHangGuardMs);
        QCOMPARE(dlg.statusText()->text(), QStringLiteral("Search completed"));
        QCOMPARE(dlg.progress()->value(), 100);
        QVERIFY(dlg.refreshButton()->isEnabled());
        // After a search that found nothing, Refresh is on but Select stays off.
        QCOMPARE(dlg.okButton()->isEnabled(), rows > 0);
        QCOMPARE(dlg.list()->rowCount(), rows);
        QCOMPARE(sel().foundDevices, rows);
        for (const QString& name : listed)
            QVERIFY2(rowOf(dlg.list(), name) >= 0, qPrintable(name));
        // Every listed row records the adapter the device answered on, which here is the local
        // veth end.
        for (int r = 0; r < rows; ++r)
            QCOMPARE(sel().listed[size_t(r)].adapter, env("HX_LOCAL_IF"));
        // The tagged-answer check runs only for the row set that includes kB.
        if (devices.contains(QString::fromLatin1(kB))) {
            // A tagged answer is read as an untagged one.
            QCOMPARE(rowTexts(dlg.list(), rowOf(dlg.list(), QStringLiteral("plc-gateway-b"))),
                     (QStringList{"10.77.0.21", "02-00-00-00-0B-02", "plc-gateway-b", "10.77.0.1", "255.255.255.0"}));
        }
        // The search asked from the adapter's own address.
        QVERIFY(sim.LogLines({"proto=dcp", "src-ok=0"}).empty());
        // The "search again" prompt appears only for an empty result, and only once.
        QCOMPARE(prompts.ids().count(druvon::texts::kSearchAgain), rows == 0 ? 1 : 0);
        if (rows == 0) {
            // A second empty search of the same dialog says nothing more.
            QTest::mouseClick(dlg.refreshButton(), Qt::LeftButton);
            QCOMPARE(dlg.statusText()->text(), QStringLiteral("Searching"));
            QVERIFY(!dlg.refreshButton()->isEnabled());
            QTRY_VERIFY_WITH_TIMEOUT(!dlg.searching(), kHangGuardMs);
            // After the second empty search, the prompts still hold just the one entry from the
            // first search.
            QCOMPARE(prompts.ids(), QList<int>{druvon::texts::kSearchAgain});
        }
        // Cancel closes the dialog and leaves the link selection untouched, so all five fields
        // still read "Default".
        QTest::mouseClick(dlg.cancelButton(), Qt::LeftButton);
        QVERIFY(!dlg.isVisible());
        QCOMPARE(pickTexts(link()), QStringList(5, QStringLiteral("Default")));
    }

    // Refresh clears the rows, the found count and the pick at once. The same two gateways then
    // come back, and the simulator logs two identify requests to the same destination, one for
    // each search.
    void refreshStartsAnew()
    {
        ScriptedPrompts prompts;
        SimGatewayProcess sim;
        QVERIFY(startGateway(sim, {kA, kB}));
        CSearch dlg(sel(), link());
        openSearch(dlg);
        QTRY_VERIFY_WITH_TIMEOUT(!dlg.searching(), kHangGuardMs);
        QCOMPARE(dlg.list()->rowCount(), 2);
        clickRow(dlg.list(), 1);
        // Clicking a row stores its index as the selected device.
        QCOMPARE(sel().selectedDevice, 1);
        QTest::mouseClick(dlg.refreshButton(), Qt::LeftButton);
        // The rows start again from the first, without the pick of the search before.
        QCOMPARE(dlg.statusText()->text(), QStringLiteral("Searching"));
        QCOMPARE(dlg.list()->rowCount(), 0);
        QCOMPARE(sel().foundDevices, 0);
        QCOMPARE(sel().selectedDevice, -1);
        QVERIFY(!dlg.okButton()->isEnabled() && !dlg.refreshButton()->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!dlg.searching(), kHangGuardMs);
        QCOMPARE(dlg.list()->rowCount(), 2);
        QCOMPARE(sel().foundDevices, 2);
        QCOMPARE(sim.LogLines({"service=identify", "dst=01-0E-CF-00-00-00"}).size(), size_t(2));
        QVERIFY(prompts.ids().isEmpty());
    }

    void pickGoesToTheLinkSelection()
    {
        ScriptedPrompts prompts;
        SimGatewayProcess sim;
        QVERIFY(startGateway(sim, {kA, kB}));
        CSearch dlg(sel(), link());
        // A 1000 ms tick keeps the search running while the rows are clicked, so this test also
        // covers picks made during a search.
        openSearch(dlg, false, 1000);
        QTRY_COMPARE_WITH_TIMEOUT(dlg.list()->rowCount(), 2, kHangGuardMs);
        const int b = rowOf(dlg.list(), QStringLiteral("plc-gateway-b"));
        clickRow(dlg.list(), b);
        QCOMPARE(sel().selectedDevice, b);
        // In plain search mode returnRow follows the pick. setIpModeTargetsThePick expects it to
        // stay put in set-IP mode.
        QCOMPARE(sel().returnRow, b);
        QCOMPARE(pickTexts(link()), rowTexts(dlg.list(), b));
        QCOMPARE(QString::fromLatin1(link().profinetGatewayAdapter), QString::fromStdString(env("HX_LOCAL_IF")));
        // A click beside the rows picks nothing, and takes nothing from the link selection.
        clickBesideRows(dlg.list());
        QCOMPARE(sel().selectedDevice, -1);
        QCOMPARE(pickTexts(link()), rowTexts(dlg.list(), b));
        // Select must be enabled before the click, but with no row picked the click only raises
        // kSelectDevice.
        QTRY_VERIFY_WITH_TIMEOUT(dlg.okButton()->isEnabled(), kHangGuardMs);
        QTest::mouseClick(dlg.okButton(), Qt::LeftButton);
        QCOMPARE(prompts.ids(), QList<int>{druvon::texts::kSelectDevice});
        QVERIFY(dlg.isVisible());
        // That first click on Select stopped the search even though it picked nothing and the
        // dialog stayed open.
        QVERIFY(!dlg.searching());  // Select ended the search
        clickRow(dlg.list(), b);
        QTest::mouseClick(dlg.okButton(), Qt::LeftButton);
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        // The access path's pick sends the gateway nothing.
        QVERIFY(everythingSentIsLogged(sim));
        // Picking a row only fills the link selection; the simulator holds nothing sent to kB.
        QVERIFY(road(sim, macOf(kB)).isEmpty());
    }

    void setIpModeTargetsThePick()
    {
        ScriptedPrompts prompts;
        SimGatewayProcess sim;
        QVERIFY(startGateway(sim, {kA, kB}));
        // 7 is an arbitrary value placed in returnRow. Because the later pick leaves it at 7, the
        // test shows that set-IP mode does not move it.
        sel().returnRow = 7;
        CSearch dlg(sel(), link());
        openSearch(dlg, true);
        QTRY_VERIFY_WITH_TIMEOUT(!dlg.searching(), kHangGuardMs);
        const int a = rowOf(dlg.list(), QStringLiteral("gw-a"));
        clickRow(dlg.list(), a);
        QCOMPARE(sel().returnRow, 7);  // the row a browse's temporary name was built from stays
        QCOMPARE(plat::FromRaw(link().profinetStationName), QStringLiteral("gw-a"));
        // The adapter it answered on is not this machine's any more: said, nothing sent.
        const std::string adapter = sel().listed[size_t(a)].adapter;
        // An adapter name that no longer belongs to the machine makes Select raise kAdapterGone
        // and keep the dialog open. The real name is put back afterwards so the second click
        // succeeds.
        sel().listed[size_t(a)].adapter = "gone0";
        QTest::mouseClick(dlg.okButton(), Qt::LeftButton);
        QCOMPARE(prompts.ids(), QList<int>{druvon::texts::kAdapterGone});
        QVERIFY(dlg.isVisible());
        sel().listed[size_t(a)].adapter = adapter;
        QTest::mouseClick(dlg.okButton(), Qt::LeftButton);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        // Accepting in set-IP mode stores the pick's MAC address as the target and its adapter as
        // the send adapter.
        QCOMPARE(plat::FormatMac(sel().targetMac), std::string("02-00-00-00-0A-01"));
        QCOMPARE(sel().sendAdapter, env("HX_LOCAL_IF"));
        // Of the two gateways, only the picked one has anything logged: a single get.
        EXPECT_ROAD(sim, macOf(kA), QStringList{"get"});
        QVERIFY(road(sim, macOf(kB)).isEmpty());
    }

    void adapterListingFailureIsSaid()
    {
        ScriptedPrompts prompts;
        // The adapter listing fails with the given reason. Both dialogs must report it through a
        // plain message, id 0, that carries the library's error text.
        sel().adapterLister = failingAdapterLister("permission denied");
        CSearch search(sel(), link());
        openSearch(search);
        QCOMPARE(prompts.ids(), QList<int>{0});
        QCOMPARE(prompts.texts().first(), QStringLiteral("Error in pcap_findalldevs\npermission denied"));
        // The search dialog stays usable after the failure, with Refresh on and no search running.
        QVERIFY(search.isVisible() && search.refreshButton()->isEnabled() && !search.searching());
        search.close();
        CSetIPName assign(sel(), link());
        // The assignment dialog reports the same failure and ends Rejected, and the test process
        // keeps running.
        QCOMPARE(assign.exec(), int(QDialog::Rejected));  // the dialog goes, the program stays
        QCOMPARE(prompts.ids(), (QList<int>{0, 0}));
    }

    // ---- The picked gateway: temporary station name, query, restore ----

    void temporaryNameRoad_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("renamed");
        QTest::addColumn<QList<int>>("messages");
        QTest::addColumn<QStringList>("restoreRoad");
        // When the name is accepted, restoring it logs get, identify and a set of the original
        // name, gw-info.
        QTest::newRow("accepted") << "accept" << true << QList<int>{} << QStringList{"get", "identify", "name:gw-info"};
        // A refused name changed nothing: no name goes back.
        QTest::newRow("refused") << "refuse" << false << QList<int>{druvon::texts::kNameNotSet} << QStringList{};
        // Unconfirmed: the gateway may carry the name, so it is put back.
        QTest::newRow("unanswered") << "silent" << true << QList<int>{} << QStringList{"get", "identify", "ignored"};
    }

    // Each row sets how the gateway answers a Set. The extra simulator arguments make its query
    // answer 2, which QueryGatewayMode is expected to return.
    void temporaryNameRoad()
    {
        QFETCH(QString, answer);
        QFETCH(bool, renamed);
        QFETCH(QList<int>, messages);
        QFETCH(QStringList, restoreRoad);
        ScriptedPrompts prompts;
        SimGatewayProcess sim;
        QVERIFY(startGateway(sim, {QString::fromLatin1(kInfo) + QStringLiteral(",set=") + answer}, {"--canopen", "2"}));
        {
            // The pick dialog is scoped so it is gone before the steps run. Only the selection and
            // link carry the picked gateway on.
            CSearch pick(sel(), link());
            openSearch(pick);
            QTRY_VERIFY_WITH_TIMEOUT(pick.okButton()->isEnabled(), kHangGuardMs);
            clickRow(pick.list(), 0);
            QTest::mouseClick(pick.okButton(), Qt::LeftButton);
            QCOMPARE(pick.result(), int(QDialog::Accepted));
        }
        // What the scan dialog does before a browse, and the view's commands after it.
        SearchSteps before = steps();
        // Only a refused Set counts as not renamed. A Set with no answer counts as renamed,
        // because the gateway may carry the name.
        QCOMPARE(before.AssignTemporaryStationName(), renamed);
        // The original name is recorded even when the Set is refused.
        QCOMPARE(QByteArray::fromStdString(sel().originalStationName), QByteArray("gw-info"));
        QCOMPARE(int(before.QueryGatewayMode()), 2);
        SearchSteps after = steps();
        // Only in the refused case may RestoreStationName report failure.
        QVERIFY(after.RestoreStationName() || answer == QStringLiteral("refuse"));
        QCOMPARE(prompts.ids(), messages);
        if (answer == QStringLiteral("refuse"))
            QVERIFY(prompts.texts().first().contains(QStringLiteral("refused by the device (error 5)")));
        // Renamed (or refused), asked, and given back its name where it may carry the temporary one.
        QTRY_COMPARE_WITH_TIMEOUT(road(sim, macOf(kInfo)).size(), 4 + restoreRoad.size(), kHangGuardMs);
        QVERIFY(everythingSentIsLogged(sim));
        const QStringList r = road(sim, macOf(kInfo));
        QCOMPARE(r.mid(0, 2), (QStringList{"get", "identify"}));
        if (answer == QStringLiteral("accept"))
            QVERIFY2(QRegularExpression(QStringLiteral("^name:gw--[a-z0-9]{8}$")).match(r[2]).hasMatch(), qPrintable(r[2]));
        else
            QCOMPARE(r[2], answer == QStringLiteral("refuse") ? QStringLiteral("refused") : QStringLiteral("ignored"));
        // The UDP query always comes after the rename and before any restore.
        QCOMPARE(r.mid(3), QStringList{"udp"} + restoreRoad);
    }

    // The temporary name is made from the picked gateway's own name and goes to that gateway, on
    // the adapter it answered on, whatever a later search listed and whatever its rows are.
    void temporaryNameGoesToThePickedGateway()
    {
        // This test needs the second link that two_links.sh sets up, so it is skipped without it.
        if (env("HX_SECOND_IF").empty())
            QSKIP("needs the second link of two_links.sh");
        ScriptedPrompts prompts;
        SimGatewayProcess first, second;
        const char kD[] = "mac=02:00:00:00:0d:04,name=line-d-gw,ip=10.78.0.20,mask=255.255.255.0,gw=10.78.0.1";
        QVERIFY(startGateway(first, {kA, kB}));
        // The second simulator answers on the second link without TCP or UDP. It expects the
        // second adapter's MAC address as the source, and it also carries kA, so gw-a is heard on
        // both links.
        QVERIFY(second.Start({"--no-tcp", "--no-udp", "--iface", env("HX_SECOND_PEER_IF"), "--expect-src",
                              env("HX_SECOND_MAC"), "--device", kD, "--device", kA},
                             true));
        {
            CSearch pick(sel(), link());
            openSearch(pick);
            QTRY_VERIFY_WITH_TIMEOUT(!pick.searching(), kHangGuardMs);
            // The gateway heard on both links is listed once; each link was asked from its own address.
            QCOMPARE(pick.list()->rowCount(), 3);
            QVERIFY(first.LogLines({"proto=dcp", "src-ok=0"}).empty());
            // Waiting for a well-sourced identify on the second link first ensures the check after
            // it is not passing only because nothing has arrived yet.
            QVERIFY(second.WaitForLog({"service=identify", "src-ok=1"}, kHangGuardMs));
            QVERIFY(second.LogLines({"proto=dcp", "src-ok=0"}).empty());
            const int d = rowOf(pick.list(), QStringLiteral("line-d-gw"));
            QCOMPARE(sel().listed[size_t(d)].adapter, env("HX_SECOND_IF"));
            clickRow(pick.list(), d);
            QTest::mouseClick(pick.okButton(), Qt::LeftButton);
        }
        {
            // Another search, left without a pick: its rows replace the first one's.
            CSearch again(sel(), link());
            openSearch(again);
            QTRY_VERIFY_WITH_TIMEOUT(!again.searching(), kHangGuardMs);
            QTest::mouseClick(again.cancelButton(), Qt::LeftButton);
        }
        // The second search left no selected row, yet the step below still reaches line-d-gw from
        // the earlier pick.
        QCOMPARE(sel().selectedDevice, -1);
        SearchSteps s = steps();
        QVERIFY(s.AssignTemporaryStationName());
        // The temporary name goes out on the adapter the picked gateway answered on, not the first
        // link.
        QCOMPARE(sel().sendAdapter, env("HX_SECOND_IF"));
        QVERIFY(second.WaitForLog({"action=set-name", "mac=02-00-00-00-0D-04", "name=line-d--"}, kHangGuardMs));
        QVERIFY(s.RestoreStationName());
        QVERIFY(second.WaitForLog({"action=set-name", "mac=02-00-00-00-0D-04", "name=line-d-gw "}, kHangGuardMs));
        // Nobody else was renamed.
        QVERIFY(everythingSentIsLogged(first));
        // The first simulator logs no name Set at all, and the second renamed only line-d-gw, not
        // its copy of gw-a.
        QVERIFY(first.LogLines({"action=set-name"}).empty());
        QVERIFY(second.LogLines({"action=set-name", "mac=02-00-00-00-0A-01"}).empty());
        QVERIFY(prompts.ids().isEmpty());
    }

    void nothingPickedSendsNothing()
    {
        ScriptedPrompts prompts;
        SimGatewayProcess sim;
        QVERIFY(startGateway(sim, {kA}));
        SearchSteps s = steps();
        // With nothing picked, the assign step refuses and raises kSelectDevice.
        QVERIFY(!s.AssignTemporaryStationName());
        QCOMPARE(prompts.ids(), QList<int>{druvon::texts::kSelectDevice});
        QVERIFY(s.RestoreStationName());  // nothing went out, nothing to put back
        QCOMPARE(int(s.QueryGatewayMode()), 0);
        // A gateway that does not answer the query gives 0 as well.
        link().profinetGatewayIp = "10.77.0.20";
        QCOMPARE(int(s.QueryGatewayMode()), 0);
        QVERIFY(everythingSentIsLogged(sim));
        QVERIFY(road(sim, macOf(kA)).isEmpty());
        // The failed query raises no prompt; kSelectDevice is still the only one.
        QCOMPARE(prompts.ids(), QList<int>{druvon::texts::kSelectDevice});
    }

    // ---- Assignment ----

    void okBeforeBrowseAsksForAName()
    {
        ScriptedPrompts prompts;
        auto dlg = assignmentDialog(prompts, {});
        QVERIFY(dlg);
        // Before a browse, all five fields are disabled.
        for (QLineEdit* e : {dlg->macEdit(), dlg->ipEdit(), dlg->maskEdit(), dlg->gatewayEdit(), dlg->nameEdit()})
            QVERIFY(!e->isEnabled());
        // With no browse, the name is empty, so OK raises kNameEmpty and the dialog stays open.
        QTest::mouseClick(dlg->okButton(), Qt::LeftButton);
        QCOMPARE(prompts.ids(), QList<int>{druvon::texts::kNameEmpty});
        QVERIFY(dlg->isVisible());
    }

    void checksKeepTheDialogOpenAndSendNothing()
    {
        ScriptedPrompts prompts;
        SimGatewayProcess sim;
        QVERIFY(startGateway(sim, {kA}));
        auto dlg = assignmentDialog(prompts, QStringLiteral("gw-a"));
        QVERIFY(dlg);
        // The browse filled every field from the picked gateway, with the MAC address shown in
        // dash form.
        QCOMPARE(dlg->macEdit()->text(), QStringLiteral("02-00-00-00-0A-01"));
        QCOMPARE(dlg->ipEdit()->text(), QStringLiteral("10.77.0.20"));
        QCOMPARE(dlg->maskEdit()->text(), QStringLiteral("255.255.255.0"));
        QCOMPARE(dlg->gatewayEdit()->text(), QStringLiteral("10.77.0.1"));
        QCOMPARE(dlg->nameEdit()->text(), QStringLiteral("gw-a"));
        for (QLineEdit* e : {dlg->macEdit(), dlg->maskEdit(), dlg->gatewayEdit(), dlg->nameEdit()})
            QVERIFY(e->isEnabled());
        // The address field stays disabled, while the mask, gateway, name and MAC address can be
        // edited.
        QVERIFY(!dlg->ipEdit()->isEnabled());  // the gateway's present address
        // The browse itself logs one get to gw-a.
        EXPECT_ROAD(sim, macOf(kA), QStringList{"get"});

        struct Check {
            QString name, mask, gateway;
            int message;
        };
        const Check checks[] = {
            {"", "255.255.255.0", "10.77.0.1", druvon::texts::kNameEmpty},
            {"line-7-gateway-00001", "255.255.255.0", "10.77.0.1", 0},  // 20 characters: passes the names
            {"line-7-gateway-000012", "255.255.255.0", "10.77.0.1", druvon::texts::kNameTooLong},
            {"Line-7", "255.255.255.0", "10.77.0.1", druvon::texts::kNameFirstNotLowercase},
            {"line 7-", "255.255.255.0", "10.77.0.1", druvon::texts::kNameEndsWithDash},
            {"line 7", "255.255.255.0", "10.77.0.1", druvon::texts::kNameIllegalCharacter},
            {"line-7", "255.255.0", "10.77.0.1", druvon::texts::kBadMaskOrGateway},  // a mask that is no address
            {"line-7", "255.255.255.0", "10.77.0", druvon::texts::kBadMaskOrGateway},
        };
        for (const Check& c : checks) {
            // A row with message 0 only records that the name passes and is not typed, because OK
            // would then send the assignment.
            if (c.message == 0)
                continue;
            // Clearing the messages lets each row expect exactly one id.
            prompts.messages.clear();
            typeInto(dlg->nameEdit(), c.name);
            typeInto(dlg->maskEdit(), c.mask);
            typeInto(dlg->gatewayEdit(), c.gateway);
            QTest::mouseClick(dlg->okButton(), Qt::LeftButton);
            QCOMPARE(prompts.ids(), QList<int>{c.message});
            QVERIFY2(dlg->isVisible(), qPrintable(c.name));
        }
        // None of the refused checks sent anything: the log still holds only the browse's get, and
        // there is no ARP.
        EXPECT_ROAD(sim, macOf(kA), QStringList{"get"});
        QVERIFY(sim.LogLines({"proto=arp"}).empty());
    }

    void assignment_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("message");
        QTest::addColumn<QStringList>("details");
        QTest::addColumn<QStringList>("logged");
        // Each logged list follows the browse's get and identify. It shows the address Set,
        // another identify and the name Set, as the simulator recorded them for each answer mode.
        QTest::newRow("confirmed") << "accept" << druvon::texts::kAssignedBoth << QStringList{}
                                   << QStringList{"ip:10.77.0.20", "identify", "name:line-7-gw"};
        QTest::newRow("refused") << "refuse" << druvon::texts::kAssignedNeither
                                 << QStringList{"Ethernet parameters: refused by the device (error 5)",
                                                "Device name: refused by the device (error 5)"}
                                 << QStringList{"refused", "identify", "refused"};
        QTest::newRow("unanswered") << "silent" << druvon::texts::kAssignedNeither
                                    << QStringList{"Ethernet parameters: not confirmed by the device",
                                                   "Device name: not confirmed by the device"}
                                    << QStringList{"ignored", "identify", "ignored"};
    }

    void assignment()
    {
        QFETCH(QString, answer);
        QFETCH(int, message);
        QFETCH(QStringList, details);
        QFETCH(QStringList, logged);
        ScriptedPrompts prompts;
        SimGatewayProcess sim;
        QVERIFY(startGateway(sim, {QString::fromLatin1(kA) + QStringLiteral(",set=") + answer}));
        auto dlg = assignmentDialog(prompts, QStringLiteral("gw-a"));
        QVERIFY(dlg);
        // The link selection is kept before editing, to show it is unchanged when the gateway
        // confirms nothing.
        const QStringList found = pickTexts(link());
        typeInto(dlg->maskEdit(), QStringLiteral("255.255.0.0"));
        typeInto(dlg->nameEdit(), QStringLiteral("line-7-gw"));
        QTest::mouseClick(dlg->okButton(), Qt::LeftButton);
        QCOMPARE(prompts.ids(), QList<int>{message});
        // Each detail line must appear in the single message's text.
        for (const QString& line : details)
            QVERIFY2(prompts.texts().first().contains(line), qPrintable(prompts.texts().first()));
        QVERIFY(!dlg->isVisible());
        // The dialog ends Accepted even when neither part was assigned.
        QCOMPARE(dlg->result(), int(QDialog::Accepted));
        EXPECT_ROAD(sim, macOf(kA), QStringList({"get", "identify"}) + logged);
        // Only what the gateway confirmed becomes the link selection's: the browse reaches it there.
        if (answer == QStringLiteral("accept"))
            QCOMPARE(pickTexts(link()),
                     (QStringList{"10.77.0.20", "02-00-00-00-0A-01", "line-7-gw", "10.77.0.1", "255.255.0.0"}));
        else
            QCOMPARE(pickTexts(link()), found);
    }

    void addressTaken_data()
    {
        QTest::addColumn<QStringList>("devices");
        QTest::addColumn<QString>("typedMac");
        // An answer of 0 scripts no reply at all; the own-address case never asks.
        QTest::addColumn<int>("answer");  // to the question whether to move on
        QTest::addColumn<QList<int>>("messages");
        QTest::addColumn<QString>("assigned");  // empty: no Set at all
        const QString a = QString::fromLatin1(kA);
        // The gateway itself answers for its address; the MAC typed in another form is the same bytes.
        QTest::newRow("its own address, MAC typed differently")
            << QStringList{a} << "02:00:00:00:0a:01" << 0 << QList<int>{druvon::texts::kAssignedBoth} << "10.77.0.20";
        QTest::newRow("held by another station: the next free one")
            << QStringList{a, kHoldsA, kB} << "" << int(plat::IDOK) << QList<int>{druvon::texts::kIpAddressTaken, druvon::texts::kAssignedBoth} << "10.77.0.22";
        // Declining the question sends no Set, and the address stays as it was.
        QTest::newRow("declined") << QStringList{a, kHoldsA} << "" << int(plat::IDCANCEL) << QList<int>{druvon::texts::kIpAddressTaken} << "";
        // In 10.77.0.20/30 only .21 and .22 are hosts, and both are taken.
        QString a30 = QString(a).replace(QStringLiteral("ip=10.77.0.20,mask=255.255.255.0"),
                                         QStringLiteral("ip=10.77.0.21,mask=255.255.255.252"));
        const QString holds30 = QString::fromLatin1(kHoldsA).replace(QStringLiteral("0.20"), QStringLiteral("0.21"));
        const QString b30 = QString::fromLatin1(kB).replace(QStringLiteral("0.21"), QStringLiteral("0.22"));
        QTest::newRow("subnet full") << QStringList{a30, holds30, b30} << "" << int(plat::IDOK)
                                     << QList<int>{druvon::texts::kIpAddressTaken, druvon::texts::kNoFreeIpAddress} << "";
    }

    void addressTaken()
    {
        QFETCH(QStringList, devices);
        QFETCH(QString, typedMac);
        QFETCH(int, answer);
        QFETCH(QList<int>, messages);
        QFETCH(QString, assigned);
        ScriptedPrompts prompts;
        SimGatewayProcess sim;
        QVERIFY(startGateway(sim, devices));
        auto dlg = assignmentDialog(prompts, QStringLiteral("gw-a"));
        QVERIFY(dlg);
        // The address shown after the browse, used to show it is unchanged when no Set goes out.
        const QString typedIp = dlg->ipEdit()->text();
        if (!typedMac.isEmpty())
            typeInto(dlg->macEdit(), typedMac);
        // Only a non-zero answer is scripted; for 0 the prompts are left without a reply.
        if (answer)
            prompts.messageAnswers = {answer};
        QTest::mouseClick(dlg->okButton(), Qt::LeftButton);
        QCOMPARE(prompts.ids(), messages);
        // Whether or not an address was assigned, OK ends the dialog once the checks pass.
        QVERIFY(!dlg->isVisible());  // OK ends the dialog once the checks pass
        QVERIFY(everythingSentIsLogged(sim));
        const QStringList r = road(sim, macOf(kA));
        if (assigned.isEmpty()) {
            QCOMPARE(r, (QStringList{"get", "identify"}));
            QCOMPARE(dlg->ipEdit()->text(), typedIp);
            QCOMPARE(plat::FromRaw(link().profinetGatewayIp), typedIp);
        } else {
            // The name Set still follows even though the name, gw-a, is unchanged.
            QCOMPARE(r, (QStringList{"get", "identify", "ip:" + assigned, "identify", "name:gw-a"}));
            QCOMPARE(dlg->ipEdit()->text(), assigned);
            QCOMPARE(plat::FromRaw(link().profinetGatewayIp), assigned);
        }
        // Nobody else was changed, and no address outside the subnet was asked for.
        QVERIFY(road(sim, macOf(kB)).filter(QStringLiteral("ip:")).isEmpty());
        // Every ARP request stays within 10.77.0.x, so no address outside the subnet is probed.
        for (const std::string& line : sim.LogLines({"proto=arp"}))
            QVERIFY2(line.find("who-has=10.77.0.") != std::string::npos, line.c_str());
    }

    // ---- What the user sees ----

    void screens()
    {
        ScriptedPrompts prompts;
        SimGatewayProcess sim;
        QVERIFY(startGateway(sim, {kA, kB, kC}));
        CSearch dlg(sel(), link());
        openSearch(dlg);
        QTRY_VERIFY_WITH_TIMEOUT(!dlg.searching(), kHangGuardMs);
        QCOMPARE(dlg.list()->rowCount(), 3);
        // Picking plc-gateway-b, the longest name, gives the screenshot and the fit checks their
        // widest row.
        clickRow(dlg.list(), rowOf(dlg.list(), QStringLiteral("plc-gateway-b")));
        screens::keep(&dlg, "druvon-search");
        screens::textsFit(&dlg);
        screens::columnsFit(dlg.list());
        // The search is closed before the assignment dialog, which opens its own search for the
        // browse.
        dlg.close();

        auto assign = assignmentDialog(prompts, QStringLiteral("plc-gateway-b"));
        QVERIFY(assign);
        QCOMPARE(assign->nameEdit()->text(), QStringLiteral("plc-gateway-b"));
        screens::keep(assign.get(), "druvon-set-ip-name");
        screens::textsFit(assign.get());
    }
};

// Q_OBJECT is declared in this .cpp, so the moc output is included here for the slots to be found
// and run in order.
QTEST_MAIN(DruvonDcpNet)
#include "dcp_net_test.moc"
