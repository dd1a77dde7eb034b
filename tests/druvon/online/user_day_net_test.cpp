// A commissioning engineer's day with Druvon, as the program runs, with the link library itself and
// the simulated gateway in the peer namespace of a veth pair (netns_run.sh --veth): devices
// registered through the EDS wizard and dragged onto the diagram, the gateway's and a node's
// property windows, the scan list and the mapping, save and reopen; then the browse of the live
// network, a mismatch, properties online with Apply, an explicit message, live input, Disconnect,
// Upload, Download and Configure. Each step is driven with clicks and keys; the pictures of each
// are kept when HALVEX_SCREENSHOT_DIR is set. Every wait is bounded.
#include "online_dialog_hands.h"
#include "online_fixture.h"

#include "druvon/library_ui/device_lib_tree.h"
#include "druvon/library_ui/device_search_dlg.h"
#include "druvon/library_ui/eds_wizard.h"
#include "druvon/properties/explicit_message_dlg.h"
#include "druvon/properties/live_io_dialogs.h"
#include "druvon/properties/property_io.h"
#include "druvon/properties/property_param.h"
#include "druvon/properties/property_scan_list.h"
#include "druvon/properties/property_window.h"
#include "druvon/discovery_ui/search_modbus_gateway.h"
#include "druvon/shell/access_path_dlg.h"
#include "druvon/shell/interface_settings_dlg.h"
#include "druvon/shell/commands.h"
#include "druvon/shell/main_frame.h"
#include "druvon/shell/node_unmatch_dlg.h"
#include "druvon/shell/output_bar.h"
#include "druvon/shell/scan_dlg.h"
#include "druvon/shell/tesvik_app.h"
#include "druvon/shell/tesvik_view.h"
#include "druvon/shell/workspace_bar.h"
#include "druvon/texts.h"
#include "platform/core/pause.h"
#include "platform/core/texts.h"
#include "quenlo/api/quenlo.h"
#include "support/simgw_process.h"
#include "support/dcp_road.h"
#include "support/screens.h"
#include "support/hang_guard.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QButtonGroup>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

using druvon::CMainFrame;

using dcproad::when;

namespace {

// Directory of ready EDS fixtures, fixed at build time; registerDevices takes three of its files
// unchanged.
const QString kFixtures = QStringLiteral(EDS_FIXTURES);
// Directory of the wizard's fixtures; its gateway file is read, altered and written into m_work
// before it is registered.
const QString kWizardFixtures = QStringLiteral(WIZARD_FIXTURES);

// Searches the whole model, nested rows included, starting from the first top-level row, for a row
// whose display text equals the given text exactly. Only the first hit is returned, or an invalid
// index when there is none, so callers check isValid before clicking.
QModelIndex FindItem(QTreeView* tree, const QString& text)
{
    const QModelIndexList found = tree->model()->match(tree->model()->index(0, 0), Qt::DisplayRole, text, 1,
                                                       Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? QModelIndex() : found.first();
}

QPoint TextPoint(QTreeView* tree, const QModelIndex& item)
{
    tree->scrollTo(item);
    const QRect r = tree->visualRect(item);
    // The point lies 26 pixels into the item's rectangle, at its vertical centre, clamped to 2
    // pixels inside the viewport. For example, a left edge of 40 in a 200-wide viewport gives x
    // 66, and a left edge of 190 gives min(216, 198) = 198.
    return QPoint(std::min(r.left() + 26, tree->viewport()->width() - 2), r.center().y());
}

QPushButton* ButtonNamed(QWidget* parent, const QString& text)
{
    // Matches the label as screens::drawnText renders it, and only among visible buttons, so a
    // hidden button with the same label on another page is passed over; returns the first match in
    // findChildren order.
    for (QPushButton* b : parent->findChildren<QPushButton*>())
        if (screens::drawnText(b->text()) == text && b->isVisible())
            return b;
    return nullptr;
}

// The property window run as it is, with the user's hand on it once it shows.
std::function<int(QDialog&)> OnPropertyWindow(std::function<void(CProperty&)> hand)
{
    // Returns -1 both for a dialog that is not a property window and after the hand is armed;
    // handlers that answer a dialog themselves return a result code instead, as registerEds and
    // the look handlers do.
    return [hand](QDialog& d) {
        auto* w = qobject_cast<CProperty*>(&d);
        if (!w)
            return -1;
        // The hand is deferred through when until the window reports itself visible, so it acts on
        // the shown window rather than during construction.
        when(w, [w] { return w->isVisible(); }, [w, hand] { hand(*w); });
        return -1;
    };
}

// Every page of the window shown in turn and its picture kept as <prefix>_<page>; the tabs' texts.
QStringList KeepEveryPage(CProperty& w, const QString& prefix)
{
    QStringList tabs;
    for (int i = 0; i < w.sheet()->count(); ++i) {
        // Pages are visited in index order, so the returned list follows the tab order that the
        // tests compare against.
        w.sheet()->setCurrentIndex(i);
        tabs << w.sheet()->tabText(i);
        // The short wait lets the newly selected page paint before its picture is taken.
        QTest::qWait(50);
        screens::keep(&w, prefix + QStringLiteral("_%1").arg(i));
    }
    return tabs;
}

void ClickNamed(QWidget& w, const char* name)
{
    // Finds the button by objectName, unlike ButtonNamed, which goes by the visible label.
    QTest::mouseClick(w.findChild<QPushButton*>(QLatin1String(name)), Qt::LeftButton);
}

}  // namespace

// QtTest runs the private slots in declaration order, and each slot builds on the state the
// earlier ones left behind. The library comes from registerDevices, the diagram from
// addDevicesToTheDiagram, the online session from browseTheLiveNetwork, and the offline document
// that upload and download use from oneClickSaveAndDisconnect.
class UserDay : public QObject {
    Q_OBJECT
    QTemporaryDir m_home;
    // Holds the altered gateway EDS, the saved network file and the marker file written by the
    // configure script.
    QTemporaryDir m_work;
    // Scripted answers and handlers for the application's prompts. Slots queue file answers,
    // dialog handlers and message answers before running a command, and afterwards read the
    // recorded messages and opened URLs, clearing them so the next slot starts empty.
    ScriptedPrompts prompts;
    std::unique_ptr<CTesvikApp> app;
    // Started only by browseTheLiveNetwork; cleanupTestCase stops it whether or not it was
    // started.
    SimGatewayProcess sim;
    // Kept as a member because the explicit-message handler fills it from inside the dialog,
    // through its capture of this.
    QString m_reply;

    CMainFrame* frame() const { return app->mainFrame(); }
    CTesvikView* view() const { return app->view(); }
    CTesvikDoc& doc() const { return *app->document(); }
    CDeviceLibTree* tree() const { return frame()->workspaceBar()->libraryTree(); }
    bool run(int command) { return frame()->commands().run(command); }
    QString lastOutput() const
    {
        const auto* list = frame()->outputBar()->messageList();
        // Text of column 2 in the last top-level row of the output list, or an empty string when
        // the list is empty.
        return list->topLevelItemCount() ? list->topLevelItem(list->topLevelItemCount() - 1)->text(2) : QString();
    }
    void select(int mac)
    {
        // Flags the node with the given MAC as selected and every other node as unselected; a MAC
        // that matches no node leaves nothing selected.
        for (const auto& n : doc().Network().Nodes())
            n->selected = n->macId == mac ? 1 : 0;
        // The selection is rebuilt from the flags and the commands are updated afterwards, so that
        // command enabling, such as Download's, reflects the new selection.
        doc().Network().RebuildSelectionFromFlags();
        frame()->commands().update();
    }
    // Registers an EDS file through Tools > EDS Wizard (Ctrl+W), browsing for it.
    void registerEds(const QString& file)
    {
        // The file answer is consumed by the wizard's Browse button.
        prompts.fileAnswers.push_back(file);
        // Two clicks on Next reach the file page, and Browse then picks the queued file. Four more
        // clicks on Next, each preceded by a picture, carry the wizard to its end, and the
        // wizard's own result is returned.
        prompts.dialogHandlers.push_back([file](QDialog& d) {
            auto& w = static_cast<CEDSWizard&>(d);
            w.show();
            QTest::mouseClick(w.nextButton(), Qt::LeftButton);
            QTest::mouseClick(w.nextButton(), Qt::LeftButton);
            QTest::mouseClick(w.filePage().browseButton(), Qt::LeftButton);
            for (int i = 0; i < 4; ++i) {
                screens::keep(&w, QStringLiteral("day_wizard_") + QFileInfo(file).baseName() + QString::number(i));
                QTest::mouseClick(w.nextButton(), Qt::LeftButton);
            }
            return w.result();
        });
        // The shortcut is sent to the main frame, which opens the wizard; the handler queued above
        // then drives it.
        QTest::keyClick(frame(), Qt::Key_W, Qt::ControlModifier);
    }

private slots:
    void initTestCase()
    {
        // Pauses in the platform and in the link library run at one twentieth of their length,
        // which keeps the bounded waits short.
        plat::SetPauseScale(0.05);
        QuenloSetPauseScale(0.05);
        // The data folder is created under the temporary home before the application is built.
        QDir(m_home.path()).mkpath(QStringLiteral("data"));
        app = std::make_unique<CTesvikApp>();
        QVERIFY(app->InitInstance({}));
        // A fixed window size keeps the pictures and the hard-coded double-click point in
        // theGatewaysPropertyWindow comparable from run to run.
        frame()->resize(1000, 700);
        frame()->showNormal();
        // The frame must be exposed before the first picture can show anything.
        QVERIFY(QTest::qWaitForWindowExposed(frame()));
        screens::keep(frame(), "day_00_start");
    }
    void cleanupTestCase()
    {
        // The session is torn down, and the simulator stopped, whichever slots ran or failed.
        CancelNetBrowse(1);
        Disconnect();
        sim.Stop();
        if (app && frame()) {
            // The modified flag is cleared so that closing the frame raises no save question.
            doc().SetModifiedFlag(false);
            frame()->close();
        }
    }

    void registerDevices()
    {
        // The Modbus TCP gateway's EDS: the maker's gateway file with that model's product code.
        QFile gatewayFile(kWizardFixtures + QStringLiteral("/gateway_dn_pn.eds"));
        QVERIFY(gatewayFile.open(QIODevice::ReadOnly));
        QByteArray eds = gatewayFile.readAll();
        // The copy gets product code 0x0320, the same product the browse's simulated gateway
        // reports, together with its own model name, so the library holds it as a separate device.
        eds.replace("ProdCode = 0x0310;", "ProdCode = 0x0320;");
        eds.replace("RQ710-KV-TW", "RQ720-HB-TE");
        const QString modbusGateway = m_work.filePath(QStringLiteral("rq720_hb_te.eds"));
        QFile out(modbusGateway);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(eds);
        out.close();
        // Four files are registered, matching the four library devices expected below.
        for (const QString& file : {modbusGateway, kFixtures + QStringLiteral("/photo_sensor_crlf_1252.eds"),
                                    kFixtures + QStringLiteral("/ac_drive_lf_110k.eds"),
                                    kFixtures + QStringLiteral("/io_block_crlf_tabs.eds")})
            registerEds(file);
        // No message box may have appeared; on failure, every recorded text is printed, joined by
        // |.
        QVERIFY2(prompts.messages.isEmpty(), qPrintable(prompts.texts().join(u'|')));
        QCOMPARE(int(app->library().Devices().size()), 4);
        // Expanding every branch gives the nested device rows real rectangles for FindItem and
        // TextPoint.
        tree()->ExpandAll();
        screens::keep(frame(), "day_01_library");
    }

    // Each device clicked in the tree, then Tools > Add to Configuration Diagram.
    void addDevicesToTheDiagram()
    {
        // The order matters: the gateway is added first and becomes MAC 0, the master, and the
        // sensor, drive and I/O block then take MACs 1, 2 and 3, as select() uses them in later
        // slots.
        for (const char* name : {"RQ720-HB-TE Gateway", "FS-42 Lichttaster DeviceNet", "VF-550 AC Drive 480V 11kW",
                                 "KDN-16 E/A-Modul 8DE/8DA"}) {
            const QModelIndex item = FindItem(tree(), QString::fromLatin1(name));
            QVERIFY2(item.isValid(), name);
            // The click selects the row, and AddToDiagram acts on that selection.
            QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, TextPoint(tree(), item));
            QVERIFY(run(cmd::AddToDiagram));
        }
        QCOMPARE(int(doc().Network().Nodes().size()), 4);
        QVERIFY(doc().Network().FindNode(0)->IsMaster());
        screens::keep(frame(), "day_02_diagram");
    }

    void theGatewaysPropertyWindow()
    {
        select(0);
        QStringList tabs;
        prompts.dialogHandlers.push_back(OnPropertyWindow([&tabs](CProperty& w) {
            tabs = KeepEveryPage(w, QStringLiteral("day_03_gateway"));
            // The scan list: every slave in.
            w.sheet()->setCurrentWidget(w.scanListPage());
            // The >> button moves every slave into the scan list; after the reopen, saveAndReopen
            // checks that MACs 1 to 3 are in it.
            QPushButton* all = ButtonNamed(w.scanListPage(), QStringLiteral(">>"));
            QVERIFY(all);
            QTest::mouseClick(all, Qt::LeftButton);
            screens::keep(&w, "day_04_scan_list");
            // The pages are pictured again, to show them after the scan-list change.
            KeepEveryPage(w, QStringLiteral("day_05_gateway_after"));
            ClickNamed(w, "ok");
        }));
        // Double-clicking the gateway's symbol opens the window; its dialog loop runs inside this
        // call, so tabs is filled by the time it returns.
        QTest::mouseDClick(view()->viewport(), Qt::LeftButton, {}, QPoint(60, 120));
        QCOMPARE(tabs, (QStringList{"General information", "Scan List", "Input", "Output", "Modbus TCP Parameter",
                                    "DeviceNet M/S"}));
        QVERIFY2(prompts.messages.isEmpty(), qPrintable(prompts.texts().join(u'|')));
        // OK committed the scan-list change, so the document counts as modified.
        QVERIFY(doc().IsModified());
    }

    // The sensor's window: every page looked at, then Cancel.
    void aSlavesPropertyWindow()
    {
        select(1);
        QStringList tabs;
        prompts.dialogHandlers.push_back(OnPropertyWindow([&tabs](CProperty& w) {
            tabs = KeepEveryPage(w, QStringLiteral("day_06_sensor"));
            ClickNamed(w, "cancel");
        }));
        // This time the window is opened through the command rather than by a double-click.
        QVERIFY(run(cmd::NodeProperty));
        QCOMPARE(tabs, (QStringList{"General information", "Parameter", "I/O Data", "EDS File"}));
        QVERIFY2(prompts.messages.isEmpty(), qPrintable(prompts.texts().join(u'|')));
    }

    // The Help, Tools and View commands a user tries on the first day.
    void theOtherCommands()
    {
        // Help > Content opens the maker's page; About shows the program's box.
        QVERIFY(run(cmd::HelpContent));
        // prompts records the URL in place of opening a browser; the list is cleared at the end of
        // the slot.
        QCOMPARE(prompts.opened.size(), 1);
        QVERIFY(prompts.opened.first().endsWith(QStringLiteral("/Products/DeviceNet/")));
        QStringList titles;
        // Factory for handlers that record the dialog's title, show it briefly, keep its picture
        // and reject it, so neither dialog changes anything.
        const auto look = [&titles](const char* shot) {
            return [&titles, shot](QDialog& d) {
                titles << d.windowTitle();
                d.show();
                QTest::qWait(50);
                screens::keep(&d, shot);
                return int(QDialog::Rejected);
            };
        };
        prompts.dialogHandlers.push_back(look("day_about"));
        QVERIFY(run(cmd::AppAbout));
        prompts.dialogHandlers.push_back(look("day_print_preview"));
        QVERIFY(run(cmd::FilePrintPreview));
        // One title for each of the two dialogs, About and Print Preview.
        QCOMPARE(titles.size(), 2);
        // Find Device shows the search and checks its entry; again hides it.
        QVERIFY(run(cmd::FindDevice));
        QVERIFY(frame()->searchDialog()->isVisible());
        QVERIFY(frame()->commands().action(cmd::FindDevice)->isChecked());
        screens::keep(frame()->searchDialog(), "day_find_device");
        QVERIFY(run(cmd::FindDevice));
        QVERIFY(!frame()->searchDialog()->isVisible());
        // By Address orders the diagram and carries the check.
        QVERIFY(run(cmd::ByAddress));
        QVERIFY(frame()->commands().action(cmd::ByAddress)->isChecked());
        QVERIFY(!frame()->commands().action(cmd::ByTime)->isChecked());
        // Switching back to ByTime leaves the diagram in that order for the later slots.
        QVERIFY(run(cmd::ByTime));
        QVERIFY2(prompts.messages.isEmpty(), qPrintable(prompts.texts().join(u'|')));
        prompts.opened.clear();
    }

    // Save as, a new network, the saved one opened from the recent files: the same network.
    void saveAndReopen()
    {
        const QString file = m_work.filePath(QStringLiteral("line 4.qvn"));
        prompts.fileAnswers.push_back(file);
        QVERIFY(run(cmd::FileSaveAs));
        // Save As reports success in exactly one message.
        QCOMPARE(prompts.texts(), QStringList{"Successfully saved!"});
        prompts.messages.clear();
        QFile saved(file);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // The saved bytes are kept to compare with a second, unchanged save.
        const QByteArray bytes = saved.readAll();
        QVERIFY(run(cmd::FileNew));
        QVERIFY(doc().Network().Nodes().empty());
        // The first recent-files entry is the file just saved.
        QVERIFY(run(cmd::FileMru1));
        QVERIFY2(prompts.messages.isEmpty(), qPrintable(prompts.texts().join(u'|')));
        QCOMPARE(int(doc().Network().Nodes().size()), 4);
        // The cast relies on MAC 0 being the master, which the line below confirms.
        auto* master = static_cast<CConfigNodeMaster*>(doc().Network().FindNode(0));
        QVERIFY(master->IsMaster());
        // scanList is indexed by MAC, and slots 1 to 3 were filled by the >> click.
        for (int mac : {1, 2, 3})
            QVERIFY(master->scanList[size_t(mac)]);
        // Saved again unchanged: the same bytes.
        QVERIFY(run(cmd::FileSave));
        QFile again(file);
        QVERIFY(again.open(QIODevice::ReadOnly));
        // Saving the reopened network unchanged must reproduce the same bytes.
        QCOMPARE(again.readAll(), bytes);
        prompts.messages.clear();
        screens::keep(frame(), "day_07_reopened");
    }

    // Network > Network: the access path with the UDP search, the browse, its summary.
    void browseTheLiveNetwork()
    {
        const std::string peer = SimGatewayProcess::Env("HX_PEER_IP");
        // The peer address comes from the veth harness; without it, this slot is skipped.
        if (peer.empty())
            QSKIP("needs the veth harness");
        // The simulated gateway reports product 0x0320, the product of the altered EDS. Nodes 1 to
        // 3 stand for the diagram's slaves, and node 9 has owner=none; together that makes five
        // devices. Node 1's in=01020304 is the data liveInput reads back.
        QVERIFY(sim.Start({"--bind", "0.0.0.0", "--udp-ip", peer, "--dialect", "2", "--dn-gateway",
                           "address=0,vendor=0x0A3C,type=0x0C,product=0x0320,major=1,minor=2", "--dn-node",
                           "mac=1,vendor=673,type=6,product=1052,major=2,minor=3,poll-in=4@0,cos-in=1@8,in=01020304",
                           "--dn-node", "mac=2,vendor=2620,type=2,product=550,major=4,minor=1,poll-in=4@12,poll-out=4@0",
                           "--dn-node", "mac=3,vendor=417,type=7,product=16,major=1,minor=5,poll-in=2@20,poll-out=2@8",
                           "--dn-node", "mac=9,vendor=2,type=0,product=3,major=4,minor=0,owner=none"},
                          true));
        // Handlers for the access path, the UDP search, the interface settings and the scan dialog
        // are queued in the order the Network command is expected to open them.
        prompts.dialogHandlers.push_back(PathThroughSetting("day_08_path", "day_09_path_picked"));
        prompts.dialogHandlers.push_back(PickFirstModbusGateway("day_08_udp_search"));
        prompts.dialogHandlers.push_back(InterfaceSettings(QStringLiteral("0"), 2));
        prompts.dialogHandlers.push_back([](QDialog& d) {
            auto* scan = qobject_cast<CScanningNetWork*>(&d);
            if (!scan)
                return -1;
            // A short start delay keeps the scan within the bounded waits.
            scan->m_nStartDelayMs = 20;
            // The scan is pictured once it has reached MAC 3.
            when(scan, [scan] { return scan->session().currentMac() >= 3; },
                 [scan] { screens::keep(scan, "day_10_scanning"); });
            return -1;
        });
        QVERIFY(run(cmd::Network));
        QVERIFY2(prompts.messages.isEmpty(), qPrintable(prompts.texts().join(u'|')));
        QCOMPARE(doc().online, 1);
        // The five devices are the gateway at 0 and the nodes at 1, 2, 3 and 9.
        QCOMPARE(lastOutput(), QStringLiteral("The scan is completed and there are 5 devices on the current network."));
        QCOMPARE(doc().Network().FindNode(1)->identityMatches, 1);
        // The drive at MAC 2 does not match its configured identity; aMismatchKept relies on this.
        QCOMPARE(doc().Network().FindNode(2)->identityMatches, 0);
        screens::keep(frame(), "day_11_online");
    }

    // The drive answered with another revision: its properties offer the mismatch dialog; the
    // user keeps the configured device (Abandon).
    void aMismatchKept()
    {
        select(2);
        prompts.dialogHandlers.push_back([](QDialog& d) {
            auto* m = qobject_cast<CNodeUnmatch*>(&d);
            if (!m)
                return -1;
            when(m, [m] { return m->isVisible(); }, [m] {
                screens::keep(m, "day_12_mismatch");
                // Abandon keeps the configured device, so the mismatch stays recorded, as checked
                // below.
                m->choices()->button(CNodeUnmatch::kAbandon)->click();
                m->accept();
            });
            return -1;
        });
        QVERIFY(run(cmd::NodeProperty));
        QCOMPARE(doc().Network().FindNode(2)->identityMatches, 0);
        QVERIFY2(prompts.messages.isEmpty(), qPrintable(prompts.texts().join(u'|')));
    }

    // The gateway's window online: Apply asks, sends the scan list and says it was applied.
    void applyOnline()
    {
        select(0);
        prompts.dialogHandlers.push_back(OnPropertyWindow([](CProperty& w) {
            screens::keep(&w, "day_13_gateway_online");
            QVERIFY(w.applyButton()->isEnabled());
            QTest::mouseClick(w.applyButton(), Qt::LeftButton);
            ClickNamed(w, "ok");
        }));
        QVERIFY(run(cmd::NodeProperty));
        // Apply asks first and then reports success, in that order.
        QCOMPARE(prompts.texts(), (QStringList{plat::Text(druvon::texts::kApplyQuestion), plat::Text(druvon::texts::kApplySucceeded)}));
        prompts.messages.clear();
        // The waits end once the simulator's log shows a request carrying that command code.
        QVERIFY(sim.WaitForLog({"cmd=28"}, kHangGuardMs));
    }

    // Send Explicit Message to the sensor: its identity's vendor id read back.
    void anExplicitMessage()
    {
        select(1);
        prompts.dialogHandlers.push_back([this](QDialog& d) {
            auto* m = qobject_cast<CSendExplicitMessage*>(&d);
            if (!m)
                return -1;
            when(m, [m] { return m->isVisible(); }, [this, m] {
                auto* instance = m->findChild<QLineEdit*>(QStringLiteral("instanceField"));
                auto* attribute = m->findChild<QLineEdit*>(QStringLiteral("attributeField"));
                QVERIFY(instance && attribute);
                // Each field's text is selected before typing, so that 01 replaces the text rather
                // than being appended to it, and Tab commits the last field before Send.
                instance->setFocus();
                instance->selectAll();
                QTest::keyClicks(instance, QStringLiteral("01"));
                attribute->setFocus();
                attribute->selectAll();
                QTest::keyClicks(attribute, QStringLiteral("01"));
                QTest::keyClick(attribute, Qt::Key_Tab);
                QTest::mouseClick(m->findChild<QPushButton*>(QStringLiteral("sendButton")), Qt::LeftButton);
                // Read into the member while the dialog is still open, since the handler finishes
                // with reject().
                m_reply = m->findChild<QPlainTextEdit*>(QStringLiteral("replyField"))->toPlainText();
                screens::keep(m, "day_14_explicit_message");
                m->reject();
            });
            return -1;
        });
        QVERIFY(run(cmd::SendExplicitMessage));
        QVERIFY2(prompts.messages.isEmpty(), qPrintable(prompts.texts().join(u'|')));
        QVERIFY(!sim.LogLines({"action=read-attribute", "mac=1"}).empty());
        // Node 1's vendor id is 673, that is 0x02A1; the identity attribute comes back low byte
        // first, which gives a1 02.
        QCOMPARE(m_reply, QStringLiteral("a1 02 "));
    }

    // The sensor's live polled input from its I/O Data page, read continuously, then closed.
    void liveInput()
    {
        select(1);
        QString values;
        prompts.dialogHandlers.push_back(OnPropertyWindow([&](CProperty& w) {
                w.sheet()->setCurrentWidget(w.ioPage());
                // The live-input handler is queued from inside the property window, before Polled
                // input is clicked, so it is waiting when that dialog opens.
                prompts.dialogHandlers.push_back([&](QDialog& in) {
                    auto* live = qobject_cast<CDlgShowInput*>(&in);
                    if (!live)
                        return -1;
                    when(live, [live] { return live->isVisible(); }, [&, live] {
                        QTest::mouseClick(live->findChild<QPushButton*>(QStringLiteral("readButton")), Qt::LeftButton);
                        // Reading continues until Reading() turns false, bounded by kHangGuardMs.
                        QVERIFY(QTest::qWaitFor([live] { return !live->Reading(); }, kHangGuardMs));
                        values = live->findChild<QPlainTextEdit*>(QStringLiteral("valuesField"))->toPlainText();
                        screens::keep(live, "day_15_live_input");
                        QTest::mouseClick(live->findChild<QPushButton*>(QStringLiteral("cancelButton")), Qt::LeftButton);
                    });
                    return -1;
                });
                QTest::mouseClick(ButtonNamed(w.ioPage(), QStringLiteral("Polled input")), Qt::LeftButton);
                ClickNamed(w, "cancel");
        }));
        QVERIFY(run(cmd::NodeProperty));
        // The bytes 01 02 03 04 given to node 1 at start-up, shown as 1 2 3 4.
        QCOMPARE(values, QStringLiteral("1 2 3 4 "));
        QVERIFY2(prompts.messages.isEmpty(), qPrintable(prompts.texts().join(u'|')));
    }

    // The sensor's parameters read from the device (mode "all"), and the I/O block's poll output.
    void parametersAndPollOutput()
    {
        select(1);
        prompts.dialogHandlers.push_back(OnPropertyWindow([](CProperty& w) {
            w.sheet()->setCurrentWidget(w.parameterPage());
            auto* mode = w.parameterPage()->findChild<QComboBox*>(QStringLiteral("modeCombo"));
            // The last entry of the mode list is the mode named "all" in the slot's comment.
            mode->setCurrentIndex(mode->count() - 1);
            ClickNamed(*w.parameterPage(), "uploadButton");
            screens::keep(&w, "day_15_parameters_read");
            ClickNamed(w, "cancel");
        }));
        QVERIFY(run(cmd::NodeProperty));
        // The simulated sensor holds none of its parameters' attributes: the first refusal is named.
        QCOMPARE(prompts.texts(), QStringList{QStringLiteral("Param1 \"Schaltfunktion\":\nThe device refused the "
                                                             "request: general status 0x14, additional code 0x00.")});
        prompts.messages.clear();
        select(3);
        prompts.dialogHandlers.push_back(OnPropertyWindow([&](CProperty& w) {
                w.sheet()->setCurrentWidget(w.ioPage());
                prompts.dialogHandlers.push_back([&](QDialog& out) {
                    // The output dialog is recognised by its title rather than by its class.
                    if (out.windowTitle() != QStringLiteral("Polling output"))
                        return -1;
                    when(&out, [&out] { return out.isVisible(); }, [&out] {
                        auto* values = out.findChild<QPlainTextEdit*>(QStringLiteral("valuesField"));
                        values->setFocus();
                        // Typed as 1 ff; the simulator logs two bytes, 01FF, as checked below.
                        QTest::keyClicks(values, QStringLiteral("1 ff"));
                        QTest::mouseClick(out.findChild<QPushButton*>(QStringLiteral("outputButton")), Qt::LeftButton);
                        screens::keep(&out, "day_15_poll_output");
                        out.reject();
                    });
                    return -1;
                });
                ClickNamed(*w.ioPage(), "polledOutput");
                ClickNamed(w, "cancel");
        }));
        QVERIFY(run(cmd::NodeProperty));
        QCOMPARE(prompts.texts(), QStringList{"Successful data output"});
        QVERIFY(!sim.LogLines({"action=poll-output", "mac=3", "count=2", "data=01FF"}).empty());
        prompts.messages.clear();
    }

    // Tools > One-Click Save keeps the scan list in the gateway; then Network > Disconnect.
    void oneClickSaveAndDisconnect()
    {
        QVERIFY(run(cmd::OneClickSave));
        // One-Click Save asks a single question before the gateway saves its scan list.
        QCOMPARE(prompts.texts(), QStringList{plat::Text(druvon::texts::kOneClickSaveQuestion)});
        prompts.messages.clear();
        QVERIFY(sim.WaitForLog({"action=save-scan-list"}, kHangGuardMs));
        QVERIFY(run(cmd::Disconnect));
        // Disconnect drops the document to offline at once; the simulator's log then confirms the
        // closing request.
        QCOMPARE(doc().online, 0);
        QVERIFY(sim.WaitForLog({"proto=sec", "dialect=2", "cmd=03"}, kHangGuardMs));
        screens::keep(frame(), "day_16_offline");
    }

    // Network > Upload > RQ720-HB-TE: the network rebuilt from the gateway picked in the search.
    void upload()
    {
        // The one queued answer says No to the question about saving the browsed document.
        prompts.messageAnswers = {plat::IDNO};  // the browse's changes are not saved
        prompts.dialogHandlers.push_back(PickFirstModbusGateway());
        QVERIFY(run(cmd::UploadModbus));
        QCOMPARE(prompts.texts(), (QStringList{"Do you want to save the current document?",
                                               "The parameters have all been uploaded successfully!"}));
        prompts.messages.clear();
        // The uploaded network comes from the gateway rather than a file, so the document is
        // marked modified.
        QVERIFY(doc().IsModified());
        QVERIFY(doc().Network().FindNode(0)->IsMaster());
        screens::keep(frame(), "day_17_uploaded");
    }

    // Download to the gateway from its context menu entry: the questions, the restart.
    void download()
    {
        select(0);
        // With MAC 0 selected, Download must be enabled before it is run.
        QVERIFY(frame()->commands().action(cmd::Download)->isEnabled());
        prompts.dialogHandlers.push_back(PickFirstModbusGateway());
        QVERIFY(run(cmd::Download));
        // Four messages, in order: the question, success, the restart question and the restart
        // notice; the simulator's log then shows the reset.
        QCOMPARE(prompts.texts(),
                 (QStringList{plat::Text(druvon::texts::kDownloadQuestion), plat::Text(druvon::texts::kDownloadSucceeded), plat::Text(druvon::texts::kRestartQuestion), plat::Text(druvon::texts::kRestarted)}));
        prompts.messages.clear();
        QVERIFY(sim.WaitForLog({"action=reset"}, kHangGuardMs));
    }

    // Configure on the Ethernet path: the standby notice, then Halvex run and waited for.
    void configure()
    {
        // Configure runs a program at this path next to the test binary; a shell script there
        // writes a marker file into m_work.
        const QString halvex = QCoreApplication::applicationDirPath() + QStringLiteral("/Halvex");
        const QString ran = m_work.filePath(QStringLiteral("halvex_ran"));
        QFile script(halvex);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\necho ran > '%1'\n").arg(ran).toLocal8Bit());
        script.close();
        // The owner-execute bit lets Configure start the script.
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(run(cmd::Configure));
        // The script is removed once Configure returns, so that it does not stay beside the
        // binary.
        QFile::remove(halvex);
        // The marker proves the script ran before Configure returned.
        QVERIFY(QFile::exists(ran));
        QCOMPARE(prompts.texts(),
                 QStringList{QStringLiteral("After entering the configuration mode, the main interface of Druvon is in standby mode, "
                                "please do not operate it!")});
        prompts.messages.clear();
    }
};

int main(int argc, char** argv)
{
    // A temporary home for the run folders is set up before QApplication is built; the run stops
    // with 1 if it cannot be created.
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    UseRunFolders(home.path());
    QApplication application(argc, argv);
    UserDay test;
    // qExec runs UserDay's slots in order and returns the number of failures.
    return QTest::qExec(&test, argc, argv);
}

#include "user_day_net_test.moc"
