// The "Download" and "Upload" dialogs driven by clicks, over the form view, against the simulated
// gateway on loopback (netns_run.sh --lo); the DCP steps are a recording stand-in. Also what they
// look like: set HALVEX_SCREENSHOT_DIR to keep the pictures.
#include "transfer_fixture.h"
#include "halvex/view_harness.h"
#include "support/screens.h"

#include "halvex/app/commands.h"
#include "halvex/app/main_frame.h"
#include "halvex/app/modbus_config_app.h"
#include "halvex/app/modbus_config_doc.h"
#include "halvex/texts.h"
#include "halvex/transfer_ui/ethernet_transfer_dialogs.h"
#include "halvex/gateway_ui/select_device.h"
#include "platform/core/pause.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace transfer_test;

namespace {

// Every visible label and every button lies inside the dialog and shows its whole text.
void textsFit(QDialog* d)
{
    for (QLabel* l : d->findChildren<QLabel*>()) {
        if (!l->isVisible())
            continue;
        QVERIFY2(d->rect().contains(l->geometry()), qPrintable(l->objectName()));
        if (!l->text().isEmpty())
            screens::labelFits(l);
    }
    for (QAbstractButton* b : d->findChildren<QAbstractButton*>()) {
        QVERIFY(d->rect().contains(b->geometry()));
        screens::buttonFits(b);
    }
}

QString lineText(CEthernetTransferDialog& d, int id)
{
    return d.line(id)->text();
}

// The view's configuration: a scanner with node 7 (poll input 4, poll output 2) and an input and
// output area of 8 bytes each.
void fillView(CModbusConfigView& v)
{
    Configuration c = SmallScanner();
    v.live() = c.live;
    v.RebuildTree();
}

}  // namespace

class TestTransferDialogs : public QObject {
    Q_OBJECT

    std::unique_ptr<LoopbackDevice> stepsFor(LoopbackDevice** watch)
    {
        auto d = std::make_unique<LoopbackDevice>();
        d->query.receiveTimeoutMs = 300;
        *watch = d.get();
        return d;
    }

    static gw::TransferOptions fast()
    {
        gw::TransferOptions o;
        o.ioTimeoutMs = 300;
        return o;
    }

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        plat::SetPauseScale(0);
    }

    // A whole download by clicks: the status lines and check marks as it ends, the button spent,
    // and Close restoring the gateway once more.
    void downloadByClicks()
    {
        ViewHarness h;
        QVERIFY(h.ok);
        fillView(h.view);
        h.doc.setDeviceModel(0);
        SimGatewayProcess sim;
        QVERIFY(sim.Start({"--model", "20", "--mode", "scanner"}));
        LoopbackDevice* device = nullptr;
        CEthernetDownload d(h.doc, stepsFor(&device), LoopbackTarget(), fast());
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QCOMPARE(lineText(d, gw::kLineEthernet), QStringLiteral("Please click the button to download the configuration!"));
        for (int place : {101, 102, 103})
            QVERIFY(!d.checkPlace(place)->isVisible());
        textsFit(&d);
        screens::keep(&d, "download_open");

        QTest::mouseClick(d.startButton(), Qt::LeftButton);
        QCOMPARE(d.lastOutcome(), gw::DownloadOutcome::Completed);
        QCOMPARE(h.prompts.ids(), (QList<int>{halvex::texts::kDownloadMayDisconnectPlc, halvex::texts::kDownloadRestartQuestion, halvex::texts::kRestarted}));
        QCOMPARE(lineText(d, gw::kLineResult), QStringLiteral("Download completed!"));
        QCOMPARE(lineText(d, gw::kLineEthernet), QStringLiteral("Download Ethernet parameter configuration completed"));
        QCOMPARE(lineText(d, gw::kLineDeviceNet), QStringLiteral("Download DeviceNet parameter configuration completed"));
        QCOMPARE(lineText(d, gw::kLineSlaves), QStringLiteral("Download DeviceNet Slave Parameter Configuration Complete"));
        for (int place : {101, 102, 103})
            QVERIFY(d.checkPlace(place)->isVisible());
        QVERIFY(!d.startButton()->isEnabled());
        textsFit(&d);
        screens::keep(&d, "download_done");

        // The mapped addresses were recalculated through the view.
        QCOMPARE(h.config().commands[0].mappingAddress, QByteArray("0"));
        const auto before = device->calls.size();
        QTest::mouseClick(d.closeButton(), Qt::LeftButton);
        QVERIFY(!d.isVisible());
        QCOMPARE(d.result(), int(QDialog::Rejected));
        QCOMPARE(std::vector<std::string>(device->calls.begin() + long(before), device->calls.end()), NameAndIp());
    }

    // A check that fails disables the button and sends nothing.
    void downloadRefusedByACheck()
    {
        ViewHarness h;
        QVERIFY(h.ok);
        fillView(h.view);
        h.config().commands[0].byteCount = "0";
        h.doc.setDeviceModel(0);
        LoopbackDevice* device = nullptr;
        CEthernetDownload d(h.doc, stepsFor(&device), LoopbackTarget(), fast());
        d.show();
        QTest::mouseClick(d.startButton(), Qt::LeftButton);
        QCOMPARE(d.lastOutcome(), gw::DownloadOutcome::CheckRefused);
        QCOMPARE(h.prompts.texts(),
                 QStringList{QStringLiteral("Node-7The number of bytes in the command is empty, please confirm and re-download!")});
        QVERIFY(!d.startButton()->isEnabled());
        QVERIFY(device->calls.empty());
    }

    // A query that fails restores the gateway and closes the dialog.
    void failedQueryClosesTheDialog()
    {
        ViewHarness h;
        QVERIFY(h.ok);
        fillView(h.view);
        h.doc.setDeviceModel(0);
        SimGatewayProcess sim;
        QVERIFY(sim.Start({"--udp-fault", "no-reply"}));
        LoopbackDevice* device = nullptr;
        CEthernetUpload d(h.doc, stepsFor(&device), LoopbackTarget(), fast());
        d.show();
        QTest::mouseClick(d.startButton(), Qt::LeftButton);
        QCOMPARE(d.lastOutcome(), gw::UploadOutcome::QueryFailed);
        QVERIFY(!d.isVisible());
        QCOMPARE(device->restores(), NameAndIp());
        QVERIFY(sim.LogLines({"proto=tcp"}).empty());
    }

    // An upload that fails half-way leaves the configuration on screen, the model flag and the
    // changed flag as they were.
    void failedUploadLeavesTheConfigurationAlone()
    {
        ViewHarness h;
        QVERIFY(h.ok);
        fillView(h.view);
        h.doc.setDeviceModel(0);
        h.doc.SetModifiedFlag(false);
        const CONFIG configBefore = h.config();
        const FIELDBUS fieldbusBefore = h.view.fieldbus();
        SimGatewayProcess sim;
        QVERIFY(sim.Start({"--model", "91", "--nodes", "5", "--fault", "wrong-cmd:16"}));
        LoopbackDevice* device = nullptr;
        CEthernetUpload d(h.doc, stepsFor(&device), LoopbackTarget(), fast());
        d.show();
        QTest::mouseClick(d.startButton(), Qt::LeftButton);
        QCOMPARE(d.lastOutcome(), gw::UploadOutcome::WrongReply);
        QCOMPARE(h.prompts.ids(), (QList<int>{halvex::texts::kUploadMayDisconnectPlc, halvex::texts::kUploadFailed}));
        QCOMPARE(lineText(d, gw::kLineResult), QStringLiteral("Upload configuration failed!"));
        // Ethernet side and DeviceNet block had been read; none of it reached the view.
        QVERIFY(d.checkPlace(101)->isVisible());
        QVERIFY(d.checkPlace(102)->isVisible());
        QCOMPARE(h.doc.deviceModel(), 0);
        QVERIFY(!h.doc.IsModified());
        QCOMPARE(h.config().nodeCount, configBefore.nodeCount);
        QCOMPARE(h.config().commandCount, configBefore.commandCount);
        QCOMPARE(h.config().scanner.baudRate, configBefore.scanner.baudRate);
        QCOMPARE(h.config().nodes[0].name, configBefore.nodes[0].name);
        QCOMPARE(h.config().commands[0].mnemonic, configBefore.commands[0].mnemonic);
        QCOMPARE(h.view.fieldbus().ipAddress, fieldbusBefore.ipAddress);
        QCOMPARE(h.view.fieldbus().inputBytes, fieldbusBefore.inputBytes);
        QCOMPARE(h.view.deviceNetRoot()->childCount(), 1);
        QCOMPARE(h.view.deviceNetRoot()->child(0)->childCount(), 2);
        QCOMPARE(device->restores(), std::vector<std::string>{"restore-name"});
    }

    // A completed upload replaces the configuration on screen and the model flag, and marks the
    // configuration changed, so that closing the program asks to save it.
    void completedUploadReplacesAndMarksChanged()
    {
        ViewHarness h;
        QVERIFY(h.ok);
        fillView(h.view);
        h.doc.setDeviceModel(1);
        h.doc.SetModifiedFlag(false);
        SimGatewayProcess sim;
        QVERIFY(sim.Start({"--model", "20", "--nodes", "5", "--eth-module", "1:3016:0:0"}));
        LoopbackDevice* device = nullptr;
        CEthernetUpload d(h.doc, stepsFor(&device), LoopbackTarget(), fast());
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QCOMPARE(lineText(d, gw::kLineEthernet), QStringLiteral("Please click the button to upload the configuration!"));
        textsFit(&d);
        screens::keep(&d, "upload_open");
        QTest::mouseClick(d.startButton(), Qt::LeftButton);
        QCOMPARE(d.lastOutcome(), gw::UploadOutcome::Completed);
        QCOMPARE(lineText(d, gw::kLineResult), QStringLiteral("Upload completed!"));
        QCOMPARE(lineText(d, gw::kLineSlaves), QStringLiteral("Upload DeviceNet slave parameter configuration completed"));
        for (int place : {101, 102, 103})
            QVERIFY(d.checkPlace(place)->isVisible());
        textsFit(&d);
        screens::keep(&d, "upload_done");

        QCOMPARE(h.doc.deviceModel(), 0);
        QVERIFY(h.doc.IsModified());
        QCOMPARE(h.config().nodeCount, 5);
        QCOMPARE(h.config().commandCount, 10);
        QCOMPARE(h.view.deviceNetRoot()->childCount(), 5);
        QCOMPARE(h.view.fieldbus().ipAddress, QByteArray("192.168.1.50"));
        QCOMPARE(h.view.fieldbus().inputBytes, QByteArray("0"));
        QCOMPARE(h.doc.ProfinetBlocks().nSlotCount, 2);
        QCOMPARE(h.doc.ProfinetBlocks().InputBlockBytes[0], 16);
        QCOMPARE(device->restores(), std::vector<std::string>{"restore-name"});
    }

    // While a transfer waits in a pause, timers still fire: a second press and a close are
    // refused, and the one transfer ends normally.
    void noSecondTransferDuringAPause()
    {
        ViewHarness h;
        QVERIFY(h.ok);
        fillView(h.view);
        h.doc.setDeviceModel(0);
        plat::SetPauseScale(0.05);  // 2000 ms become 100 ms
        SimGatewayProcess sim;
        QVERIFY(sim.Start({"--model", "20", "--mode", "scanner"}));
        LoopbackDevice* device = nullptr;
        CEthernetDownload d(h.doc, stepsFor(&device), LoopbackTarget(), fast());
        d.show();
        bool fired = false;
        device->onAssign = [&] {
            QTimer::singleShot(60, &d, [&] {
                fired = true;
                d.OnDownload();
                d.reject();
            });
        };
        QTest::mouseClick(d.startButton(), Qt::LeftButton);
        QVERIFY(fired);
        QCOMPARE(d.lastOutcome(), gw::DownloadOutcome::Completed);
        QVERIFY(d.isVisible());
        QCOMPARE(sim.LogLines({"action=accept"}).size(), size_t(1));
        QCOMPARE(std::count(device->calls.begin(), device->calls.end(), std::string("assign")), 1);
        plat::SetPauseScale(0);
    }

    // The commands of the main window: a node with change-of-state commands only stops Download
    // before the selection; a cancelled selection opens no transfer dialog; a pick opens it.
    void commandsOfTheMainWindow_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<bool>("cosOnly");
        QTest::addColumn<int>("selection");  // what the selection ends with; -1: not shown
        QTest::addColumn<QStringList>("dialogs");
        QTest::addColumn<QList<int>>("messages");
        const QString select = QStringLiteral("Select device");
        QTest::newRow("download, COS-only node") << int(cmd::DownloadConfiguration) << true << -1 << QStringList{}
                                                 << QList<int>{0};
        QTest::newRow("download, selection cancelled")
            << int(cmd::DownloadConfiguration) << false << 0 << QStringList{select} << QList<int>{};
        QTest::newRow("download, picked") << int(cmd::DownloadConfiguration) << false << 1
                                          << QStringList{select, QStringLiteral("Download")} << QList<int>{};
        QTest::newRow("upload, selection cancelled")
            << int(cmd::UploadConfiguration) << true << 0 << QStringList{select} << QList<int>{};
        QTest::newRow("upload, picked") << int(cmd::UploadConfiguration) << true << 1
                                        << QStringList{select, QStringLiteral("Upload")} << QList<int>{};
    }
    void commandsOfTheMainWindow()
    {
        QFETCH(int, command);
        QFETCH(bool, cosOnly);
        QFETCH(int, selection);
        QFETCH(QStringList, dialogs);
        QFETCH(QList<int>, messages);
        ScriptedPrompts prompts;
        CModbusConfigApp app;
        QVERIFY(app.InitInstance({}));
        CModbusConfigView* v = app.mainFrame()->view();
        fillView(*v);
        if (cosOnly)
            v->config().commands[0].type = "15", v->config().commands[1].type = "16";
        if (selection >= 0) {
            prompts.dialogHandlers.push_back([selection](QDialog& d) {
                return qobject_cast<CSelectDevice*>(&d) && static_cast<CSelectDevice&>(d).m_bReturnMode ? selection : -2;
            });
            prompts.dialogHandlers.push_back([](QDialog& d) { return qobject_cast<CEthernetTransferDialog*>(&d) ? 2 : -2; });
        }
        QVERIFY(app.mainFrame()->runCommand(command));
        QCOMPARE(prompts.dialogTitles, dialogs);
        QCOMPARE(prompts.ids(), messages);
        app.document()->SetModifiedFlag(false);
    }
};

QTEST_MAIN(TestTransferDialogs)
#include "transfer_dialogs_test.moc"
