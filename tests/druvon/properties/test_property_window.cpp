// The property window driven as a user drives it: which pages a node gets, the general page's
// identity and address rules, OK, Cancel and Apply on the working scan list, and the checks that
// keep the window open.
#include "window_fixture.h"

#include "support/wait_watch.h"

#include "druvon/properties/property_general.h"
#include "druvon/properties/property_profinet.h"

#include "druvon/properties/property_io.h"
#include "druvon/texts.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QtTest>

using namespace drive;

namespace {

QLineEdit* FieldOf(QWidget* page, const char* name)
{
    // findChild searches all descendants by object name and returns null when no child has that
    // name.
    return page->findChild<QLineEdit*>(QLatin1String(name));
}

// The gateway's call log is turned into a QStringList so that QCOMPARE prints both lists when they
// differ.
QStringList ToList(const std::vector<std::string>& v)
{
    QStringList out;
    for (const auto& s : v)
        out << QString::fromStdString(s);
    return out;
}

// The slaves' poll, strobe and change-of-state bytes of the fixture's three slaves.
constexpr char kSlaveInputBytes[] = "16";
// These sizes exactly match what the three slaves need. The "exact fit" row uses them as they are,
// and one byte less on either side is refused.
constexpr char kSlaveOutputBytes[] = "6";

void GiveProfinetBlocks(CConfigNode* gateway, const char* input, const char* output)
{
    // The defaults are set first so every other PROFINET field has a value. Only the two block
    // sizes are then overwritten, as the strings the node stores.
    SetProfinetDefaults(gateway->profinet);
    gateway->profinet.inputBytes = input;
    gateway->profinet.outputBytes = output;
}

}  // namespace

class PropertyWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(plat::LoadStringTable(QStringLiteral(DRUVON_STRINGS)));
        plat::SetPauseScale(0.01);
    }

    void slavePages()
    {
        WindowFixture f;
        auto w = f.Open(f.Node(5));
        QVERIFY(w);
        // A slave gets exactly these four pages, in this order.
        QCOMPARE(Tabs(*w), QStringList({"General information", "Parameter", "I/O Data", "EDS File"}));
        // Apply stays disabled for a slave, and Master() is null because the shown node is not a
        // gateway.
        QVERIFY(!w->applyButton()->isEnabled());
        QVERIFY(w->Master() == nullptr);
        // The I/O data page opens the live I/O dialogs on the node.
        QVERIFY(bool(w->ioPage()->openLiveInput));
        QVERIFY(bool(w->ioPage()->openLiveOutput));
    }

    void gatewayPages_data()
    {
        QTest::addColumn<int>("product");
        QTest::addColumn<int>("medium");
        QTest::addColumn<int>("model");  // -1: offline
        QTest::addColumn<QStringList>("tabs");
        QTest::addColumn<bool>("applyEnabled");
        QTest::addColumn<QString>("applyText");
        // Both gateway kinds share the four mapping pages and differ only in their last two.
        const QStringList mapping = {"General information", "Scan List", "Input", "Output"};
        const QStringList profinet = mapping + QStringList{"PROFINET Parameter", "DeviceNet parameter"};
        const QStringList modbus = mapping + QStringList{"Modbus TCP Parameter", "DeviceNet M/S"};
        const int pn = MakerDeviceNetIdentity::kGatewayProductCode;
        const int mb = MakerDeviceNetIdentity::kModbusTcpProductCode;
        // Offline, the PROFINET gateway shows Apply but disables it. The Modbus TCP gateway, under
        // either of its product codes, turns it into an enabled Download.
        QTest::newRow("PROFINET offline") << pn << 0 << -1 << profinet << false << "Apply";
        QTest::newRow("Modbus TCP offline") << mb << 0 << -1 << modbus << true << "Download";
        QTest::newRow("Modbus TCP, second code") << MakerDeviceNetIdentity::kModbusTcpSecondProductCode << 0 << -1
                                                 << modbus << true << "Download";
        // Online over medium 1, both gateway kinds keep the text Apply, enabled.
        QTest::newRow("PROFINET online") << pn << 1 << 2 << profinet << true << "Apply";
        QTest::newRow("Modbus TCP online") << mb << 1 << 4 << modbus << true << "Apply";
        // Online with medium 0 and model 0, the window offers only the general page.
        QTest::newRow("online over the serial path") << pn << 0 << 0 << QStringList{"General information"} << true
                                                     << "Apply";
    }

    void gatewayPages()
    {
        QFETCH(int, product);
        QFETCH(int, medium);
        QFETCH(int, model);
        QFETCH(QStringList, tabs);
        QFETCH(bool, applyEnabled);
        QFETCH(QString, applyText);
        WindowFixture f(product);
        // A model of -1 leaves the fixture offline. Otherwise the fixture goes online with that
        // model, and then the link medium is set.
        if (model >= 0) {
            f.GoOnline(model);
            f.link.linkMedium = medium;
        }
        auto w = f.Open(f.master);
        QCOMPARE(Tabs(*w), tabs);
        QCOMPARE(w->applyButton()->isEnabled(), applyEnabled);
        QCOMPARE(w->applyButton()->text(), applyText);
        // Whatever the row, the occupancy map holds 8 × 512 = 4096 entries.
        QCOMPARE(w->OccupancyMap().size(), size_t(8 * 512));
    }

    // A node whose device was logged out of the library cannot be shown: the window says so and
    // ends, and the node stays as it is (a gateway with its scan list), unchanged and unsaved.
    void nodeWithoutLibraryDeviceIsKept_data()
    {
        QTest::addColumn<int>("mac");
        QTest::newRow("slave") << 7;
        QTest::newRow("gateway") << 0;
    }

    void nodeWithoutLibraryDeviceIsKept()
    {
        QFETCH(int, mac);
        WindowFixture f;
        // Node 5 gets a saved entry in the gateway's scan list and is marked as owned by the
        // gateway at address 0. This lets the test prove that neither is lost when the window
        // refuses to open.
        f.master->scanList[5] = std::make_unique<tagSCANNODEINFO>();
        f.Node(5)->ownerMaster = 0;
        CConfigNode* lost = f.Node(mac);
        const LibraryDevice* device = lost->libraryDevice;
        // The library device is detached here, and the pointer is kept in device so it can be
        // registered again further down.
        lost->libraryDevice = nullptr;
        // The node is selected and the selection rebuilt, as when a user opens the window on it.
        lost->selected = 1;
        f.document->Network().RebuildSelectionFromFlags();
        // The stored network and a cleared modified flag are the baseline that the checks below
        // compare against.
        const QByteArray before = f.document->Network().Store(false);
        f.document->SetModifiedFlag(false);
        CProperty w(f.env);
        w.node = lost;
        // DoModal ends with IDCANCEL without showing the window. It raises exactly one kEdsMissing
        // message and opens no titled dialog.
        QCOMPARE(w.DoModal(), int(plat::IDCANCEL));
        QCOMPARE(f.prompts.ids(), QList<int>{druvon::texts::kEdsMissing});
        QVERIFY(f.prompts.dialogTitles.isEmpty());
        QCOMPARE(f.Node(mac), lost);
        // All four nodes are still there: the gateway at 0 and the slaves 5, 7 and 12.
        QCOMPARE(int(f.document->Network().Nodes().size()), 4);
        QVERIFY(f.master->scanList[5] != nullptr);
        QCOMPARE(f.Node(5)->ownerMaster, 0);
        QCOMPARE(f.document->Network().Store(false), before);
        QVERIFY(!f.document->IsModified());

        // Registered again, the device is found and the window opens on the node.
        f.document->RelinkLibrary(*device);
        QCOMPARE(lost->libraryDevice, device);
        auto again = f.Open(lost);
        QVERIFY(again);
        // Reopening adds no message, so the only one is still the earlier kEdsMissing.
        QCOMPARE(f.prompts.ids(), QList<int>{druvon::texts::kEdsMissing});
    }

    void generalPageShowsTheLibraryIdentity()
    {
        WindowFixture f;
        auto w = f.Open(f.Node(7));
        QWidget* page = w->generalPage();
        // The identity fields show the library's name with its code in brackets. Catalog, version
        // and name show plain text.
        QCOMPARE(FieldOf(page, "manufacturer")->text(), QStringLiteral("Orvane [2620]"));
        QCOMPARE(FieldOf(page, "type")->text(), QStringLiteral("General Purpose Discrete I/O [7]"));
        QCOMPARE(FieldOf(page, "device")->text(), QStringLiteral("Analog Module [258]"));
        QCOMPARE(FieldOf(page, "catalog")->text(), QStringLiteral("Analog Module"));
        QCOMPARE(FieldOf(page, "version")->text(), QStringLiteral("1.1"));
        QCOMPARE(FieldOf(page, "name")->text(), QStringLiteral("Analog Module"));
        QCOMPARE(w->generalPage()->addressField()->value(), 7);
        QVERIFY(w->generalPage()->addressField()->isEnabled());
        // The icon label must hold a loaded image, not an empty pixmap.
        QVERIFY(!page->findChild<QLabel*>(QStringLiteral("icon"))->pixmap().isNull());
    }

    // A gateway's address is edited only on the Modbus TCP gateway, offline, outside adapter mode.
    void gatewayAddressField_data()
    {
        QTest::addColumn<int>("product");
        QTest::addColumn<bool>("online");
        QTest::addColumn<int>("slaveMode");
        QTest::addColumn<bool>("enabled");
        const int pn = MakerDeviceNetIdentity::kGatewayProductCode;
        const int mb = MakerDeviceNetIdentity::kModbusTcpProductCode;
        // Only the second row enables the field. PROFINET, going online, or adapter mode
        // (slaveMode 1) each disable it.
        QTest::newRow("PROFINET") << pn << false << 0 << false;
        QTest::newRow("Modbus TCP offline") << mb << false << 0 << true;
        QTest::newRow("Modbus TCP online") << mb << true << 0 << false;
        QTest::newRow("Modbus TCP adapter") << mb << false << 1 << false;
    }

    void gatewayAddressField()
    {
        QFETCH(int, product);
        QFETCH(bool, online);
        QFETCH(int, slaveMode);
        QFETCH(bool, enabled);
        WindowFixture f(product);
        if (online)
            f.GoOnline(4);
        // The mode is set before Open so the window finds it already in place when it builds its
        // pages.
        f.master->deviceNetSlave.slaveMode = slaveMode;
        auto w = f.Open(f.master);
        QCOMPARE(w->generalPage()->addressField()->isEnabled(), enabled);
    }

    void generalCheck_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QList<int>>("ids");
        QTest::addColumn<QString>("text");  // the last message
        QTest::addColumn<bool>("stayOpen");
        QTest::addColumn<int>("macAfter");
        // The question names the node's old address 5 and the typed 9.
        const QString question = QStringLiteral("Are you sure you want to change the address of the 5 site to the 9 number?");
        // 64 is one past the 0–63 range. The range message is shown, the window stays open and the
        // address stays 5.
        QTest::newRow("64") << "64" << 0 << QList<int>{druvon::texts::kMacAddressRange}
                            << "The Mac address should be between 0 and 63 (including 0 and 63)!" << true << 5;
        // Address 7 is held by another node. This gives the generic message (id 0) with the taken
        // text, and nothing changes.
        QTest::newRow("taken") << "7" << 0 << QList<int>{0}
                               << "The address 7 is already occupied by other devices. Please choose another address!"
                               << true << 5;
        // Retyping the node's own address asks nothing and closes the window.
        QTest::newRow("own") << "5" << 0 << QList<int>{} << "" << false << 5;
        // Address 9 is free, so a confirmation is asked. With yes the node moves to 9; with no it
        // keeps 5, and the window closes either way.
        QTest::newRow("new, yes") << "9" << int(plat::IDYES) << QList<int>{0} << question << false << 9;
        QTest::newRow("new, no") << "9" << int(plat::IDNO) << QList<int>{0} << question << false << 5;
    }

    void generalCheck()
    {
        QFETCH(QString, typed);
        QFETCH(int, answer);
        QFETCH(QList<int>, ids);
        QFETCH(QString, text);
        QFETCH(bool, stayOpen);
        QFETCH(int, macAfter);
        WindowFixture f;
        CConfigNode* valve = f.Node(5);
        // Node 5 is made owned by the gateway at 0, and its adapter address is set to "33". The no
        // branch can then see that the window rewrites it to "5".
        valve->ownerMaster = 0;
        valve->deviceNetSlave.nodeAddress = "33";
        auto w = f.Open(valve);
        // The name is typed first so the rows that stay open can show it was not committed.
        Type(w->generalPage()->nameField(), QStringLiteral("Valve A"));
        Type(w->generalPage()->addressField(), typed);
        // An answer of 0 means no question is expected, so nothing is queued.
        if (answer)
            f.prompts.messageAnswers.push_back(answer);
        Press(*w, "ok");
        QCOMPARE(f.prompts.ids(), ids);
        if (!text.isEmpty())
            QCOMPARE(f.prompts.texts().last(), text);
        QCOMPARE(w->isVisible(), stayOpen);
        QCOMPARE(valve->macId, macAfter);
        if (stayOpen) {
            // A refused address brings the general page to the front and commits nothing, not even
            // the typed name.
            QCOMPARE(w->sheet()->currentWidget(), static_cast<QWidget*>(w->generalPage()));
            QCOMPARE(valve->name, std::string("Valve Block"));
            return;
        }
        QCOMPARE(valve->name, std::string("Valve A"));
        QVERIFY(f.device.calls.empty());  // offline: nothing is written to a device
        // With yes, the node's own address becomes "9" and it leaves its gateway (owner -1). With
        // no, it stays owned, and its adapter address is reset to its address, "5".
        if (macAfter == 9) {
            QCOMPARE(valve->deviceNet.nodeAddress, std::string("9"));
            QCOMPARE(valve->ownerMaster, -1);
        } else if (answer == plat::IDNO) {
            QCOMPARE(valve->deviceNetSlave.nodeAddress, std::string("5"));
            QCOMPARE(valve->ownerMaster, 0);
        }
    }

    // Names are kept in Windows-1252, the network file's code page: what it holds is stored as its
    // bytes, what it cannot hold is refused and the node keeps its name.
    void generalNameCodePage_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("stored");  // empty: refused
        QTest::addColumn<QString>("unheld");
        QTest::newRow("euro, dash, umlaut") << QStringLiteral("Ventil \u20AC5 \u2013 S\u00FCd")
                                           << QByteArray("Ventil \x80" "5 \x96 S\xFC" "d") << QString();
        // The same character is typed twice, yet it must appear once in the message's list,
        // directly before a newline.
        QTest::newRow("outside the code page") << QStringLiteral("Ventil \u4E2D \u20AC \u4E2D") << QByteArray()
                                               << QStringLiteral("\u4E2D");
    }

    void generalNameCodePage()
    {
        QFETCH(QString, typed);
        QFETCH(QByteArray, stored);
        QFETCH(QString, unheld);
        WindowFixture f;
        CConfigNode* valve = f.Node(5);
        auto w = f.Open(valve);
        Type(w->generalPage()->nameField(), typed);
        Press(*w, "ok");
        if (!stored.isEmpty()) {
            QCOMPARE(f.prompts.ids(), QList<int>{});
            QVERIFY(!w->isVisible());
            QCOMPARE(QByteArray::fromStdString(valve->name), stored);
            return;
        }
        // The refusal comes as the generic message (id 0). The window stays open and the node
        // keeps its old name.
        QCOMPARE(f.prompts.ids(), QList<int>{0});
        QVERIFY(f.prompts.texts().last().contains(QStringLiteral("cannot hold these characters: ") + unheld + u'\n'));
        QVERIFY(w->isVisible());
        QCOMPARE(valve->name, std::string("Valve Block"));
    }

    // A name nobody edits keeps its bytes, those of 0x80-0x9F included.
    void untouchedNameKeepsItsBytes()
    {
        WindowFixture f;
        CConfigNode* valve = f.Node(5);
        // The name and description are stored as raw bytes, set directly on the node.
        valve->name = "Ventil \x80\x99\x81";
        valve->description = "\x93Zone 2\x94";
        auto w = f.Open(valve);
        // The field shows the decoded text, where \x81 appears as U+0081.
        QCOMPARE(w->generalPage()->nameField()->text(), QStringLiteral("Ventil \u20AC\u2122\u0081"));
        Press(*w, "ok");
        QCOMPARE(f.prompts.ids(), QList<int>{});
        // The name was not edited, so OK writes back the exact original bytes, and the description
        // is kept too.
        QCOMPARE(valve->name, std::string("Ventil \x80\x99\x81"));
        QCOMPARE(valve->description, std::string("\x93Zone 2\x94"));
    }

    // A gateway in adapter mode takes its address from its adapter settings, whatever is typed.
    void adapterModeAddress()
    {
        WindowFixture f(MakerDeviceNetIdentity::kModbusTcpProductCode);
        // Adapter mode is on, with adapter address 7, which a slave already holds. OK is therefore
        // refused even though the address field was never touched.
        f.master->deviceNetSlave.slaveMode = 1;
        f.master->deviceNetSlave.nodeAddress = "7";
        auto w = f.Open(f.master);
        Press(*w, "ok");
        QCOMPARE(f.prompts.ids(), QList<int>{0});
        QVERIFY(f.prompts.texts().last().startsWith(QStringLiteral("The address 7 is already occupied")));
        QVERIFY(w->isVisible());
    }

    // Online the device must take its new address before the network follows it.
    void onlineMacChangeWaitsForTheDevice()
    {
        WindowFixture f;
        // The test runs online, so the address change must be written to the device before the
        // node follows it.
        f.GoOnline(4);
        CConfigNode* valve = f.Node(5);
        auto w = f.Open(valve);
        // The first write answers with this error. The node keeps 5, the window stays open, and a
        // message names both addresses.
        f.device.results = {0x0008FF};  // an attribute error from the device
        Type(w->generalPage()->addressField(), QStringLiteral("9"));
        Press(*w, "ok");
        QCOMPARE(f.device.calls.size(), size_t(1));
        QCOMPARE(f.prompts.texts().last(),
                 QStringLiteral("The device at address 5 did not take the address 9; the node keeps address 5."));
        QVERIFY(w->isVisible());
        QCOMPARE(valve->macId, 5);

        // Pressing OK again makes a second write, and this time the node moves to 9 and the window
        // closes.
        Press(*w, "ok");
        QVERIFY(!w->isVisible());
        QCOMPARE(valve->macId, 9);
        QCOMPARE(f.device.calls.size(), size_t(2));
        const LinkCall& write = f.device.calls.back();
        QCOMPARE(write.what, std::string("write"));
        // The write that went through carries the single byte 9, the new address.
        QVERIFY(write.path == (AttributePath{5, 3, 1, 1}));
        QCOMPARE(write.data, std::vector<uint8_t>{9});
    }

    // A gateway that changes its address keeps the slaves of its scan list.
    void gatewayMacChangeKeepsItsSlaves()
    {
        WindowFixture f(MakerDeviceNetIdentity::kModbusTcpProductCode);
        // Node 5 is owned and in the saved scan list. Node 7 is owned but absent from that list,
        // which shows where ownership is taken from.
        f.master->scanList[5] = std::make_unique<tagSCANNODEINFO>();
        f.Node(5)->ownerMaster = 0;
        f.Node(7)->ownerMaster = 0;  // owned, but not in the saved list
        auto w = f.Open(f.master);
        Type(w->generalPage()->addressField(), QStringLiteral("3"));
        Press(*w, "ok");
        QVERIFY(!w->isVisible());
        QCOMPARE(f.master->macId, 3);
        QCOMPARE(f.master->deviceNet.nodeAddress, std::string("3"));
        // The saved slave's owner follows the gateway to address 3. Node 7 stays at 0 because it
        // is not in the saved list.
        QCOMPARE(f.Node(5)->ownerMaster, 3);
        QCOMPARE(f.Node(7)->ownerMaster, 0);
    }

    // A new address and scan-list edits in one window: the slaves added on the Scan List page
    // follow the gateway to its new address as the saved ones do, one removed there stays free,
    // and the next window shows them all where they belong.
    void gatewayMacChangeWithScanListEdits()
    {
        WindowFixture f(MakerDeviceNetIdentity::kModbusTcpProductCode);
        // Saved entries are created for 5 and 12 with their configured identity, and both are
        // owned by the gateway at 0.
        for (int mac : {5, 12}) {
            tagSCANNODEINFO saved;
            saved.macId = mac;
            saved.identity = f.Node(mac)->configuredIdentity;
            f.master->scanList[size_t(mac)] = std::make_unique<tagSCANNODEINFO>(saved);
            f.Node(mac)->ownerMaster = 0;
        }
        auto w = f.Open(f.master);
        QWidget* scanList = w->scanListPage();
        ShowPage(*w, scanList);
        QCOMPARE(Column(List(scanList, "scanList"), 0), (QStringList{"5", "12"}));
        // Row 1 is 12, which is removed. After that, 7 is the first available row and is added.
        ClickRow(List(scanList, "scanList"), 1);
        Click(scanList, "removeOne");
        ClickRow(List(scanList, "availableList"), 0);  // 7
        Click(scanList, "addOne");
        QCOMPARE(Column(List(scanList, "scanList"), 0), (QStringList{"5", "7"}));
        ShowPage(*w, w->generalPage());
        Type(w->generalPage()->addressField(), QStringLiteral("3"));
        // One yes is queued for the question that OK asks during this commit.
        f.prompts.messageAnswers.push_back(plat::IDYES);
        Press(*w, "ok");
        QVERIFY(!w->isVisible());
        QCOMPARE(f.master->macId, 3);
        for (int mac : {5, 7})
            QVERIFY2(f.master->scanList[size_t(mac)] != nullptr, qPrintable(QString::number(mac)));
        // The removed 12 has no entry and no owner. The added 7 and the saved 5 both follow the
        // gateway to 3.
        QCOMPARE(f.master->scanList[12], nullptr);
        QCOMPARE(f.Node(5)->ownerMaster, 3);
        QCOMPARE(f.Node(7)->ownerMaster, 3);
        QCOMPARE(f.Node(12)->ownerMaster, -1);

        f.document->Network().RebuildAddressIndex();  // as the view does when the window ends
        auto again = f.Open(f.master);
        ShowPage(*again, again->scanListPage());
        QCOMPARE(Column(List(again->scanListPage(), "scanList"), 0), (QStringList{"5", "7"}));
        QCOMPARE(Column(List(again->scanListPage(), "availableList"), 0), QStringList{"12"});
        // Reopening the window reports no scan-site conflict.
        QVERIFY(f.prompts.texts().filter(QStringLiteral("scan site")).isEmpty());
    }

    void spinStepsToFreeMacIds()
    {
        WindowFixture f;
        auto w = f.Open(f.Node(5));
        MacSpinBox* spin = w->generalPage()->addressField();
        spin->setFocus();
        // Each comma expression presses the key first and then reads the value, so every step is
        // captured in order.
        const int up1 = (QTest::keyClick(spin, Qt::Key_Up), spin->value());
        const int up2 = (QTest::keyClick(spin, Qt::Key_Up), spin->value());
        const int down1 = (QTest::keyClick(spin, Qt::Key_Down), spin->value());
        QCOMPARE(up1, 6);
        QCOMPARE(up2, 8);  // 7 is held
        QCOMPARE(down1, 6);
        // Down from 1 finds only 0 below it, and 0 is held, so the spin returns to the node's own
        // address 5 instead of landing on a held one.
        spin->setValue(1);
        QTest::keyClick(spin, Qt::Key_Down);
        QCOMPARE(spin->value(), 5);  // 0 is held: back to its own
    }

    void okCommitsTheWorkingList()
    {
        WindowFixture f;
        // The blocks are sized to fit all three slaves exactly, so OK passes the totals check.
        GiveProfinetBlocks(f.master, kSlaveInputBytes, kSlaveOutputBytes);
        auto w = f.Open(f.master);
        ShowPage(*w, static_cast<QWidget*>(w->scanListPage()));
        Click(static_cast<QWidget*>(w->scanListPage()), "addAll");
        QCOMPARE(f.master->scanList[5], nullptr);  // only the working list so far
        Press(*w, "ok");
        QVERIFY(!w->isVisible());
        QCOMPARE(w->result(), int(QDialog::Accepted));
        for (int mac : {5, 7, 12}) {
            QVERIFY(f.master->scanList[size_t(mac)] != nullptr);
            QCOMPARE(f.Node(mac)->ownerMaster, 0);
        }
        // Slave 7's poll-input connection is committed with a length of 8.
        QCOMPARE(f.master->scanList[7]->connections[kPollInput].length, 8);
        // OK alone, offline, sends nothing to the gateway.
        QVERIFY(f.gateway.calls.empty());
    }

    void cancelKeepsTheSavedListAndItsOwners()
    {
        WindowFixture f;
        GiveProfinetBlocks(f.master, kSlaveInputBytes, kSlaveOutputBytes);
        tagSCANNODEINFO saved;
        saved.macId = 5;
        saved.identity = f.Node(5)->configuredIdentity;
        // Only node 5 is saved, and it is owned by the gateway.
        f.master->scanList[5] = std::make_unique<tagSCANNODEINFO>(saved);
        f.Node(5)->ownerMaster = 0;
        auto w = f.Open(f.master);
        ShowPage(*w, static_cast<QWidget*>(w->scanListPage()));
        // Emptying and refilling the working list already marks ownership on the nodes, for
        // example 12 at owner 0. Cancel therefore has to undo that as well.
        Click(static_cast<QWidget*>(w->scanListPage()), "removeAll");
        Click(static_cast<QWidget*>(w->scanListPage()), "addAll");
        QCOMPARE(f.Node(12)->ownerMaster, 0);
        Press(*w, "cancel");
        QVERIFY(!w->isVisible());
        // The opener redraws as after OK.
        QCOMPARE(w->result(), int(QDialog::Accepted));
        QVERIFY(f.master->scanList[5] != nullptr);
        QCOMPARE(f.master->scanList[7], nullptr);
        // Cancel brings back the saved list and its owners: 5 stays owned, while 7 and 12 are free
        // again.
        QCOMPARE(f.Node(5)->ownerMaster, 0);
        QCOMPARE(f.Node(7)->ownerMaster, -1);
        QCOMPARE(f.Node(12)->ownerMaster, -1);
    }

    // Slaves that need more bytes than the PROFINET blocks hold: the PROFINET page comes to the
    // front and nothing is committed.
    void totalsCheckKeepsTheWindowOpen_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("output");
        QTest::addColumn<int>("message");
        // Zero means the window must close. Otherwise the row's message id is expected.
        QTest::newRow("exact fit") << kSlaveInputBytes << kSlaveOutputBytes << 0;
        QTest::newRow("one input byte short") << "15" << kSlaveOutputBytes << druvon::texts::kSlaveInputsBeyondProfinet;
        QTest::newRow("one output byte short") << kSlaveInputBytes << "5" << druvon::texts::kSlaveOutputsBeyondProfinet;
    }

    void totalsCheckKeepsTheWindowOpen()
    {
        QFETCH(QString, input);
        QFETCH(QString, output);
        QFETCH(int, message);
        WindowFixture f;
        GiveProfinetBlocks(f.master, input.toLatin1().constData(), output.toLatin1().constData());
        auto w = f.Open(f.master);
        ShowPage(*w, static_cast<QWidget*>(w->scanListPage()));
        Click(static_cast<QWidget*>(w->scanListPage()), "addAll");
        Press(*w, "ok");
        if (message == 0) {
            QVERIFY(!w->isVisible());
            return;
        }
        // The one message names the side that falls short, and the window stays open on the
        // PROFINET page.
        QCOMPARE(f.prompts.ids(), QList<int>{message});
        QVERIFY(w->isVisible());
        QCOMPARE(w->sheet()->currentWidget(), static_cast<QWidget*>(w->profinetPage()));
        // Node 5 has no committed entry, so the scan list is untouched.
        QCOMPARE(f.master->scanList[5], nullptr);
    }

    // A strobe slave whose output bit is not used sends no output: the Output page lists no row
    // for it, and a gateway without output bytes takes it.
    void anUnusedStrobeOutputNeedsNoOutputBytes()
    {
        WindowFixture f;
        // A library device called "Strobe Sensor" is registered and placed at address 20.
        f.AddNode(f.Register("Strobe Sensor", 0x104, false, 5, EdsText("Strobe Sensor", 0x2, 1, 1, 0, 0, 0, 0)), 20);
        // The gateway is given one input byte and no output bytes.
        GiveProfinetBlocks(f.master, "1", "0");
        auto w = f.Open(f.master);
        QWidget* scanList = w->scanListPage();
        ShowPage(*w, scanList);
        // Address 20 is the fourth available row, which is why row index 3 is clicked below.
        QCOMPARE(Column(List(scanList, "availableList"), 0), (QStringList{"5", "7", "12", "20"}));
        ClickRow(List(scanList, "availableList"), 3);
        Click(scanList, "addOne");
        ShowTab(*w, QStringLiteral("Output"));
        // The Output page lists no row for the strobe slave, while the Input page lists one.
        QCOMPARE(List(w->sheet()->currentWidget(), "connectionList")->topLevelItemCount(), 0);
        ShowTab(*w, QStringLiteral("Input"));
        QCOMPARE(List(w->sheet()->currentWidget(), "connectionList")->topLevelItemCount(), 1);
        Press(*w, "ok");
        // With no output bytes needed, OK asks nothing and commits node 20.
        QCOMPARE(f.prompts.ids(), QList<int>{});
        QVERIFY(!w->isVisible());
        QVERIFY(f.master->scanList[20] != nullptr);
    }

    void applyDownloadsThePROFINETGateway()
    {
        WindowFixture f;
        f.GoOnline(1);
        GiveProfinetBlocks(f.master, kSlaveInputBytes, kSlaveOutputBytes);
        auto w = f.Open(f.master);
        ShowPage(*w, static_cast<QWidget*>(w->scanListPage()));
        Click(static_cast<QWidget*>(w->scanListPage()), "addAll");
        Press(*w, "apply");
        // One Apply sends a single EtherNetApply carrying slaves 5, 7 and 12, and commits the
        // working list, including 12.
        QCOMPARE(f.gateway.calls, std::vector<std::string>{"EtherNetApply"});
        QCOMPARE(f.gateway.sentMacIds, (std::vector<int>{5, 7, 12}));
        QCOMPARE(f.prompts.ids(), QList<int>{druvon::texts::kApplySucceeded});
        QVERIFY(w->isVisible());  // Apply never closes the window
        QVERIFY(f.master->scanList[12] != nullptr);

        // The second Apply gets -1 from the gateway. This adds kApplyFailed, yet the document
        // stays online.
        f.gateway.answer("EtherNetApply", {-1});
        Press(*w, "apply");
        QCOMPARE(f.prompts.ids(), (QList<int>{druvon::texts::kApplySucceeded, druvon::texts::kApplyFailed}));
        QCOMPARE(f.document->online, 1);
    }

    // A node that another gateway holds is neither sent nor taken over, though this gateway's
    // saved scan list names it.
    void applyLeavesAnotherGatewaysNode()
    {
        WindowFixture f;
        f.GoOnline(1);
        GiveProfinetBlocks(f.master, kSlaveInputBytes, kSlaveOutputBytes);
        // A second gateway is placed at 20. Node 5 is owned by it, yet still named in this
        // gateway's saved list.
        f.AddNode(f.master->libraryDevice, 20);
        CConfigNode* valve = f.Node(5);
        valve->ownerMaster = 20;
        tagSCANNODEINFO stale;
        stale.macId = 5;
        stale.identity = valve->configuredIdentity;
        f.master->scanList[5] = std::make_unique<tagSCANNODEINFO>(stale);
        auto w = f.Open(f.master);
        Press(*w, "apply");
        QCOMPARE(f.gateway.calls, std::vector<std::string>{"EtherNetApply"});
        // Nothing is sent, the stale entry for 5 is dropped, and ownership stays with gateway 20.
        QCOMPARE(f.gateway.sentCount, 0);
        QCOMPARE(valve->ownerMaster, 20);
        QCOMPARE(f.master->scanList[5], nullptr);
    }

    // The Modbus TCP gateway online: the online flags follow a download that closes the link.
    void applyOnlineModbusLeavesTheOnlineStateWhenTheLinkCloses()
    {
        WindowFixture f(MakerDeviceNetIdentity::kModbusTcpProductCode);
        f.GoOnline(4);
        f.Node(7)->seenOnline = 1;
        int redraws = 0;
        // Redraw requests are counted to show that the view is told about the change in online
        // state.
        QObject::connect(f.document.get(), &CTesvikDoc::redrawRequested, [&redraws] { ++redraws; });
        auto w = f.Open(f.master);
        // An answer of -2 to the mode query leads to the role-switch question. OK to the apply
        // question and Cancel to the switch end with a disconnect.
        f.gateway.answer("ViewModeModbus", {-2});
        f.prompts.messageAnswers = {plat::IDOK, plat::IDCANCEL};
        Press(*w, "apply");
        QCOMPARE(f.gateway.calls,
                 (std::vector<std::string>{"ViewModeModbus", "EtherNetDisconnect2", "Disconnect"}));
        // The three messages come in order: the apply question, the switch question, and then the
        // failure.
        QCOMPARE(f.prompts.ids(), (QList<int>{druvon::texts::kApplyQuestion, druvon::texts::kSwitchToMasterQuestion, druvon::texts::kApplyFailed}));
        QCOMPARE(f.document->online, 0);
        QCOMPARE(f.link.isOnline, 0);
        // Going offline also clears each node's seenOnline flag, as seen here on node 7.
        QCOMPARE(f.Node(7)->seenOnline, 0);
        QVERIFY(redraws > 0);
        QVERIFY(w->isVisible());
        // The Modbus TCP gateway got its scanner settings before its first download.
        QCOMPARE(f.master->deviceNet.explicitPacketTimeout, std::string("250"));
        QCOMPARE(f.master->deviceNet.nodeAddress, std::string("0"));
    }

    // A gateway that does not answer one of Apply's calls: while the call waits the window keeps
    // painting and the wait's window shows over it; Cancel, Escape or its close box give the call up
    // at once, and Apply goes on as after that call's failure.
    void applyWaitsForASilentGateway_data()
    {
        QTest::addColumn<bool>("modbusTcp");
        QTest::addColumn<bool>("online");
        QTest::addColumn<QStringList>("answers");  // "call=result" of the calls before the silent one
        QTest::addColumn<QString>("silent");
        QTest::addColumn<int>("giveUp");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QList<int>>("messages");
        QTest::addColumn<int>("onlineAfter");
        // The give-up kinds are stored as ints in the data table and cast back to the enum when
        // the watch is built.
        const int cancel = int(WaitWatch::GiveUp::Cancel);
        const int escape = int(WaitWatch::GiveUp::Escape);
        const int closeBox = int(WaitWatch::GiveUp::CloseBox);
        // Each row names the call that stays silent and how it is given up. It also lists the
        // calls logged up to that point, the messages in order, and whether the document is still
        // online afterwards.
        QTest::newRow("PROFINET gateway's download")
            << false << true << QStringList{} << "EtherNetApply" << cancel << QStringList{"EtherNetApply"}
            << QList<int>{druvon::texts::kApplyFailed} << 1;
        QTest::newRow("mode query") << true << true << QStringList{} << "ViewModeModbus" << escape
                                    << QStringList{"ViewModeModbus"} << QList<int>{druvon::texts::kApplyQuestion, druvon::texts::kApplyFailed} << 1;
        QTest::newRow("role switch")
            << true << true << QStringList{"ViewModeModbus=-2"} << "SendEthernetSlavePack" << closeBox
            << QStringList{"ViewModeModbus", "SendEthernetSlavePack"} << QList<int>{druvon::texts::kApplyQuestion, druvon::texts::kSwitchToMasterQuestion, druvon::texts::kApplyFailed} << 1;
        // Only giving up on the restart after the role switch disconnects and leaves the document
        // offline.
        QTest::newRow("restart after the role switch")
            << true << true << QStringList{"ViewModeModbus=-2"} << "RemoteReset" << cancel
            << QStringList{"ViewModeModbus", "SendEthernetSlavePack", "RemoteReset", "EtherNetDisconnect2",
                           "Disconnect"}
            << QList<int>{druvon::texts::kApplyQuestion, druvon::texts::kSwitchToMasterQuestion, druvon::texts::kOnlineSwitchFailed} << 0;
        QTest::newRow("configuration download")
            << true << true << QStringList{} << "EtherNet2Apply" << cancel
            << QStringList{"ViewModeModbus", "EtherNet2Apply"} << QList<int>{druvon::texts::kApplyQuestion, druvon::texts::kApplyFailed} << 1;
        // Offline, Apply connects to the gateway's IP, as the log records. Once that connect is
        // given up, a disconnect follows.
        QTest::newRow("offline: the connect")
            << true << false << QStringList{} << "EtherNetConnect2" << cancel
            << QStringList{"EtherNetConnect2(10.77.0.2)", "Disconnect"} << QList<int>{druvon::texts::kDefaultIpQuestion, druvon::texts::kDownloadFailed} << 0;
    }
    void applyWaitsForASilentGateway()
    {
        QFETCH(bool, modbusTcp);
        QFETCH(bool, online);
        QFETCH(QStringList, answers);
        QFETCH(QString, silent);
        QFETCH(int, giveUp);
        QFETCH(QStringList, calls);
        QFETCH(QList<int>, messages);
        QFETCH(int, onlineAfter);
        WindowFixture f(modbusTcp ? MakerDeviceNetIdentity::kModbusTcpProductCode
                                  : MakerDeviceNetIdentity::kGatewayProductCode);
        if (online)
            f.GoOnline(modbusTcp ? 4 : 1);
        // This IP is the one the offline row expects to see in the EtherNetConnect2 log entry.
        f.link.modbusGatewayIp = "10.77.0.2";
        if (!modbusTcp)
            GiveProfinetBlocks(f.master, kSlaveInputBytes, kSlaveOutputBytes);
        // Each "call=result" entry is split at its first '=' and scripted as that call's answer.
        for (const QString& a : answers)
            f.gateway.answer(a.section(u'=', 0, 0).toStdString(), {a.section(u'=', 1).toInt()});
        // The named call never answers, so Apply waits on it until the user gives up.
        f.gateway.silent = {silent.toStdString()};
        auto w = f.Open(f.master);
        // The accepting handler answers the search dialog that the offline path shows.
        f.prompts.dialogHandlers.push_back([](QDialog&) { return int(QDialog::Accepted); });  // the search
        // The watch is made before Apply, so it sees the wait window appear and gives up in the
        // row's way.
        WaitWatch watch(w.get(), WaitWatch::GiveUp(giveUp));
        Press(*w, "apply");
        // While the call waited, the wait window was shown over the window and the window went on
        // painting.
        QVERIFY(watch.shown);
        QVERIFY(watch.painted);
        QVERIFY(watch.grabbed);
        // Given up by the user, and the request ended by that, not by its own wait.
        QVERIFY(watch.SinceGivenUp() >= 0);
        // The call ended because the user gave up, not because it ran out of time: no time-out,
        // exactly one give-up.
        QCOMPARE(f.gateway.timedOut.load(), 0);
        QCOMPARE(f.gateway.givenUp.load(), 1);
        QVERIFY(f.gateway.abandons > 0);
        QCOMPARE(ToList(f.gateway.calls), calls);
        QCOMPARE(f.prompts.ids(), messages);
        QCOMPARE(f.document->online, onlineAfter);
        QVERIFY(w->isVisible());
        // No wait window is left behind once Apply returns.
        QCOMPARE(WaitWatch::WaitWindow(), nullptr);
    }

    void applyOnASlaveDoesNothing()
    {
        WindowFixture f;
        f.GoOnline(4);
        auto w = f.Open(f.Node(5));
        // OnApply is called directly, because the button is disabled on a slave. It makes no
        // gateway call and shows no message.
        w->OnApply();
        QVERIFY(f.gateway.calls.empty());
        QVERIFY(f.prompts.messages.isEmpty());
    }

    // The shown node removed from the network while the window is open: nothing is stored.
    void nodeRemovedMeanwhile()
    {
        WindowFixture f;
        auto w = f.Open(f.Node(5));
        // The node is deleted while the window is open. OK then stores nothing, shows one message,
        // closes the window and clears the window's node.
        QVERIFY(f.document->Network().DeleteNode(f.Node(5)));
        Press(*w, "ok");
        QVERIFY(!w->isVisible());
        QCOMPARE(f.prompts.messages.size(), 1);
        QVERIFY(w->node == nullptr);
    }
};

QTEST_MAIN(PropertyWindowTest)
#include "test_property_window.moc"
