// The Parameter page, the explicit message dialog and the live I/O dialogs against the simulated
// gateway through the link library, on each path: the first and the second TCP dialect on
// loopback (inside the test's own network namespace) and the serial line on a pseudo-terminal.
#include "hold_watch.h"
#include "params_fixture.h"
#include "support/simgw_process.h"

#include "druvon/properties/explicit_message_dlg.h"
#include "druvon/properties/live_io_dialogs.h"
#include "druvon/properties/quenlo_device_link.h"
#include "druvon/link/link_selection.h"
#include "druvon/texts.h"
#include "platform/core/pause.h"
#include "platform/core/texts.h"
#include "quenlo/api/quenlo.h"
#include "support/scripted_prompts.h"
#include "support/wait_watch.h"
#include "support/hang_guard.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdlib>

namespace {

const char kLoopback[] = "127.0.0.1";

// A drive at MAC 9: its parameters' attributes in class 0x0F (the third one refused), its poll
// input, its I/O length both as the gateway tells it and as the connection's attribute.
const char kDrive[] =
    "mac=9,vendor=0x0001,type=0x0002,product=0x0010,major=1,minor=1,name=Drive,poll-in=3@0,poll-out=3@0,"
    "in=0A0B0C,iolen=3,attr=0x0F/1/1:2C01,attr=0x0F/2/1:01,attr-err=0x0F/3/1:08:00,attr=0x05/2/8:0300";

const char kDriveParams[] =
    "[Params]\n"
    "Param1 = 0, 6, \"20 0F 24 01 30 01\", 0x0004, 0xC7, 2, \"Ramp time\", \"s\", \"Time to full speed\",\n"
    "         0, 30000, 250, 1, 10, 1, 0, 0, 0, 0, 0, 0;\n"
    "Param2 = 0, 6, \"20 0F 24 02 30 01\", 0x0002, 0xC6, 1, \"Speed step\", \"\", \"\", 1, 3, 2;\n"
    "Param3 = 0, 6, \"20 0F 24 03 30 01\", 0x0000, 0xC7, 2, \"Locked\", \"\", \"\", 0, 100, 5;\n"
    "[EnumPar]\n"
    "Param2 = \"Slow\", \"Medium\", \"Fast\";\n";

// Runs the event loop until done() or the time is up.
template <typename Done>
bool RunUntil(Done done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// A browse's end, as the scan dialog waits for it; the records found are released.
struct BrowseEnd {
    bool done = false;
    QuenloBrowseSink sink{this, [](void*, BrowseNodeRecord* r) { QuenloFreeBrowseNode(r); }, nullptr,
                          [](void* c, int) { static_cast<BrowseEnd*>(c)->done = true; }};
};

}  // namespace

class ParamsNetTest : public QObject {
    Q_OBJECT
private:
    SimGatewayProcess sim;
    LinkSelection selection;
    std::unique_ptr<QuenloDeviceLink> link;

    // Starts the simulated gateway on the path and browses it, as Druvon does before any request;
    // the link stays open and the program is online.
    bool Open(const QString& path, const std::vector<std::string>& faults = {})
    {
        sim.Stop();
        selection = LinkSelection();
        std::vector<std::string> net = {"--dn-node", kDrive};
        net.insert(net.end(), faults.begin(), faults.end());
        BrowseEnd end;
        int started = -1;
        if (path == QLatin1String("serial")) {
            std::string pty;
            std::vector<std::string> args = net;
            args.insert(args.end(), {"--model", "69"});
            if (!sim.StartWithSerial(args, &pty))
                return false;
            QSettings settings(QStringLiteral("Quenlo"), QStringLiteral("Quenlo"));
            settings.setValue(QStringLiteral("Link/SerialPorts"), QStringList{QString::fromStdString(pty)});
            settings.sync();
            selection.linkMedium = 0;
            selection.gatewayModel = kModelRq710Lx;
            started = NetBrowse(1, &end.sink, 0, 0, 2, 3);
        } else {
            const bool second = path == QLatin1String("dialect 2");
            std::vector<std::string> args = net;
            args.insert(args.end(), {"--dialect", second ? "2" : "1"});
            if (!sim.Start(args))
                return false;
            selection.linkMedium = 1;
            selection.gatewayModel = second ? kModelRq720Hb : kModelRq710Kv;
            started = second ? EtherNetBrowse2(1, &end.sink, kLoopback, 0, 2, 4)
                             : EtherNetBrowse(1, &end.sink, kLoopback, 0, 2, 2);
        }
        if (started != 0 || !RunUntil([&] { return end.done; }, 10000))
            return false;
        selection.isOnline = 1;
        link = std::make_unique<QuenloDeviceLink>(selection);
        return true;
    }

    void Close()
    {
        NetDisconnect(1);
        EtherNetDisconnect(1);
        EtherNetDisconnect2(1);
        Disconnect();
        sim.Stop();
    }

    size_t LogCount(const std::vector<std::string>& needles) const { return sim.LogLines(needles).size(); }

    static void AddPaths()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("first dialect") << QStringLiteral("dialect 1");
        QTest::newRow("second dialect") << QStringLiteral("dialect 2");
        QTest::newRow("serial line") << QStringLiteral("serial");
    }

private slots:
    void initTestCase()
    {
        plat::LoadStringTable(QStringLiteral(DRUVON_STRINGS));
        plat::SetPauseScale(0.05);
        QuenloSetPauseScale(0.2);
    }
    void cleanup() { Close(); }

    void parameterReadAndWrite_data() { AddPaths(); }
    void parameterReadAndWrite()
    {
        QFETCH(QString, path);
        QVERIFY2(Open(path), "the simulated gateway or the browse did not start");
        ParamsFixture f(kDriveParams);
        f.page->SetLink(link.get());
        f.page->UpdateButtons();
        ScriptedPrompts prompts;
        // Read: 2C 01 from the device is 300.
        f.SelectRow(0);
        f.Click("uploadButton");
        QCOMPARE(f.RowValue(0), QStringLiteral("300  s"));
        // Write the default back and read it again from the device.
        f.Click("resetButton");
        QCOMPARE(f.RowValue(0), QStringLiteral("250  s"));
        f.Click("downloadButton");
        QCOMPARE(prompts.ids(), QList<int>{druvon::texts::kDownloadSucceeded});
        QVERIFY(sim.WaitForLog({"action=write-attribute", "mac=9", "path=15/1/1", "result=ok"}, kHangGuardMs));
        f.Param(1).currentValue.Set<uint16_t>(kEdsUInt16, 7);
        f.Click("uploadButton");
        QCOMPARE(f.RowValue(0), QStringLiteral("250  s"));
        if (path == QLatin1String("dialect 1"))  // the request as it went: 250 as FA 00
            QVERIFY(!sim.LogLines({"cmd=10", "plain=10090F000100010002FA00"}).empty());
        // An enumerated value goes as the entry chosen.
        f.SelectRow(1);
        f.Click("uploadButton");
        QCOMPARE(f.RowValue(1), QStringLiteral("Slow"));
        // The device refuses the third: reading and writing it fail, and say why.
        prompts.messages.clear();
        f.SelectRow(2);
        f.Click("uploadButton");
        QCOMPARE(f.RowValue(2), QStringLiteral("5"));
        f.Click("downloadButton");
        QCOMPARE(prompts.messages.size(), 2);
        QVERIFY2(prompts.messages[0].text.contains(QStringLiteral("general status 0x08")),
                 qPrintable(prompts.messages[0].text));
        QCOMPARE(prompts.messages[1].id, druvon::texts::kDownloadFailed);  // "Download failed!", not "Download successfully!"
        QVERIFY(sim.WaitForLog({"action=write-attribute", "path=15/3/1", "result=FF0800"}, kHangGuardMs));
    }

    void explicitMessage_data() { AddPaths(); }
    void explicitMessage()
    {
        QFETCH(QString, path);
        QVERIFY2(Open(path), "the simulated gateway or the browse did not start");
        ScriptedPrompts prompts;
        CSendExplicitMessage d(*link, 9);
        d.show();
        const auto field = [&](const char* name) { return d.findChild<QLineEdit*>(QLatin1String(name)); };
        const auto type = [&](const char* name, const char* text) {
            field(name)->setFocus();
            field(name)->selectAll();
            QTest::keyClicks(field(name), QLatin1String(text));
            QTest::keyClick(field(name), Qt::Key_Tab);
        };
        const auto send = [&] { QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("sendButton")), Qt::LeftButton); };
        const auto reply = [&] { return d.findChild<QPlainTextEdit*>(QStringLiteral("replyField"))->toPlainText(); };
        // Get: the identity's product name (attribute 7), a short string.
        type("instanceField", "01");
        type("attributeField", "07");
        send();
        QCOMPARE(reply(), QStringLiteral("05 44 72 69 76 65 "));  // 5, "Drive"
        // Set: a value of one byte, echoed by the device.
        d.findChild<QComboBox*>(QStringLiteral("serviceList"))->setCurrentIndex(1);
        d.findChild<QComboBox*>(QStringLiteral("classList"))->setCurrentIndex(14);
        emit d.findChild<QComboBox*>(QStringLiteral("classList"))->activated(14);  // class 0x0F
        type("instanceField", "02");
        type("attributeField", "01");
        type("valueField", "03");
        send();
        QCOMPARE(reply(), QStringLiteral("03 "));
        QVERIFY(sim.WaitForLog({"action=write-attribute", "mac=9", "path=15/2/1", "result=ok"}, kHangGuardMs));
        // The device refuses: "Abnormal".
        type("instanceField", "03");
        send();
        QCOMPARE(reply(), QStringLiteral("Abnormal"));
        QVERIFY(prompts.messages.isEmpty());
    }

    // A gateway that does not answer attribute reads, through the link library: the explicit
    // message and the parameter upload wait for it over their window, which keeps painting, and
    // Cancel gives the read up (QuenloAbandonWait; how soon, quenlo_bench_net_test measures). The
    // read is not repeated, the window shows the failure, and the link
    // takes the next request as ever.
    void aSilentGatewayIsGivenUpAtOnce_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("parameterPage");
        for (const char* dialect : {"dialect 1", "dialect 2"}) {
            QTest::addRow("explicit message, %s", dialect) << QString::fromLatin1(dialect) << false;
            QTest::addRow("parameter upload, %s", dialect) << QString::fromLatin1(dialect) << true;
        }
    }
    void aSilentGatewayIsGivenUpAtOnce()
    {
        QFETCH(QString, path);
        QFETCH(bool, parameterPage);
        QVERIFY2(Open(path, {"--dn-fault", "silence:sec-0E"}), "the simulated gateway or the browse did not start");
        ScriptedPrompts prompts;
        const std::vector<std::string> reads = {"action=read-attribute", "mac=9"};
        const std::vector<std::string> writes = {"action=write-attribute", "mac=9", "result=ok"};
        if (parameterPage) {
            ParamsFixture f(kDriveParams);
            f.page->SetLink(link.get());
            f.page->UpdateButtons();
            f.SelectRow(0);
            WaitWatch watch(&f.window);
            f.Click("uploadButton");
            QVERIFY(watch.shown && watch.painted && watch.grabbed);
            QVERIFY(watch.SinceGivenUp() >= 0);
            QCOMPARE(prompts.ids(), QList<int>{druvon::texts::kMasterNotRespondingParams});
            QCOMPARE(f.RowValue(0), QStringLiteral("250  s"));
            // The write goes out on the same link.
            f.Click("downloadButton");
            QCOMPARE(prompts.ids(), (QList<int>{druvon::texts::kMasterNotRespondingParams, druvon::texts::kDownloadSucceeded}));
        } else {
            CSendExplicitMessage d(*link, 9);
            d.show();
            QVERIFY(QTest::qWaitForWindowExposed(&d));
            const auto send = [&] {
                QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("sendButton")), Qt::LeftButton);
            };
            const auto reply = [&] { return d.findChild<QPlainTextEdit*>(QStringLiteral("replyField"))->toPlainText(); };
            WaitWatch watch(&d);
            send();
            QVERIFY(watch.shown && watch.painted && watch.grabbed);
            QVERIFY(watch.SinceGivenUp() >= 0);
            QCOMPARE(reply(), QStringLiteral("Abnormal"));
            // A write goes out on the same link: class 0x0F, instance 2, attribute 1, the value 03.
            const auto type = [&](const char* name, const char* text) {
                auto* field = d.findChild<QLineEdit*>(QLatin1String(name));
                field->setFocus();
                field->selectAll();
                QTest::keyClicks(field, QLatin1String(text));
                QTest::keyClick(field, Qt::Key_Tab);
            };
            d.findChild<QComboBox*>(QStringLiteral("serviceList"))->setCurrentIndex(1);
            d.findChild<QComboBox*>(QStringLiteral("classList"))->setCurrentIndex(14);
            emit d.findChild<QComboBox*>(QStringLiteral("classList"))->activated(14);
            type("instanceField", "02");
            type("attributeField", "01");
            type("valueField", "03");
            send();
            QCOMPARE(reply(), QStringLiteral("03 "));
        }
        QVERIFY(sim.WaitForLog(writes, kHangGuardMs));
        QCOMPARE(LogCount(reads), size_t(1));  // given up, not read again
    }

    void livePollInput_data() { AddPaths(); }
    void livePollInput()
    {
        QFETCH(QString, path);
        QVERIFY2(Open(path), "the simulated gateway or the browse did not start");
        LiveInputData buffer;
        CDlgShowInput d(*link, buffer, 9, QStringLiteral("Polled"));
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QTest::mouseClick(d.findChild<QCheckBox*>(QStringLiteral("continuousReading")), Qt::LeftButton);
        HoldWatch watch;
        const std::vector<std::string> reads = {"action=poll-input", "mac=9"};
        QTRY_VERIFY_WITH_TIMEOUT(LogCount(reads) >= 2, kHangGuardMs);
        QVERIFY2(watch.clock.elapsed() >= CDlgShowInput::kPeriodMs, "one read a second");
        QCOMPARE(d.findChild<QLineEdit*>(QStringLiteral("lengthField"))->text(), QStringLiteral("3"));
        QCOMPARE(d.findChild<QPlainTextEdit*>(QStringLiteral("valuesField"))->toPlainText(), QStringLiteral("a b c "));
        // Cancel closes it; nothing is read afterwards.
        QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("cancelButton")), Qt::LeftButton);
        QVERIFY(!d.isVisible());
        const size_t count = LogCount(reads);
        QTest::qWait(CDlgShowInput::kPeriodMs + 300);
        QCOMPARE(LogCount(reads), count);
    }

    // A gateway that stops answering the poll input: while a read waits for its reply the window
    // keeps answering (its 10 ms timer ticks while the read is under way), and Cancel closes it.
    // (How soon a give-up ends the link library's wait is measured by quenlo_bench_net_test.)
    void livePollInputFromASilentGateway_data() { AddPaths(); }
    void livePollInputFromASilentGateway()
    {
        QFETCH(QString, path);
        QVERIFY2(Open(path, {"--dn-fault", path == QLatin1String("serial") ? "silence:ser-06" : "silence:sec-06"}),
                 "the simulated gateway or the browse did not start");
        LiveInputData buffer;
        CDlgShowInput d(*link, buffer, 9, QStringLiteral("Polled"));
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        HoldWatch watch;
        int ticksWhileReading = 0;
        watch.step = [&] { ticksWhileReading += d.Reading() ? 1 : 0; };
        QTest::mouseClick(d.findChild<QCheckBox*>(QStringLiteral("continuousReading")), Qt::LeftButton);
        const std::vector<std::string> reads = {"action=poll-input", "mac=9"};
        QTRY_VERIFY_WITH_TIMEOUT(LogCount(reads) >= 1, kHangGuardMs);
        // The read now waits for a reply that does not come, and the window's thread goes on: a
        // read that held it would let no tick see it under way.
        QTRY_VERIFY_WITH_TIMEOUT(ticksWhileReading >= 3, kHangGuardMs);
        QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("cancelButton")), Qt::LeftButton);
        QVERIFY(!d.isVisible());
    }

    void pollOutput_data() { AddPaths(); }
    void pollOutput()
    {
        QFETCH(QString, path);
        QVERIFY2(Open(path), "the simulated gateway or the browse did not start");
        ScriptedPrompts prompts;
        CDlgOutData d(*link, 9);
        d.show();
        QCOMPARE(d.findChild<QLineEdit*>(QStringLiteral("lengthField"))->text(), QStringLiteral("3"));
        auto* values = d.findChild<QPlainTextEdit*>(QStringLiteral("valuesField"));
        values->setFocus();
        QTest::keyClicks(values, QStringLiteral("1 ff 0a"));
        QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("outputButton")), Qt::LeftButton);
        QCOMPARE(prompts.ids(), QList<int>{druvon::texts::kOutputDataDone});
        QVERIFY(sim.WaitForLog({"action=poll-output", "mac=9", "count=3", "data=01FF0A"}, kHangGuardMs));
    }
};

int main(int argc, char** argv)
{
    // The link library's settings (the serial port names) in a folder of this run's own.
    QTemporaryDir settings;
    if (!settings.isValid())
        return 1;
    setenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit().constData(), 1);
    QApplication app(argc, argv);
    ParamsNetTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_params_net.moc"
