// The gateway settings pages in the window: the DeviceNet pages' hold/clear and resends rules, the
// Modbus TCP page's addresses, the adapter-mode dialog, and the PROFINET page with its data-block
// dialog.
#include "window_fixture.h"

#include "blocks/block_dialog_fixture.h"
#include "druvon/properties/devicenet_mod.h"
#include "druvon/properties/property_devicenet.h"
#include "druvon/properties/property_modbus_tcp.h"
#include "druvon/properties/property_profinet.h"
#include "druvon/texts.h"

#include <QCheckBox>
#include <QtTest>

using namespace drive;

namespace {

// Product codes that pick the gateway family WindowFixture builds. The profinet tests build their
// master with WindowFixture's default.
constexpr int kProfinetGateway = MakerDeviceNetIdentity::kGatewayProductCode;
constexpr int kModbusGateway = MakerDeviceNetIdentity::kModbusTcpProductCode;

// Returns nullptr when no line edit has that object name.
QLineEdit* FieldOf(QWidget* page, const char* name)
{
    return page->findChild<QLineEdit*>(QLatin1String(name));
}

// Picks an item of a closed list with the arrow keys, as a user does.
void Choose(QComboBox* list, int index)
{
    // Focus makes the key clicks reach the list. Each loop steps one item per key, so the index
    // must name an existing item.
    list->setFocus();
    while (list->currentIndex() < index)
        QTest::keyClick(list, Qt::Key_Down);
    while (list->currentIndex() > index)
        QTest::keyClick(list, Qt::Key_Up);
}

// A window has one of two DeviceNet pages: the plain page when present, else the M/S page. Both
// are used through DeviceNetPage.
DeviceNetPage* ShowDeviceNetPage(CProperty& w)
{
    DeviceNetPage* page = w.deviceNetPage() ? static_cast<DeviceNetPage*>(w.deviceNetPage())
                                            : static_cast<DeviceNetPage*>(w.deviceNetMsPage());
    // Shown before use: deviceNetPageFillsDefaults expects the block filled (valid 1) once the
    // page is showing.
    ShowPage(w, page);
    return page;
}

}  // namespace

class GatewayPagesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(plat::LoadStringTable(QStringLiteral(DRUVON_STRINGS)));
        // Scales the program's pauses to a hundredth, keeping the online tests short.
        plat::SetPauseScale(0.01);
    }

    // The node address follows the master's MAC id (4). The other fields show the defaults: 250k,
    // 250, 20, 5, Clear, and 3 resends, enabled.
    void deviceNetPageFillsDefaults()
    {
        WindowFixture f;
        f.master->macId = 4;
        auto w = f.Open(f.master);
        DeviceNetPage* page = ShowDeviceNetPage(*w);
        const tagDeviceNet& d = f.master->deviceNet;
        QCOMPARE(d.valid, 1);
        QCOMPARE(FieldOf(page, "protocol")->text(), QStringLiteral("DeviceNet"));
        QCOMPARE(page->baudList()->currentText(), QStringLiteral("250k"));
        QCOMPARE(FieldOf(page, "nodeAddress")->text(), QStringLiteral("4"));
        QCOMPARE(FieldOf(page, "timeout")->text(), QStringLiteral("250"));
        QCOMPARE(FieldOf(page, "clearTime")->text(), QStringLiteral("20"));
        QCOMPARE(FieldOf(page, "scanPeriod")->text(), QStringLiteral("5"));
        QCOMPARE(page->holdClearList()->currentText(), QStringLiteral("Clear"));
        QCOMPARE(page->resendsField()->text(), QStringLiteral("3"));
        QVERIFY(page->resendsField()->isEnabled());
    }

    // Resends: both pages take 2..254, the range their message names; a refusal keeps the window
    // open and stops a download.
    void resendsRange_data()
    {
        // Seven typed values per page, fourteen rows in all: 2 and 254 are the accepted edges, and
        // 1, 255 and empty are refused.
        QTest::addColumn<int>("product");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        for (const auto& [product, page] : {std::pair{kProfinetGateway, "DeviceNet"}, std::pair{kModbusGateway, "M/S"}})
            for (const auto& [typed, accepted] : {std::pair{"2", true}, std::pair{"3", true}, std::pair{"253", true},
                                                  std::pair{"254", true}, std::pair{"1", false},
                                                  std::pair{"255", false}, std::pair{"", false}})
                QTest::addRow("%s %s", page, typed) << product << QString::fromLatin1(typed) << accepted;
    }

    void resendsRange()
    {
        QFETCH(int, product);
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        WindowFixture f(product);
        // Goes online so Apply downloads; the fixture's argument differs by family.
        f.GoOnline(product == kModbusGateway ? 4 : 1);
        auto w = f.Open(f.master);
        DeviceNetPage* page = ShowDeviceNetPage(*w);
        // Changes the baud before typing the resends, so a refusal can be shown to keep the baud
        // already stored.
        Choose(page->baudList(), 2);
        Type(page->resendsField(), typed);
        // Accepted text reaches the gateway and is stored as typed, for example "254".
        Press(*w, "apply");
        if (accepted) {
            QVERIFY(!f.gateway.calls.empty());
            QCOMPARE(f.master->deviceNet.commandResends, typed.toStdString());
            Press(*w, "ok");
            QVERIFY(!w->isVisible());
            return;
        }
        // A refused value shows kResendsRange, sends nothing, and leaves the stored default "3".
        // Focus returns to the resends field.
        QCOMPARE(f.prompts.ids(), QList<int>{druvon::texts::kResendsRange});
        QVERIFY(f.gateway.calls.empty());
        QCOMPARE(f.master->deviceNet.commandResends, std::string("3"));
        // The fields stored before the refusal stay stored.
        QCOMPARE(f.master->deviceNet.baudRate, 2);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(page->resendsField()));
        // OK checks again: the window stays open, and the range message is shown a second time.
        Press(*w, "ok");
        QVERIFY(w->isVisible());
        QCOMPARE(f.prompts.ids(), (QList<int>{druvon::texts::kResendsRange, druvon::texts::kResendsRange}));
    }

    // Hold (index 1) forces the field to 0 and disables it. Going back to Clear restores the
    // stored 3, not the typed 7. OK then stores "0" with inputHold 1.
    void holdStoresZeroResends()
    {
        WindowFixture f;
        auto w = f.Open(f.master);
        DeviceNetPage* page = ShowDeviceNetPage(*w);
        Type(page->resendsField(), QStringLiteral("7"));
        Choose(page->holdClearList(), 1);
        QCOMPARE(page->resendsField()->text(), QStringLiteral("0"));
        QVERIFY(!page->resendsField()->isEnabled());
        // Back to Clear: the stored count comes back, not what was typed.
        Choose(page->holdClearList(), 0);
        QCOMPARE(page->resendsField()->text(), QStringLiteral("3"));
        Choose(page->holdClearList(), 1);
        Press(*w, "ok");
        QVERIFY(!w->isVisible());
        QCOMPARE(f.master->deviceNet.commandResends, std::string("0"));
        QCOMPARE(f.master->deviceNet.inputHold, 1);
    }

    // A page the user never opened leaves its block as it is.
    void unopenedPagesStoreNothing()
    {
        // Closing with OK without showing any page leaves both blocks unfilled (valid 0).
        WindowFixture f(kModbusGateway);
        auto w = f.Open(f.master);
        Press(*w, "ok");
        QVERIFY(!w->isVisible());
        QCOMPARE(f.master->modbusTcp.valid, 0);
        QCOMPARE(f.master->deviceNet.valid, 0);
    }

    // Stored port 600, check "closed" and unit id 9 are shown as 502, open and 1. The port 502 is
    // also written back into the block. ipAssignment 1 shows DHCP with the address disabled;
    // Static (index 0) enables address, mask and gateway.
    void modbusTcpPageOpens()
    {
        WindowFixture f(kModbusGateway);
        tagModbusTCP& m = f.master->modbusTcp;
        m.valid = 1;
        m.ipAddress = "10.1.2.3";
        m.port = "600";
        m.unitIdCheck = "closed";
        m.unitId = "9";
        m.ipAssignment = 1;
        auto w = f.Open(f.master);
        CPropertyModbusTCP* page = w->modbusTcpPage();
        ShowPage(*w, page);
        QCOMPARE(FieldOf(page, "protocol")->text(), QStringLiteral("Modbus TCP Server"));
        QCOMPARE(page->ipField()->text(), QStringLiteral("10.1.2.3"));
        QCOMPARE(FieldOf(page, "port")->text(), QStringLiteral("502"));
        QCOMPARE(FieldOf(page, "unitIdCheck")->text(), QStringLiteral("open"));
        QCOMPARE(FieldOf(page, "unitId")->text(), QStringLiteral("1"));
        QCOMPARE(m.port, std::string("502"));
        QCOMPARE(page->methodList()->currentText(), QStringLiteral("DHCP"));
        QVERIFY(page->methodList()->isEnabled());
        QVERIFY(!page->ipField()->isEnabled());
        Choose(page->methodList(), 0);
        QVERIFY(page->ipField()->isEnabled() && page->maskField()->isEnabled() && page->gatewayField()->isEnabled());
    }

    // Online, the page fills the defaults but disables the method and all three address fields.
    void modbusTcpPageOnlineIsReadOnly()
    {
        WindowFixture f(kModbusGateway);
        f.GoOnline(4);
        auto w = f.Open(f.master);
        CPropertyModbusTCP* page = w->modbusTcpPage();
        ShowPage(*w, page);
        QCOMPARE(f.master->modbusTcp.ipAddress, std::string("192.168.0.10"));  // defaults filled
        QVERIFY(!page->methodList()->isEnabled());
        QVERIFY(!page->ipField()->isEnabled());
        QVERIFY(!page->maskField()->isEnabled());
        QVERIFY(!page->gatewayField()->isEnabled());
    }

    void modbusTcpAddressFields_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("valid") << "ip" << "10.0.0.1" << "10.0.0.1";
        QTest::newRow("part above 255") << "ip" << "192.168.0.256" << "192.168.0.10";
        QTest::newRow("two dots") << "ip" << "10.0.1" << "192.168.0.10";
        QTest::newRow("four dots") << "ip" << "10.0.0.1.1" << "192.168.0.10";
        QTest::newRow("letter") << "ip" << "10.0.x.1" << "192.168.0.10";
        QTest::newRow("empty last part") << "ip" << "10.0.0." << "192.168.0.10";
        QTest::newRow("null address") << "ip" << "0.0.0.0" << "192.168.0.10";
        QTest::newRow("mask") << "mask" << "255.255.255" << "255.255.255.0";
        QTest::newRow("gateway") << "gateway" << "gw" << "192.168.0.1";
    }

    void modbusTcpAddressFields()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        WindowFixture f(kModbusGateway);
        auto w = f.Open(f.master);
        CPropertyModbusTCP* page = w->modbusTcpPage();
        ShowPage(*w, page);
        // The row's field name doubles as the edit's object name.
        QLineEdit* edit = FieldOf(page, field.toLatin1().constData());
        Type(edit, typed);
        // The field shows the kept text right after typing, before any OK.
        QCOMPARE(edit->text(), kept);
        // Switches to DHCP after typing. The typed address is still stored, and ipAssignment
        // becomes 1.
        Choose(page->methodList(), 1);
        Press(*w, "ok");
        QVERIFY(!w->isVisible());
        const tagModbusTCP& m = f.master->modbusTcp;
        // Picks the stored string that belongs to the edited field.
        const std::string stored = field == QLatin1String("ip") ? m.ipAddress
                                   : field == QLatin1String("mask") ? m.subnetMask
                                                                    : m.gateway;
        QCOMPARE(QString::fromStdString(stored), kept);
        QCOMPARE(m.ipAssignment, 1);
    }

    void adapterModeDialog()
    {
        WindowFixture f(kModbusGateway);
        f.master->macId = 2;
        // The index is rebuilt after changing macId, as the fixture does after each node change.
        f.document->Network().RebuildAddressIndex();
        auto w = f.Open(f.master);
        DeviceNetPage* page = ShowDeviceNetPage(*w);
        QVERIFY(page->baudList()->isEnabled());
        bool ran = false;
        // The fixture hands this handler the dialog that the click opens. Its return value stands
        // for the dialog's result.
        f.prompts.dialogHandlers.push_back([&](QDialog& dialog) {
            auto& d = dynamic_cast<CDevicNetMod&>(dialog);
            ran = true;
            // Not yet an adapter: 64 bytes each way, the gateway's own address and baud rate.
            [&] {
                // QVERIFY and QCOMPARE return from the function they are in. The inner void lambda
                // keeps a failure from skipping the handler's own return of the result.
                QVERIFY(showActive(d));
                QCOMPARE(d.inputSize()->currentText(), QStringLiteral("64"));
                QCOMPARE(d.outputSize()->currentText(), QStringLiteral("64"));
                QCOMPARE(d.addressField()->text(), QStringLiteral("2"));
                QCOMPARE(d.baudList()->currentText(), QStringLiteral("250k"));
                QVERIFY(!d.slaveModeBox()->isChecked());
                QVERIFY(!d.inputSize()->isEnabled() && !d.addressField()->isEnabled());
                QVERIFY(!d.findChild<QComboBox*>(QStringLiteral("cosInput"))->isEnabled());
                // Clicks 8 pixels in, on the box's indicator rather than its label.
                QTest::mouseClick(d.slaveModeBox(), Qt::LeftButton, {}, QPoint(8, d.slaveModeBox()->height() / 2));
                QVERIFY(d.inputSize()->isEnabled() && d.addressField()->isEnabled() && d.baudList()->isEnabled());
                Type(d.inputSize(), QStringLiteral("50"));
                // Typing 50 ends at 48, and typing 300k leaves 250k: the lists keep one of their
                // own items.
                QCOMPARE(d.inputSize()->currentText(), QStringLiteral("48"));
                Type(d.outputSize(), QStringLiteral("16"));
                Type(d.baudList(), QStringLiteral("300k"));
                QCOMPARE(d.baudList()->currentText(), QStringLiteral("250k"));
                // Address 64 is refused with kMacAddressRange, and the dialog stays open; 9 is
                // then accepted.
                Type(d.addressField(), QStringLiteral("64"));
                d.accept();
                QVERIFY(d.isVisible());
                QCOMPARE(f.prompts.ids(), QList<int>{druvon::texts::kMacAddressRange});
                Type(d.addressField(), QStringLiteral("9"));
                d.accept();
            }();
            return d.result();
        });
        Click(page, "adapterMode");
        QVERIFY(ran);
        const tagDeviceNetSlave& s = f.master->deviceNetSlave;
        QCOMPARE(s.valid, 1);
        QCOMPARE(s.slaveMode, 1);
        QCOMPARE(s.inputBytes, std::string("48"));
        QCOMPARE(s.outputBytes, std::string("16"));
        QCOMPARE(s.baudRate, std::string("250k"));
        QCOMPARE(s.nodeAddress, std::string("9"));
        // In adapter mode the page disables baud, hold/clear and resends.
        QVERIFY(!page->baudList()->isEnabled());
        QVERIFY(!page->holdClearList()->isEnabled());
        QVERIFY(!page->resendsField()->isEnabled());
        // Written at once: Cancel keeps it, and puts the adapter address back to the MAC id.
        Press(*w, "cancel");
        QCOMPARE(s.slaveMode, 1);
        QCOMPARE(s.nodeAddress, std::string("2"));
    }

    // In adapter mode the page shows the adapter's baud rate; a text that is none of the rates
    // selects nothing.
    void adapterModePageShowsTheAdapterBaud_data()
    {
        QTest::addColumn<QString>("baud");
        QTest::addColumn<int>("index");
        // The page's list shows 125k at index 0 and 500k at index 2. A text that is none of the
        // rates, such as 1M, leaves index -1.
        QTest::newRow("125k") << "125k" << 0;
        QTest::newRow("500k") << "500k" << 2;
        QTest::newRow("other") << "1M" << -1;
    }

    void adapterModePageShowsTheAdapterBaud()
    {
        QFETCH(QString, baud);
        QFETCH(int, index);
        WindowFixture f(kModbusGateway);
        tagDeviceNetSlave& s = f.master->deviceNetSlave;
        s.valid = 1;
        s.slaveMode = 1;
        s.baudRate = baud.toStdString();
        // Resends 5 and Hold are stored so the test can see the page show them, disabled, in
        // adapter mode.
        SetDeviceNetDefaults(f.master->deviceNet, 0);
        f.master->deviceNet.commandResends = "5";
        f.master->deviceNet.inputHold = 1;
        auto w = f.Open(f.master);
        DeviceNetPage* page = ShowDeviceNetPage(*w);
        QCOMPARE(page->baudList()->currentIndex(), index);
        QCOMPARE(page->resendsField()->text(), QStringLiteral("5"));
        QVERIFY(!page->resendsField()->isEnabled());
        QVERIFY(!page->holdClearList()->isEnabled());
    }

    // The PROFINET page stores its fields into the block as they were shown, byte for byte, and
    // makes the block a static one; its totals and data blocks stay as the data-block dialog left
    // them. A page the user never opened stores nothing.
    void profinetPageStoresWhatItShows_data()
    {
        QTest::addColumn<QByteArrayList>("texts");  // IP, mask, gateway, DNS 1, DNS 2
        QTest::addColumn<bool>("shown");
        const QByteArrayList addresses = {"10.1.2.3", "255.255.0.0", "10.1.2.254", "8.8.8.8", "1.1.1.1"};
        QTest::newRow("addresses") << addresses << true;
        QTest::newRow("no DNS") << QByteArrayList{"172.16.0.5", "255.255.255.0", "172.16.0.1", "", ""} << true;
        // Bytes above 0x7F. The fields show plat::FromRaw of them, and OK must store the same
        // bytes back.
        QTest::newRow("8-bit bytes") << QByteArrayList{"192.168.0.10\x80", "255.255.255.0\x81", "\x8d\x8f\x90\x9d",
                                                       "\xa0\xff", "DNS \xe9"}
                                     << true;
        QTest::newRow("page never opened") << addresses << false;
    }

    void profinetPageStoresWhatItShows()
    {
        QFETCH(QByteArrayList, texts);
        QFETCH(bool, shown);
        WindowFixture f;
        tagPROFIBUS& p = f.master->profinet;
        SetProfinetDefaults(p);
        // Same order as the names at 884 and the data column: IP, mask, gateway, DNS 1, DNS 2.
        std::string* fields[] = {&p.ipAddress, &p.subnetMask, &p.gateway, &p.dns1, &p.dns2};
        for (int i = 0; i < 5; ++i)
            *fields[i] = texts[i].toStdString();
        // Set away from 0 so the test sees showing the page reset both, for a static block, while
        // an unshown page keeps 7 and 1.
        p.spare = 7;
        p.ipAssignment = 1;
        p.inputBytes = "32";
        p.outputBytes = "8";
        p.blocks.nInputBlockCount = 1;
        p.blocks.InputBlockBytes[0] = 32;
        p.blocks.nSlotCount = 2;
        // Snapshot for the totals and blocks, which must come out unchanged either way.
        const tagPROFIBUS before = p;
        auto w = f.Open(f.master);
        if (shown) {
            CPropertyProfibus* page = w->profinetPage();
            ShowPage(*w, page);
            const char* names[] = {"ip", "mask", "gateway", "dns1", "dns2"};
            for (int i = 0; i < 5; ++i)
                QCOMPARE(FieldOf(page, names[i])->text(), plat::FromRaw(texts[i]));
            QCOMPARE(FieldOf(page, "inputBytes")->text(), QStringLiteral("32"));
        }
        Press(*w, "ok");
        QVERIFY(!w->isVisible());
        for (int i = 0; i < 5; ++i)
            QCOMPARE(QByteArray::fromStdString(*fields[i]), texts[i]);
        QCOMPARE(p.spare, shown ? 0 : 7);
        QCOMPARE(p.ipAssignment, shown ? 0 : 1);
        QCOMPARE(p.valid, 1);
        QCOMPARE(p.inputBytes, before.inputBytes);
        QCOMPARE(p.outputBytes, before.outputBytes);
        QVERIFY(p.blocks.InputBlockBytes == before.blocks.InputBlockBytes);
        QCOMPARE(p.blocks.nInputBlockCount, 1);
        QCOMPARE(p.blocks.nSlotCount, 2);
    }

    void profinetPageAndItsBlocks()
    {
        WindowFixture f;
        auto w = f.Open(f.master);
        CPropertyProfibus* page = w->profinetPage();
        ShowPage(*w, page);
        QCOMPARE(f.master->profinet.valid, 1);
        QCOMPARE(FieldOf(page, "ip")->text(), QStringLiteral("192.168.0.10"));
        QCOMPARE(FieldOf(page, "ipMethod")->text(), QStringLiteral("Static Configuration"));
        QCOMPARE(FieldOf(page, "inputBytes")->text(), QStringLiteral("0"));
        // Picks a 16-byte input slot and a 4-byte input/output slot, then rejects. The page keeps
        // the picks anyway: 16 + 4 = 20 bytes in, 4 out, and three slots.
        f.prompts.dialogHandlers.push_back([](QDialog& dialog) {
            auto& d = dynamic_cast<tree_drag&>(dialog);
            [&] {
                QVERIFY(showActive(d));
                for (const auto& [kind, size] : {std::pair{kSlotInput, 16}, std::pair{kSlotInputOutput, 4}}) {
                    expandRoot(d.tree(), d.root(kind));
                    doubleClick(d.tree()->viewport(), itemPoint(d.tree(), d.sizeItem(kind, size)));
                }
            }();
            d.done(QDialog::Rejected);
            // Returned only to satisfy the handler's signature.
            return int(QDialog::Rejected);  // its result is not looked at
        });
        Click(page, "configure");
        QCOMPARE(f.prompts.dialogTitles, QStringList{"PROFINET Configuration"});
        QCOMPARE(FieldOf(page, "inputBytes")->text(), QStringLiteral("20"));
        QCOMPARE(FieldOf(page, "outputBytes")->text(), QStringLiteral("4"));
        QCOMPARE(f.master->profinet.inputBytes, std::string("20"));
        QCOMPARE(f.master->profinet.blocks.nSlotCount, 3);
        // Enough for the slaves now: OK commits.
        ShowPage(*w, w->scanListPage());
        // Slave 7 needs 12 bytes in and 4 out, which 20 in and 4 out cover. OK therefore closes
        // and stores its entry at index 7.
        ClickRow(List(w->scanListPage(), "availableList"), 1);  // 7: 12 bytes in, 4 out
        Click(w->scanListPage(), "addOne");
        Press(*w, "ok");
        QVERIFY(!w->isVisible());
        QVERIFY(f.master->scanList[7] != nullptr);
    }
};

QTEST_MAIN(GatewayPagesTest)
#include "test_gateway_pages.moc"
