// The "Device Information" dialog against the simulated gateway on loopback, in a namespace of
// the test's own (netns_run.sh --lo), driven as a user would.
#include "halvex/gateway_ui/device_version_dialog.h"
#include "platform/core/pause.h"
#include "platform/core/texts.h"
#include "support/simgw_process.h"
#include "support/screens.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using halvex::CDeviceVersion;

namespace {

// Every visible label, button and edit shows its whole text; the given edits show, top to bottom in
// the order of the template; OK sits at the bottom right, below the group box.
void layoutIsSane(QDialog* dlg, const std::vector<QLineEdit*>& edits)
{
    // The whole-text check runs first; a failed QVERIFY in this helper returns from the helper
    // only, so each later check here is skipped once one fails.
    screens::textsFit(dlg);
    for (QLineEdit* e : edits)
        QVERIFY2(e->isVisible(), qPrintable(e->text()));
    // Compares each edit's top edge with the one before it, so an edit laid out above its
    // predecessor fails; with the five edits passed in, four comparisons are made.
    for (size_t i = 1; i < edits.size(); ++i)
        QVERIFY(edits[i]->geometry().top() > edits[i - 1]->geometry().top());
    auto* group = dlg->findChild<QGroupBox*>();
    QVERIFY(group && group->title() == QStringLiteral("Device Information"));
    auto* ok = dlg->findChild<QPushButton*>();
    QVERIFY(ok && ok->isDefault());
    // mapTo gives OK's top-left in dialog coordinates, so the comparison with the group box still
    // holds when OK sits inside a nested widget.
    const QRect okRect(ok->mapTo(dlg, QPoint(0, 0)), ok->size());
    QVERIFY(okRect.top() >= group->geometry().bottom());
    // OK's right edge must lie in the last quarter of the dialog; for a dialog 400 pixels wide it
    // must pass 300.
    QVERIFY(okRect.right() > dlg->width() * 3 / 4);
    // A button narrower than the advance of its own text would cut the text off.
    QVERIFY(ok->width() >= ok->fontMetrics().horizontalAdvance(ok->text()));
}

}  // namespace

class DeviceVersionTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Loaded once for all rows; the titles compared below come from this table.
        plat::LoadStringTable(QStringLiteral(HALVEX_STRINGS));
        // Scales the program's pauses by 0.05 for the whole run.
        plat::SetPauseScale(0.05);
    }

    // Each row gives the simulator's arguments and the texts the firmware, IP, mode and CANopen
    // edits must then show.
    void showsTheReply_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("firmware");
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("canopen");
        QTest::newRow("scanner") << QStringList{"--mode", "scanner", "--udp-fw", "2.10", "--udp-ip", "10.77.0.2"}
                                 << "2.10" << "10.77.0.2" << "DeviceNet Scanner" << "CANopen Master";
        QTest::newRow("adapter 258.0, plain CAN")
            << QStringList{"--mode", "adapter", "--udp-fw", "258.0", "--canopen", "2", "--udp-ip", "192.168.1.7"}
            << "258.0" << "192.168.1.7" << "DeviceNet Adapter" << "CAN";
        // No reply: firmware and IP stay empty and the mode reads "Unknown", while the CANopen
        // text is still the master's.
        QTest::newRow("no reply: mode unknown") << QStringList{"--udp-fault", "no-reply"} << "" << "" << "Unknown"
                                                << "CANopen Master";
        // A reply that comes from another port is still shown as a reply.
        QTest::newRow("reply from another port")
            << QStringList{"--udp-fault", "from-other-port", "--udp-fw", "3.4", "--udp-ip", "10.77.0.9"} << "3.4"
            << "10.77.0.9" << "DeviceNet Scanner" << "CANopen Master";
    }

    void showsTheReply()
    {
        QFETCH(QStringList, args);
        // A simulator per row, started with that row's arguments as std::string.
        SimGatewayProcess sim;
        std::vector<std::string> a;
        for (const QString& s : args)
            a.push_back(s.toStdString());
        QVERIFY(sim.Start(a));

        CDeviceVersion dlg({"127.0.0.1", "02-00-00-00-0A-01", "gw-a"});
        // Two tries of 300 ms each: in the no-reply row both run out, which is why the simulator
        // then logs two queries.
        dlg.queryOptions.tries = 2;
        dlg.queryOptions.receiveTimeoutMs = 300;
        int before = 0, after = 0;
        // The user reads the fields once the dialog shows, and presses OK.
        QString name, firmware, ip, mac, mode, canopen;
        bool canopenVisible = true;
        QString title;
        // afterQuery can fire before exec has shown the dialog, so the user re-arms itself every
        // 10 ms until the dialog is visible.
        std::function<void()> user = [&] {
            if (!dlg.isVisible()) {
                QTimer::singleShot(10, &dlg, user);
                return;
            }
            name = dlg.edit(1069)->text();
            firmware = dlg.edit(1070)->text();
            ip = dlg.edit(1071)->text();
            mac = dlg.edit(1072)->text();
            mode = dlg.edit(1065)->text();
            canopen = dlg.edit(1073)->text();
            canopenVisible = dlg.edit(1073)->isVisible();
            title = dlg.windowTitle();
            // Checks that fail return from their helper only: OK is still pressed below.
            layoutIsSane(&dlg, {dlg.edit(1069), dlg.edit(1070), dlg.edit(1071), dlg.edit(1072), dlg.edit(1065)});
            // The shot's name comes from the data tag with blanks made underscores and colons and
            // commas removed: "adapter 258.0, plain CAN" becomes
            // "device_information_adapter_258.0_plain_CAN", and "no reply: mode unknown" becomes
            // "device_information_no_reply_mode_unknown".
            screens::keep(&dlg, QStringLiteral("device_information_") + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')).remove(QLatin1Char(':')).remove(QLatin1Char(',')));
            QTest::mouseClick(dlg.findChild<QPushButton*>(), Qt::LeftButton);
        };
        // Counts the hooks around the query; each must run exactly once per exec.
        dlg.beforeQuery = [&] { ++before; };
        dlg.afterQuery = [&] {
            ++after;
            QTimer::singleShot(0, &dlg, user);
        };
        // exec returns Accepted only through the user's click on OK.
        QCOMPARE(dlg.exec(), int(QDialog::Accepted));
        QCOMPARE(before, 1);
        QCOMPARE(after, 1);
        QCOMPARE(name, QStringLiteral("gw-a"));
        QTEST(firmware, "firmware");
        QTEST(ip, "ip");
        // The MAC is shown only when a reply came; with no firmware text the edit is empty.
        QCOMPARE(mac, firmware.isEmpty() ? QString() : QStringLiteral("02-00-00-00-0A-01"));
        QTEST(mode, "mode");
        QTEST(canopen, "canopen");
        // The CANopen edit holds a text in every row but is never visible.
        QVERIFY(!canopenVisible);
        QCOMPARE(title, QStringLiteral("Device Information"));
        // Tries stop at the first reply.
        const size_t queries = sim.LogLines({"proto=udp", "query=1"}).size();
        // Two queries only in the no-reply row, where both tries ran; any reply stops the tries at
        // one.
        QCOMPARE(queries, firmware.isEmpty() ? size_t(2) : size_t(1));
    }
};

QTEST_MAIN(DeviceVersionTest)
#include "device_version_test.moc"
