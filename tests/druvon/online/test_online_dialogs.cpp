// The access path with its interface settings, the scan dialog and the node-mismatch dialogs,
// driven as a user drives them (clicks, keys, the focus leaving a field), over a scripted link and
// scripted search dialogs; what the user sees is kept as pictures when HALVEX_SCREENSHOT_DIR is set.
#include "online_fixture.h"

#include "druvon/shell/access_path_dlg.h"
#include "druvon/shell/interface_settings_dlg.h"
#include "druvon/shell/node_reload.h"
#include "druvon/shell/node_unmatch_dlg.h"
#include "druvon/shell/scan_dlg.h"
#include "druvon/texts.h"
#include "platform/core/texts.h"
#include "support/screens.h"
#include "support/hang_guard.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace {

// Builds the texts of one top-level row, one entry per column. Past the last row the item is null,
// so the loop never runs and the list comes back empty; a QCOMPARE then fails with a readable
// difference instead of a crash.
QStringList Row(const QTreeWidget* list, int row)
{
    QStringList texts;
    const QTreeWidgetItem* item = list->topLevelItem(row);
    for (int c = 0; item && c < list->columnCount(); ++c)
        texts << item->text(c);
    return texts;
}

// Reads the header texts for as many columns as the list has. After a path switch the count stays
// five and only the texts change.
QStringList Headers(const QTreeWidget* list)
{
    QStringList texts;
    for (int c = 0; c < list->columnCount(); ++c)
        texts << list->headerItem()->text(c);
    return texts;
}

// Types into a field, then moves the focus on as the Tab key does.
void TypeAndLeave(QLineEdit* edit, const QString& text, QWidget* next)
{
    edit->setFocus();
    edit->selectAll();
    // Clearing by a real Backspace over the selection, not by setText, lets the field's edit
    // signals run as they would for a user. With an empty text to type, the field is left empty.
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
    // Moving the focus away is what makes the field lose it, and that starts the dialog's on-leave
    // check. processEvents delivers the focus change before the caller reads the field.
    next->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
}

// A click on a radio button's indicator.
void ClickRadio(QRadioButton* b)
{
    // A real press and release at 6 pixels from the left edge, halfway down, not setChecked. Only
    // real mouse events make the button emit clicked, so the dialog's own click handling runs.
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
}

// The scripted search of the access path: a click on a gateway's row, then OK.
struct PathSearches {
    // The selection the dialog edits. The search lambdas write a found gateway into it as a search
    // dialog would, so it must outlive both this struct and the dialog.
    LinkSelection& link;
    // Names of the searches and actions called, in call order. The tests compare it whole or read
    // its last entry.
    QStringList ran;
    // False stands for a search closed without OK: nothing is written to the link, and the lambda
    // returns false.
    bool ok = true;
    // Every hook captures this, so the PathSearches must live as long as the dialog that was built
    // from these hooks.
    AccessPathDialogs Dialogs()
    {
        AccessPathDialogs d;
        // On success it fills the five PROFINET fields. These are the values the "PROFINET" data
        // row expects in the first row of the path list.
        d.profinetSearch = [this](QWidget*) {
            ran << QStringLiteral("dcp search");
            if (ok) {
                link.profinetGatewayIp = "10.77.0.2";
                link.profinetGatewayMac = "02-00-00-00-0A-01";
                link.profinetStationName = "gw-a";
                link.profinetDefaultGateway = "10.77.0.1";
                link.profinetSubnetMask = "255.255.255.0";
            }
            return ok;
        };
        d.setIpName = [this](QWidget*) { ran << QStringLiteral("set ip and name"); };
        // info is true for the information search, which the refresh button runs after a gateway
        // is picked. That run is only recorded and writes nothing, so the row shown before it
        // stays.
        d.modbusSearch = [this](QWidget*, bool info) {
            ran << (info ? QStringLiteral("udp search (information)") : QStringLiteral("udp search"));
            if (ok && !info) {
                link.modbusSerialNumber = "1234";
                link.modbusDeviceName = "RQ720-HB-TE";
                link.modbusGatewayIp = "10.77.0.2";
                link.modbusGatewayMac = "02-00-00-00-0B-02";
                link.modbusFirmwareVersion = "2.1";
            }
            return ok;
        };
        // Port numbers 1 and 3 at list indexes 0 and 1. The number differs from the index, so a
        // test can tell which one a dialog stores (3 after OK).
        d.serialPorts = [] {
            return std::vector<SerialPortChoice>{{1, QStringLiteral("/dev/ttyS0")}, {3, QStringLiteral("/dev/pts/4")}};
        };
        return d;
    }
};

// Answers the next EtherNetSetting with this node address and baud index, by its OK.
std::function<int(QDialog&)> EthernetSettingAnswer(const QString& address, int baud)
{
    // The handler is queued in ScriptedPrompts.dialogHandlers and is handed the next dialog shown
    // through the prompts. dynamic_cast on a reference throws std::bad_cast if that dialog is not
    // an EtherNetSetting. The fields are set directly, not typed, so the on-leave check never
    // runs. The handler returns result(), which is Accepted after accept().
    return [address, baud](QDialog& d) {
        auto& s = dynamic_cast<EtherNetSetting&>(d);
        s.addressEdit()->setText(address);
        s.baudList()->setCurrentIndex(baud);
        s.accept();
        return d.result();
    };
}

}  // namespace

// QtTest runs the private slots in declaration order. Each foo_data slot supplies the rows for the
// slot foo.
class OnlineDialogsTest : public QObject {
    Q_OBJECT
private slots:
    // Every text compared below comes from this string table, so the test case stops here if it
    // does not load.
    void initTestCase() { QVERIFY(plat::LoadStringTable(QStringLiteral(DRUVON_STRINGS))); }

    // The link starts with medium 1 and model 2, yet the dialog checks button 1202, the button the
    // "Modbus TCP" data row below uses.
    void thePathDialogOpensOnTheModbusTcpGatewayWhateverWasChosen()
    {
        ScriptedPrompts prompts;
        LinkSelection link;
        link.linkMedium = 1;
        link.gatewayModel = 2;
        // The list of run searches starts empty, and ok keeps its default true.
        PathSearches searches{link, {}};
        CNetPathSel dialog(link, searches.Dialogs());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(dialog.button(1202)->isChecked());
        // On failure, the id of the enabled button is printed.
        for (int id : {1019, 1020, 1021, 1203, 1169})
            QVERIFY2(!dialog.button(id)->isEnabled(), qPrintable(QString::number(id)));
        QVERIFY(dialog.button(1201)->isEnabled() && dialog.button(1202)->isEnabled());
        QCOMPARE(Headers(dialog.pathList()),
                 (QStringList{"Serial Number", "Device", "IP Address", "MAC Address", "Version"}));
        // Before any search, all five cells show the text "Default".
        QCOMPARE(Row(dialog.pathList(), 0), QStringList(5, QStringLiteral("Default")));
        QCOMPARE(dialog.refreshButton()->text(), QStringLiteral("View device information"));
        screens::buttonFits(dialog.refreshButton());
        screens::buttonFits(dialog.settingButton());
        screens::keep(&dialog, "path_selection_modbus_default");

        // OK before a gateway was picked: the dialog stays.
        dialog.accept();
        QVERIFY(dialog.isVisible());
        // The refused OK leaves one message, the interface prompt. prompts.texts() returns the
        // message texts in the order they were shown.
        QCOMPARE(prompts.texts(), QStringList{"Please set the network interface first."});

        // A switch to button 1201 changes both the column set and the refresh button's label,
        // before any search has run.
        ClickRadio(dialog.button(1201));
        QCOMPARE(Headers(dialog.pathList()),
                 (QStringList{"IP Address", "MAC Address", "Device Name", "Default Gateway", "Subnet Mask"}));
        QCOMPARE(dialog.refreshButton()->text(), QStringLiteral("Assign Ethernet parameters"));
        // A second OK with still no gateway is refused again, and the same prompt is added, so
        // there are two.
        dialog.accept();
        QCOMPARE(prompts.messages.size(), 2);
        dialog.reject();
        // Nothing the dialog did outlives the Cancel.
        QCOMPARE(link.linkMedium, 1);
        QCOMPARE(link.gatewayModel, 2);
    }

    // Per row: the path button to click, the search expected to run, the gatewayModel and
    // m_nPathRadio written on OK, and the first row of the list after the search.
    void settingTheInterfacePicksTheGatewayAndTheScanner_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("search");
        QTest::addColumn<int>("model");
        QTest::addColumn<int>("radio");
        QTest::addColumn<QStringList>("row");
        QTest::newRow("Modbus TCP") << 1202 << "udp search" << 4 << 5
                                    << QStringList{"1234", "RQ720-HB-TE", "10.77.0.2", "02-00-00-00-0B-02", "2.1"};
        QTest::newRow("PROFINET") << 1201 << "dcp search" << 2 << 6
                                  << QStringList{"10.77.0.2", "02-00-00-00-0A-01", "gw-a", "10.77.0.1",
                                                 "255.255.255.0"};
    }

    // Flow: a click on the path button, then Settings. Settings runs that path's search. The
    // search returns true, so the EtherNetSetting dialog opens, and the queued handler answers it
    // with address 12 and baud index 1.
    void settingTheInterfacePicksTheGatewayAndTheScanner()
    {
        QFETCH(int, button);
        QFETCH(QString, search);
        QFETCH(int, model);
        QFETCH(int, radio);
        QFETCH(QStringList, row);
        ScriptedPrompts prompts;
        LinkSelection link;
        PathSearches searches{link, {}};
        CNetPathSel dialog(link, searches.Dialogs());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        ClickRadio(dialog.button(button));
        // Queued before the click, because the settings dialog opens inside the click's own
        // handling. A handler queued after the click would come too late.
        prompts.dialogHandlers.push_back(EthernetSettingAnswer(QStringLiteral("12"), 1));
        QTest::mouseClick(dialog.settingButton(), Qt::LeftButton);
        QCOMPARE(searches.ran, QStringList{search});
        QCOMPARE(Row(dialog.pathList(), 0), row);
        // The answer lands in the link at once, before OK, in both the general fields and the
        // Ethernet copies; the address is also kept as text bytes.
        QCOMPARE(link.masterAddress, 12);
        QCOMPARE(link.baudIndex, 1);
        QCOMPARE(link.ethMasterAddressText, QByteArray("12"));
        QCOMPARE(link.ethBaudIndex, 1);
        screens::buttonFits(dialog.refreshButton());
        // The columns together are no wider than the visible area, so every column shows without a
        // horizontal scroll.
        QVERIFY(dialog.pathList()->header()->length() <= dialog.pathList()->viewport()->width());
        screens::keep(&dialog, QStringLiteral("path_selection_%1_picked").arg(button));
        // Refresh does something different on each path: it assigns the IP and name for 1201, and
        // it runs the information search for 1202.
        QTest::mouseClick(dialog.refreshButton(), Qt::LeftButton);
        QCOMPARE(searches.ran.last(), button == 1201 ? QStringLiteral("set ip and name")
                                                     : QStringLiteral("udp search (information)"));
        // OK succeeds now that a gateway was found, and only then are gatewayModel and the radio
        // written: 4 and 5 for Modbus TCP, 2 and 6 for PROFINET.
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(link.gatewayModel, model);
        QCOMPARE(link.linkMedium, 1);
        QCOMPARE(dialog.m_nPathRadio, radio);
        QVERIFY(prompts.messages.isEmpty());
    }

    // The link starts at medium 0 and address 3. The settings answer writes 40 into the link while
    // the dialog is open, and the search writes its gateway fields. Escape must undo all of it, so
    // the dialog has to restore every field it changed, not only the ones shown.
    void cancelLeavesTheWholeStateAsItWas()
    {
        ScriptedPrompts prompts;
        LinkSelection link;
        link.linkMedium = 0;
        link.masterAddress = 3;
        link.ethMasterAddressText = "3";
        PathSearches searches{link, {}};
        CNetPathSel dialog(link, searches.Dialogs());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        prompts.dialogHandlers.push_back(EthernetSettingAnswer(QStringLiteral("40"), 2));
        QTest::mouseClick(dialog.settingButton(), Qt::LeftButton);
        QCOMPARE(link.masterAddress, 40);
        // Escape on a QDialog goes to reject().
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(link.linkMedium, 0);
        QCOMPARE(link.gatewayModel, 0);
        QCOMPARE(link.masterAddress, 3);
        QCOMPARE(link.ethMasterAddressText, QByteArray("3"));
        QCOMPARE(link.modbusGatewayIp, QByteArray("Default"));
    }

    // A search that returns false ends the Settings click: no settings dialog is shown, and the
    // list still shows the defaults.
    void aSearchClosedWithoutOkOpensNoSettings()
    {
        ScriptedPrompts prompts;
        LinkSelection link;
        PathSearches searches{link, {}};
        searches.ok = false;
        CNetPathSel dialog(link, searches.Dialogs());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::mouseClick(dialog.settingButton(), Qt::LeftButton);
        QCOMPARE(prompts.dialogTitles, QStringList{});
        QCOMPARE(Row(dialog.pathList(), 0), QStringList(5, QStringLiteral("Default")));
    }

    // Per row: the text typed into the Ethernet address field, the text shown after the focus
    // leaves, and how many messages appear. The test starts from a confirmed address of 5.
    void theEthernetAddressFieldOnLeaving_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("messages");
        // Any text that is not a plain number in range (leading zeros, a sign, letters, nothing)
        // shows 0, with no message.
        QTest::newRow("in range") << "12" << "12" << 0;
        QTest::newRow("leading zeros") << "007" << "0" << 0;
        QTest::newRow("negative") << "-3" << "0" << 0;
        QTest::newRow("letters") << "ab" << "0" << 0;
        QTest::newRow("empty") << "" << "0" << 0;
        // Out of range: the message, and the address confirmed before comes back.
        QTest::newRow("64") << "64" << "5" << 1;
        QTest::newRow("99") << "99" << "5" << 1;
    }

    // masterAddress 5 is what an out-of-range entry falls back to. The IP is set before show(), so
    // the dialog shows it in a disabled field.
    void theEthernetAddressFieldOnLeaving()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(int, messages);
        ScriptedPrompts prompts;
        LinkSelection link;
        link.masterAddress = 5;
        EtherNetSetting dialog(link);
        dialog.m_strIpAddress = QStringLiteral("10.77.0.2");
        dialog.show();
        // This waits for an active window, not only an exposed one. Qt delivers focus changes only
        // inside the active window, and the on-leave check depends on them.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QCOMPARE(dialog.ipEdit()->text(), QStringLiteral("10.77.0.2"));
        QVERIFY(!dialog.ipEdit()->isEnabled());
        // The focus goes to the baud list, as a Tab press would move it.
        TypeAndLeave(dialog.addressEdit(), typed, dialog.baudList());
        QCOMPARE(dialog.addressEdit()->text(), shown);
        QCOMPARE(prompts.messages.size(), messages);
        if (messages)
            QCOMPARE(prompts.texts().first(), QStringLiteral("Master station address range: 0-63"));
    }

    // The same four entries for the serial and the Ethernet dialog. accepted -1 means OK must
    // refuse; otherwise it is the node address stored after OK.
    void okRefusesAnAddressOutsideTheRangeHoweverItCame_data()
    {
        QTest::addColumn<bool>("serial");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("accepted");
        for (bool serial : {false, true}) {
            const char* path = serial ? "serial" : "Ethernet";
            QTest::addRow("%s 99", path) << serial << "99" << -1;
            QTest::addRow("%s -3", path) << serial << "-3" << -1;
            QTest::addRow("%s 63", path) << serial << "63" << 63;
            QTest::addRow("%s 0", path) << serial << "0" << 0;
        }
    }

    // OK here is reached only by Enter, so the range check under test is OK's own check and not
    // the on-leave check.
    void okRefusesAnAddressOutsideTheRangeHoweverItCame()
    {
        QFETCH(bool, serial);
        QFETCH(QString, typed);
        QFETCH(int, accepted);
        ScriptedPrompts prompts;
        LinkSelection link;
        link.comPortIndex = 2;
        // It owns whichever dialog is built. edit points into that dialog and is valid only while
        // the dialog lives.
        std::unique_ptr<QDialog> dialog;
        QLineEdit* edit = nullptr;
        if (serial) {
            auto d = std::make_unique<CComSetting>(
                link, std::vector<SerialPortChoice>{{1, QStringLiteral("/dev/ttyS0")}, {3, QStringLiteral("/dev/pts/4")}});
            // The dialog preselects list index 1, which holds port number 3.
            QCOMPARE(d->portList()->currentIndex(), 1);  // COM3: the port chosen before
            edit = d->addressEdit();
            dialog = std::move(d);
        } else {
            auto d = std::make_unique<EtherNetSetting>(link);
            edit = d->addressEdit();
            dialog = std::move(d);
        }
        dialog->show();
        QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
        // With the text selected, the typed keys replace it instead of adding to it.
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, typed);
        // Enter, without the focus ever leaving the field.
        QTest::keyClick(edit, Qt::Key_Return);
        if (accepted < 0) {
            QVERIFY(dialog->isVisible());
            QCOMPARE(prompts.texts(), QStringList{"Master station address range: 0-63"});
            return;
        }
        // The return on refusal above means the code from here on runs only for accepted entries.
        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        if (serial) {
            auto* d = static_cast<CComSetting*>(dialog.get());
            QCOMPARE(d->m_nNodeAddress, accepted);
            // The stored value is the chosen entry's port number (3), not its list index (1).
            QCOMPARE(d->m_nComPort, 3);
        } else {
            QCOMPARE(static_cast<EtherNetSetting*>(dialog.get())->m_nNodeAddress, accepted);
            // On OK the Ethernet dialog also writes the address into the link, as decimal text.
            QCOMPARE(link.ethMasterAddressText, QByteArray::number(accepted));
        }
    }

    // With an empty port list, accept() is refused even though the dialog was never shown. The
    // result stays Rejected, and a message explains why.
    void theSerialSettingsWithoutPortsRefuseOk()
    {
        ScriptedPrompts prompts;
        LinkSelection link;
        CComSetting dialog(link, {});
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(prompts.texts(), QStringList{"Can't open serial port"});
    }

    // Path 4, already online. The start delay and the frame period are cut to 10 and 20 ms, so the
    // scan starts and animates within the hang guard.
    void theScanDialogFollowsEveryReportToItsEnd()
    {
        OnlineFixture f;
        f.Path(4);
        f.doc.online = 1;
        CScanningNetWork dialog(f.doc, f.selection, f.link.table, f.steps);
        dialog.m_nStartDelayMs = 10;
        dialog.m_nFrameMs = 20;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Before any report, the text names 64 addresses and address 0. The progress maximum is 63
        // because addresses run from 0 to 63.
        QCOMPARE(dialog.progressText()->text(),
                 QStringLiteral("A total of 64 addresses need to be scanned, and the device with the 0 address is "
                                "currently being scanned."));
        QCOMPARE(dialog.progress()->maximum(), 63);
        // The scripted reports below only make sense once the session runs, so the test waits for
        // that state, bounded by kHangGuardMs.
        QTRY_COMPARE_WITH_TIMEOUT(dialog.session().state(), ScanSession::State::Running, kHangGuardMs);
        // Reports are handled as they are delivered: the checks right after each call need no
        // wait.
        f.link.Node(0, devices::ModbusGateway(), true);
        f.link.Empty(4);
        // The progress follows the address of the last report, not the number of reports: after
        // addresses 0 and 4 it is 4, not 2.
        QCOMPARE(dialog.progress()->value(), 4);
        QCOMPARE(dialog.nodeText()->text(), QStringLiteral("Device not found on address 4"));
        f.link.Node(5, devices::Drive(), false, 0);
        QCOMPARE(dialog.progress()->value(), 5);
        QCOMPARE(dialog.nodeText()->text(),
                 QStringLiteral("The device is found on the 5 address, and the device information is read."));
        QCOMPARE(dialog.progressText()->text(),
                 QStringLiteral("A total of 64 addresses need to be scanned, and the device with the 5 address is "
                                "currently being scanned."));
        // The animation goes on while the reports come.
        const int frame = dialog.m_nFrame;
        QTRY_VERIFY_WITH_TIMEOUT(dialog.m_nFrame >= frame + 2, kHangGuardMs);
        screens::labelFits(dialog.nodeText());
        screens::keep(&dialog, "scan_dialog_running");
        // The end report closes the dialog as accepted. The two found devices (addresses 0 and 5)
        // are now nodes of the network.
        f.link.Done();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.session().state(), ScanSession::State::Completed);
        QCOMPARE(f.doc.Network().Nodes().size(), size_t(2));
    }

    void cancelClosesTheScanDialogAtOnce_data()
    {
        QTest::addColumn<bool>("beforeStart");
        QTest::newRow("before the start") << true;
        QTest::newRow("while the reports come") << false;
    }

    // A start delay of 60000 ms keeps the start from coming within the test, so the Cancel lands
    // before it. A delay of 0 starts at once, and the test waits for Running.
    void cancelClosesTheScanDialogAtOnce()
    {
        QFETCH(bool, beforeStart);
        OnlineFixture f;
        f.Path(2);
        f.doc.online = 1;
        CScanningNetWork dialog(f.doc, f.selection, f.link.table, f.steps);
        dialog.m_nStartDelayMs = beforeStart ? 60000 : 0;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        if (!beforeStart)
            QTRY_COMPARE_WITH_TIMEOUT(dialog.session().state(), ScanSession::State::Running, kHangGuardMs);
        QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(dialog.session().state(), ScanSession::State::Cancelled);
        const QStringList started{"AssignTemporaryStationName", "QueryGatewayMode",
                                  "EtherNetBrowse(10.0.0.2,mac0,baud2,model2)", "CancelNetBrowse"};
        // Before the start, no link call is made. While running, the browse's start calls come
        // first, then CancelNetBrowse.
        QCOMPARE(ToList(f.calls()), beforeStart ? QStringList{} : started);
        // Still online: the link stays for the user's Disconnect.
        QCOMPARE(f.doc.online, 1);
    }

    // A gateway that does not answer the browse's start: while the start waits for it the dialog
    // keeps painting and animating, and its Cancel (Escape, the close box) gives the start up at
    // once: the window closes, and the start ends as a failed one does (link closed, offline),
    // without its message.
    void theStartWaitsForASilentGateway_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Cancel") << QStringLiteral("cancel");
        QTest::newRow("Escape") << QStringLiteral("escape");
        QTest::newRow("close box") << QStringLiteral("close");
    }
    // EtherNetBrowse2 is made silent, so the scripted link never answers the start. abandonWait
    // lets the session end that wait when the user gives up.
    void theStartWaitsForASilentGateway()
    {
        QFETCH(QString, how);
        OnlineFixture f;
        f.Path(4);
        f.doc.online = 1;
        f.link.silent = {"EtherNetBrowse2"};
        CScanningNetWork dialog(f.doc, f.selection, f.link.table, f.steps);
        dialog.session().abandonWait = [&f] { f.link.AbandonWait(); };
        dialog.m_nStartDelayMs = 0;
        dialog.m_nFrameMs = 20;
        int paints = 0;
        struct PaintCount : QObject {
            int& n;
            explicit PaintCount(int& count) : n(count) {}
            // It counts each paint event: the bool adds 0 or 1. The comma expression then returns
            // false, so the paint still reaches the dialog.
            bool eventFilter(QObject*, QEvent* e) override { return n += e->type() == QEvent::Paint, false; }
        } counter(paints);
        dialog.installEventFilter(&counter);
        bool givenUp = false;
        bool ended = false;
        // A redraw counts as the end only after the give-up. An earlier redraw leaves ended false,
        // so the wait below ends only when the start has ended after the Cancel.
        QObject::connect(&f.doc, &CTesvikDoc::redrawRequested, [&] { ended = ended || givenUp; });
        int paintsAtStart = -1;
        bool grabbed = false;
        QTimer step;
        // Every 10 ms it asks for a repaint. Once the animation is past frame 2, it notes the
        // paint count, then waits for at least one more paint, which shows that the window paints
        // while the start waits. It then grabs the window and gives up once, in the row's way.
        QObject::connect(&step, &QTimer::timeout, [&] {
            dialog.update();
            // The start has run for a few frames of the animation: it waits for the gateway.
            if (givenUp || dialog.m_nFrame < 3)
                return;
            if (paintsAtStart < 0)
                paintsAtStart = paints;
            if (paints == paintsAtStart)
                return;
            grabbed = !dialog.grab().isNull();
            givenUp = true;
            if (how == QLatin1String("cancel"))
                QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
            else if (how == QLatin1String("escape"))
                QTest::keyClick(&dialog, Qt::Key_Escape);
            else
                dialog.close();
            QVERIFY(!dialog.isVisible());
        });
        step.start(10);
        dialog.show();  // the start, the wait and the cancel all come in the loop below
        QTRY_VERIFY_WITH_TIMEOUT(ended, kHangGuardMs);
        QVERIFY(grabbed);
        // The start ended by the give-up, not by its own wait.
        QVERIFY(f.link.abandons > 0);
        // timedOut 0 and givenUp 1: the start ended by the user's give-up, and exactly once.
        QCOMPARE(f.link.timedOut.load(), 0);
        QCOMPARE(f.link.givenUp.load(), 1);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(dialog.session().state(), ScanSession::State::Cancelled);
        QCOMPARE(ToList(f.calls()),
                 (QStringList{"EtherNetBrowse2(10.0.0.4,mac0,baud2,model4)", "EtherNetDisconnect2"}));
        QVERIFY(f.prompts.messages.isEmpty());
        QCOMPARE(f.doc.online, 0);
    }

    // The scripted link returns -3 for the first EtherNetBrowse2. The dialog closes itself as
    // Failed, shows one message, and the document goes offline.
    void aFailedStartClosesTheScanDialog()
    {
        OnlineFixture f;
        f.Path(4);
        f.doc.online = 1;
        f.link.results["EtherNetBrowse2"] = {-3};
        CScanningNetWork dialog(f.doc, f.selection, f.link.table, f.steps);
        dialog.m_nStartDelayMs = 0;
        dialog.show();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), kHangGuardMs);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(dialog.session().state(), ScanSession::State::Failed);
        QCOMPARE(f.prompts.ids(), QList<int>{druvon::texts::kScanRunMode});
        QCOMPARE(f.doc.online, 0);
    }

    // Each name gives the kind of the item it finds: a device, a vendor or a device type. A name
    // not in the tree gives -1. A name with a revision suffix picks that revision's device, minor
    // revision 4.
    void theManufacturerBranchIsSearchedInTheTreesOrder()
    {
        TestLibrary lib;
        const LibraryTreeMatch valve = FindManufacturerItem(*lib.library, "Valve Block");
        QCOMPARE(valve.kind, int(kLibraryDevice));
        QVERIFY(valve.device == lib.Find(devices::Valve()));
        QCOMPARE(FindManufacturerItem(*lib.library, "Valve Block Rev2.4").device->identity.minorRevision, 4);
        QCOMPARE(FindManufacturerItem(*lib.library, "Valvco").kind, int(kLibraryVendor));
        QCOMPARE(FindManufacturerItem(*lib.library, "Pneumatic Valve").kind, int(kLibraryDeviceType));
        QCOMPARE(FindManufacturerItem(*lib.library, "No Product Name").kind, -1);
    }

    // The node is configured as ValveOld at address 3 and was scanned as Valve, so the table shows
    // the two versions side by side.
    void theMismatchDialogComparesBothIdentities()
    {
        OnlineFixture f;
        CConfigNode* valve = f.Add(devices::ValveOld(), 3);
        valve->scannedIdentity = devices::Valve();
        CNodeUnmatch dialog(f.doc, *f.lib.library, {});
        dialog.m_pNode = valve;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(Headers(dialog.comparison()),
                 (QStringList{"Information", "Offline Information", "Online Information"}));
        QCOMPARE(Row(dialog.comparison(), 0), (QStringList{"Equipment Manufacturer Code", "[49]", "[49]"}));
        QCOMPARE(Row(dialog.comparison(), 3), (QStringList{"Version Number", "2.4", "2.5"}));
        QCOMPARE(Row(dialog.comparison(), 4), (QStringList{"Product Name", "Valve Block", "Valve Block"}));
        QCOMPARE(Row(dialog.comparison(), 5), (QStringList{"Product List", "VB-8", "VB-8"}));
        // Reload is the preselected choice.
        QCOMPARE(dialog.choices()->checkedId(), int(CNodeUnmatch::kReload));
        screens::keep(&dialog, "node_mismatch");
        // Abandon: nothing changes.
        dialog.choices()->button(CNodeUnmatch::kAbandon)->click();
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // After Abandon and OK, the same node object is still at address 3, and the document is
        // not marked changed.
        QCOMPARE(f.doc.Network().FindNode(3), valve);
        QVERIFY(!f.doc.IsModified());
    }

    // A gateway at 0, a drive at 5 and the mismatched valve at 3, both owned by master 0. The
    // valve's scan list entry carries user settings: a mapped poll input of 4, a heartbeat of 250
    // and a timeout of 16.
    void reloadReplacesTheNodeAtItsOwnAddress()
    {
        OnlineFixture f;
        CConfigNodeMaster* gw = static_cast<CConfigNodeMaster*>(f.Add(devices::ModbusGateway(), 0));
        f.Add(devices::Drive(), 5, 0);
        CConfigNode* valve = f.Add(devices::ValveOld(), 3, 0);
        valve->scannedIdentity = devices::Valve();
        tagSCANNODEINFO entry;
        entry.macId = 3;
        entry.identity = devices::ValveOld();
        entry.pollAllowed = 1;
        entry.connections[kPollInput].length = 4;
        entry.connections[kPollInput].mapped = 1;
        entry.heartbeatRate = 250;
        entry.responseTimeout = 16;
        gw->scanList[3] = std::make_unique<tagSCANNODEINFO>(entry);
        // Another node is selected and was pointed at last: neither counts.
        f.Select(f.doc.Network().FindNode(5));

        // accept() alone runs the preselected Reload; the dialog is never shown.
        CNodeUnmatch dialog(f.doc, *f.lib.library, {});
        dialog.m_pNode = valve;
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        CConfigNode* reloaded = f.doc.Network().FindNode(3);
        QVERIFY(reloaded);
        QVERIFY(f.doc.Network().FindNode(5));  // the selected node is still there
        // The reloaded node takes the scanned identity (minor revision 5) and the library device
        // that matches it, and stays owned by master 0.
        QCOMPARE(reloaded->configuredIdentity.minorRevision, 5);
        QCOMPARE(reloaded->identityMatches, 1);
        QCOMPARE(reloaded->ownerMaster, 0);
        QVERIFY(reloaded->libraryDevice == f.lib.Find(devices::Valve()));
        // Its entry in the master's scan list keeps the user's connections and timings, with the
        // device's identity.
        QVERIFY(gw->scanList[3]);
        QCOMPARE(gw->scanList[3]->connections[kPollInput].length, 4);
        QCOMPARE(gw->scanList[3]->heartbeatRate, 250);
        QCOMPARE(gw->scanList[3]->responseTimeout, 16);
        QCOMPARE(gw->scanList[3]->identity.minorRevision, 5);
        QVERIFY(f.doc.IsModified());
    }

    // Reloading the gateway itself must carry its Modbus TCP and DeviceNet settings, its poll
    // ratio and its scan list over to the new node.
    void reloadOfAGatewayKeepsItsSettingsAndScanList()
    {
        OnlineFixture f;
        // Configured with revision 1.1; the gateway reports 1.2, which the library holds.
        auto* gw = static_cast<CConfigNodeMaster*>(f.Add(devices::ModbusGateway(), 2));
        gw->configuredIdentity.minorRevision = 1;
        gw->scannedIdentity = devices::ModbusGateway();
        gw->modbusTcp.ipAddress = "10.1.2.3";
        gw->deviceNet.scanPeriod = "9";
        gw->pollRatio = 4;
        CConfigNode* valve = f.Add(devices::Valve(), 3, 2);
        tagSCANNODEINFO entry;
        entry.macId = 3;
        entry.identity = devices::Valve();
        gw->scanList[3] = std::make_unique<tagSCANNODEINFO>(entry);
        CNodeUnmatch dialog(f.doc, *f.lib.library, {});
        dialog.m_pNode = gw;
        dialog.accept();
        CConfigNodeMaster* reloaded = f.Master(2);
        QVERIFY(reloaded);
        QCOMPARE(reloaded->configuredIdentity.minorRevision, 2);
        QCOMPARE(reloaded->modbusTcp.ipAddress, std::string("10.1.2.3"));
        QCOMPARE(reloaded->deviceNet.scanPeriod, std::string("9"));
        QCOMPARE(reloaded->pollRatio, 4);
        QVERIFY(reloaded->scanList[3]);
        // The slave's owner is still address 2 after the reload of its master.
        QCOMPARE(valve->ownerMaster, 2);
    }

    void reloadWithoutALibraryDeviceChangesNothing_data()
    {
        QTest::addColumn<QByteArray>("scannedName");
        QTest::newRow("not in the library") << QByteArray("No Product Name");
        // The first item of that name is a vendor, not a device: the node must not be deleted.
        QTest::newRow("a vendor's name") << QByteArray("Valvco");
        QTest::newRow("a device type's name") << QByteArray("Pneumatic Valve");
    }

    // The scanned product name is overwritten with the row's name. The library lookup then finds
    // no device, so OK is refused and the dialog stays open.
    void reloadWithoutALibraryDeviceChangesNothing()
    {
        QFETCH(QByteArray, scannedName);
        OnlineFixture f;
        CConfigNode* valve = f.Add(devices::ValveOld(), 3);
        valve->scannedIdentity = devices::Valve();
        SetIdentityName(valve->scannedIdentity.productName, scannedName.constData());
        CNodeUnmatch dialog(f.doc, *f.lib.library, {});
        dialog.m_pNode = valve;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.accept();
        QVERIFY(dialog.isVisible());
        QCOMPARE(f.doc.Network().FindNode(3), valve);
        // The same node is at address 3, and the document is unchanged.
        QVERIFY(!f.doc.IsModified());
    }

    // Here the configuration holds Valve (2.5) and the scan list entry holds ValveOld (2.4), the
    // reverse of the reload tests.
    void theScanListMismatchOffersItsTwoChoices()
    {
        OnlineFixture f;
        CConfigNode* valve = f.Add(devices::Valve(), 3, 0);
        const NodeIdentity inEntry = devices::ValveOld();
        {
            // The block scope destroys this dialog before the gateway's dialog is built.
            CNodeUnmatchScan dialog;
            dialog.m_pNode = valve;
            dialog.m_pScanIdentity = &inEntry;
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            QCOMPARE(Headers(dialog.comparison()), (QStringList{"Information", "Information in the configuration diagram",
                                                                "Information in the Scan List"}));
            QCOMPARE(Row(dialog.comparison(), 3), (QStringList{"Version Number", "2.5", "2.4"}));
            QCOMPARE(dialog.choices()->checkedId(), int(CNodeUnmatchScan::kUpdateKey));
            screens::keep(&dialog, "scan_list_mismatch");
            // OK is the only way out.
            QTest::keyClick(&dialog, Qt::Key_Escape);
            QVERIFY(dialog.isVisible());
            dialog.close();
            QVERIFY(dialog.isVisible());
            dialog.choices()->button(CNodeUnmatchScan::kRemoveFromScanList)->click();
            dialog.accept();
            QVERIFY(!dialog.isVisible());
            QCOMPARE(dialog.m_nChoice, int(CNodeUnmatchScan::kRemoveFromScanList));
        }
        // A gateway: only the removal.
        CConfigNode* gw = f.Add(devices::ModbusGateway(), 0);
        // For a gateway node, Update is disabled and Remove is preselected.
        CNodeUnmatchScan dialog;
        dialog.m_pNode = gw;
        dialog.m_pScanIdentity = &inEntry;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.choices()->checkedId(), int(CNodeUnmatchScan::kRemoveFromScanList));
        QVERIFY(!dialog.choices()->button(CNodeUnmatchScan::kUpdateKey)->isEnabled());
        dialog.accept();
        // As the scan list page asks it: a gateway's answer is the removal, also unseen.
        f.prompts.dialogHandlers.push_back([](QDialog& d) {
            d.accept();
            return d.result();
        });
        QCOMPARE(AskScanMismatch(*gw, inEntry), int(CNodeUnmatchScan::kRemoveFromScanList));
    }
};

QTEST_MAIN(OnlineDialogsTest)
#include "test_online_dialogs.moc"
