// The live I/O dialogs as the I/O Data page opens them: the input read once and every second (the
// window answering all the while and closing at once), and the polled output with its length and
// its typed bytes.
#include "fake_device_link.h"
#include "hold_watch.h"

#include "druvon/eds/eds_parser.h"
#include "druvon/model/node_records.h"
#include "druvon/properties/live_io_dialogs.h"
#include "druvon/properties/property_io.h"
#include "druvon/texts.h"
#include "platform/core/texts.h"
#include "support/hang_guard.h"
#include "support/screens.h"
#include "support/scripted_prompts.h"
#include "support/wait_watch.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QThread>
#include <QWindow>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

QString Text(QWidget& w, const char* name)
{
    if (auto* line = w.findChild<QLineEdit*>(QLatin1String(name)))
        return line->text();
    return w.findChild<QPlainTextEdit*>(QLatin1String(name))->toPlainText();
}

void Click(QWidget& w, const char* name)
{
    QTest::mouseClick(w.findChild<QAbstractButton*>(QLatin1String(name)), Qt::LeftButton);
}

// Whether a window is on the screen only as it is laid out: not shown at all, or shown (exposed)
// at the size of its layout.
bool NotHalfShown(const QWidget& w)
{
    if (!w.isVisible())
        return true;
    const QWindow* handle = w.windowHandle();
    return handle != nullptr && handle->isExposed() && handle->size() == w.size();
}

// The user at the message boxes, who also looks at a window each time one shows.
struct LookingPrompts : ScriptedPrompts {
    const QWidget* window = nullptr;
    QList<bool> laidOut;
    int message(int id, const QString& text, plat::Buttons buttons, plat::Icon icon) override
    {
        laidOut.append(window != nullptr && NotHalfShown(*window));
        return ScriptedPrompts::message(id, text, buttons, icon);
    }
};

}  // namespace

class LiveIoTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { plat::LoadStringTable(QStringLiteral(DRUVON_STRINGS)); }

    void inputKinds_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("label");
        QTest::addColumn<int>("group");
        QTest::addColumn<QString>("call");
        QTest::newRow("polled") << "Polled" << druvon::texts::kPolledInputLength << druvon::texts::kPolledInputData << "poll";
        QTest::newRow("change of state") << "Cos" << druvon::texts::kChangeInputLength << druvon::texts::kChangeInputData << "cos";
    }

    void inputKinds()
    {
        QFETCH(QString, kind);
        QFETCH(QString, call);
        QFETCH(int, label);
        QFETCH(int, group);
        FakeDeviceLink link;
        LiveInputData buffer;
        link.input = {0x05, 0xFF, 0x10};
        CDlgShowInput d(link, buffer, 7, kind);
        QCOMPARE(d.windowTitle(), QStringLiteral("DeviceNet input"));
        QCOMPARE(d.findChild<QLabel*>(QStringLiteral("lengthLabel"))->text(), plat::Text(label));
        QCOMPARE(d.findChild<QGroupBox*>(QStringLiteral("valuesGroup"))->title(), plat::Text(group));
        d.show();
        Click(d, "readButton");
        QTRY_VERIFY_WITH_TIMEOUT(!d.Reading(), kHangGuardMs);
        QCOMPARE(link.calls.size(), size_t(1));
        QCOMPARE(link.calls[0].what, call.toStdString());
        QCOMPARE(link.calls[0].path.mac, 7);
        QCOMPARE(Text(d, "lengthField"), QStringLiteral("3"));
        QCOMPARE(Text(d, "valuesField"), QStringLiteral("5 ff 10 "));
        d.resize(d.sizeHint());
        screens::keep(&d, "params_live_input_" + kind);
        screens::textsFit(&d);
    }

    void aReadWithoutDataShowsWhatTheBufferHeld()
    {
        FakeDeviceLink link;
        LiveInputData buffer;
        buffer.count = 2;
        buffer.values[0] = 0xAA;
        buffer.values[1] = 0x01;
        link.results = {-1};
        CDlgShowInput d(link, buffer, 7, QStringLiteral("Polled"));
        d.show();
        Click(d, "readButton");
        QTRY_VERIFY_WITH_TIMEOUT(!d.Reading(), kHangGuardMs);
        QCOMPARE(Text(d, "lengthField"), QStringLiteral("2"));
        QCOMPARE(Text(d, "valuesField"), QStringLiteral("aa 1 "));
    }

    void continuousReadingKeepsTheWindowAnswering()
    {
        FakeDeviceLink link;
        LiveInputData buffer;
        int value = 0;
        CDlgShowInput d(link, buffer, 7, QStringLiteral("Polled"));
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        // Nothing is read while the box is not checked.
        QTest::qWait(CDlgShowInput::kPeriodMs + 200);
        QCOMPARE(link.CallCount(), size_t(0));
        // The window answers while each read runs: a read keeps its caller until a 10 ms timer of
        // the window's thread has ticked twice. A read made on the window's thread could never see
        // that: it counts as held and goes on at once. (A window's thread that waited for the read
        // would hang the test, which its guard and ctest end.)
        HoldWatch watch;
        std::atomic<int> ticks{0};
        std::atomic<bool> closing{false};
        std::atomic<int> held{0};
        watch.step = [&] {
            ++ticks;
            link.SetInput({++value});  // the device's data change
        };
        link.script.during = [&](const std::string&) {
            if (QThread::currentThread() == qApp->thread()) {
                ++held;
                return;
            }
            const int from = ticks;
            QElapsedTimer guard;
            guard.start();
            while (ticks < from + 2 && !closing && guard.elapsed() < kHangGuardMs)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
        Click(d, "continuousReading");
        QVERIFY(d.Continuous());
        QTRY_VERIFY_WITH_TIMEOUT(link.CallCount() >= 2, kHangGuardMs);
        QTRY_VERIFY_WITH_TIMEOUT(!d.Reading(), kHangGuardMs);
        QCOMPARE(held.load(), 0);
        QVERIFY(Text(d, "valuesField") != QStringLiteral(""));
        // Cancel closes it, and nothing is read afterwards.
        closing = true;
        Click(d, "cancelButton");
        QVERIFY(!d.isVisible());
        const size_t reads = link.CallCount();
        QTest::qWait(CDlgShowInput::kPeriodMs + 200);
        QCOMPARE(link.CallCount(), reads);
        QCOMPARE(d.result(), int(QDialog::Rejected));
    }

    // A gateway that does not answer: while a read waits for it, the window keeps painting and
    // answering, Read does not start a second request, and Cancel (or the close box) closes it at
    // once, not when the link's wait runs out; the buffer keeps what it held.
    void aSilentGatewayLeavesTheWindowClosableAtOnce_data()
    {
        QTest::addColumn<bool>("continuous");
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("Read, then Cancel") << false << false;
        QTest::newRow("continuous reading, then Cancel") << true << false;
        QTest::newRow("Read, then the close box") << false << true;
    }
    void aSilentGatewayLeavesTheWindowClosableAtOnce()
    {
        QFETCH(bool, continuous);
        QFETCH(bool, closeBox);
        FakeDeviceLink link;
        link.SetSilent(true);
        LiveInputData buffer;
        buffer.count = 1;
        buffer.values[0] = 0x42;
        CDlgShowInput d(link, buffer, 7, QStringLiteral("Polled"));
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        HoldWatch watch;
        int ticksWhileWaiting = 0;
        watch.step = [&] { ticksWhileWaiting += link.script.waiting > 0 ? 1 : 0; };
        if (continuous)
            Click(d, "continuousReading");
        else
            Click(d, "readButton");
        QTRY_COMPARE_WITH_TIMEOUT(link.CallCount(), size_t(1), kHangGuardMs);
        QVERIFY(d.Reading());
        // The read waits; the window keeps answering (its timer ticks while the read waits, which a
        // read on its thread would not let it do), and Read starts nothing more.
        QTest::qWait(CDlgShowInput::kPeriodMs + 200);
        Click(d, "readButton");
        QCOMPARE(link.CallCount(), size_t(1));
        QVERIFY(ticksWhileWaiting > 0);
        if (closeBox)
            d.close();
        else
            Click(d, "cancelButton");
        QVERIFY(!d.isVisible());
        // The close gave the read up: it did not wait for the read's own end.
        QCOMPARE(link.script.givenUp.load(), 1);
        QCOMPARE(link.script.timedOut.load(), 0);
        QCOMPARE(d.result(), int(QDialog::Rejected));
        QTest::qWait(50);  // on purpose: nothing more arrives after the close
        QCOMPARE(buffer.count, 1u);
        QCOMPARE(buffer.values[0], 0x42);
    }

    void outputLength_data()
    {
        QTest::addColumn<bool>("serial");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QList<int>>("messages");
        QTest::newRow("Ethernet") << false << 0 << "6" << QList<int>{};
        QTest::newRow("serial: the attribute's bytes") << true << 0 << "300" << QList<int>{};
        QTest::newRow("the master is silent") << false << -1 << "" << QList<int>{druvon::texts::kMasterNotRespondingLiveIo};
        QTest::newRow("send failed") << false << 20 << "" << QList<int>{druvon::texts::kMasterNotRespondingLiveIo};
        QTest::newRow("the device refuses") << true << 0x0016FF << "" << QList<int>{0};
    }

    void outputLength()
    {
        QFETCH(bool, serial);
        QFETCH(int, result);
        QFETCH(QString, shown);
        QFETCH(QList<int>, messages);
        FakeDeviceLink link;
        ScriptedPrompts prompts;
        link.SetSerial(serial);
        link.ioLength = 6;
        link.attributes[{5, 2, 8}] = {0x2C, 0x01};
        link.results = {result};
        CDlgOutData d(link, 7);
        d.show();
        QCOMPARE(d.windowTitle(), QStringLiteral("Polling output"));
        QCOMPARE(link.calls.size(), size_t(1));
        // The serial path has no length query of its own: the connection's attribute is read.
        QCOMPARE(link.calls[0].what, std::string(serial ? "read" : "length"));
        QCOMPARE(link.calls[0].path, (AttributePath{7, 5, 2, 8}));
        QCOMPARE(Text(d, "lengthField"), shown);
        QCOMPARE(prompts.ids(), messages);
        d.hide();
        d.show();  // showing again asks nothing more
        QCOMPARE(link.calls.size(), size_t(1));
    }

    // The output dialog opens laid out: its length query, and the message of a failed one, come
    // before the window shows, never while it stands on the screen unexposed or at another size;
    // then it shows with its controls in place.
    void theOutputDialogOpensLaidOut_data()
    {
        QTest::addColumn<int>("result");
        QTest::addColumn<QList<int>>("messages");
        QTest::newRow("answered") << 0 << QList<int>{};
        QTest::newRow("the master is silent") << -1 << QList<int>{druvon::texts::kMasterNotRespondingLiveIo};
    }
    void theOutputDialogOpensLaidOut()
    {
        QFETCH(int, result);
        QFETCH(QList<int>, messages);
        FakeDeviceLink link;
        link.ioLength = 4;
        link.results = {result};
        LookingPrompts prompts;
        CDlgOutData d(link, 7);
        prompts.window = &d;
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QCOMPARE(link.calls.size(), size_t(1));
        QCOMPARE(prompts.ids(), messages);
        QCOMPARE(prompts.laidOut, QList<bool>(messages.size(), true));
        QVERIFY(NotHalfShown(d));
        QVERIFY(d.width() >= d.minimumSizeHint().width() && d.height() >= d.minimumSizeHint().height());
        for (const char* name : {"outputButton", "cancelButton", "lengthField", "valuesField"}) {
            auto* control = d.findChild<QWidget*>(QLatin1String(name));
            QVERIFY2(control->isVisible() && d.rect().contains(control->geometry()), name);
        }
        QCOMPARE(Text(d, "lengthField"), result == 0 ? QStringLiteral("4") : QString());
    }

    // A gateway that does not answer the length query or the output: the window that waits keeps
    // painting (the I/O Data page's while the dialog is still to open, the dialog's for an output)
    // and the wait's window shows over it; Cancel gives the request up at once, with the message
    // of its failure.
    void outputWaitsForASilentGateway_data()
    {
        QTest::addColumn<bool>("silentLength");
        QTest::addColumn<QList<int>>("messages");
        QTest::newRow("length query") << true << QList<int>{druvon::texts::kMasterNotRespondingLiveIo};
        QTest::newRow("output") << false << QList<int>{druvon::texts::kOutputDataRefused};
    }
    void outputWaitsForASilentGateway()
    {
        QFETCH(bool, silentLength);
        QFETCH(QList<int>, messages);
        FakeDeviceLink link;
        link.ioLength = 3;
        link.SetSilent(silentLength);
        ScriptedPrompts prompts;
        QWidget page;  // the I/O Data page that opens the dialog
        page.resize(300, 200);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        CDlgOutData d(link, 7, &page);
        std::unique_ptr<WaitWatch> watch;
        if (silentLength)
            watch = std::make_unique<WaitWatch>(&page);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        if (!silentLength) {
            watch = std::make_unique<WaitWatch>(&d);
            d.findChild<QPlainTextEdit*>(QStringLiteral("valuesField"))->setPlainText(QStringLiteral("1 2"));
            link.SetSilent(true);
            Click(d, "outputButton");
        }
        QVERIFY(watch->shown && watch->painted && watch->grabbed);
        // Given up by the user, and the request ended by that, not by its own wait.
        QVERIFY(watch->SinceGivenUp() >= 0);
        QCOMPARE(link.script.timedOut.load(), 0);
        QCOMPARE(link.script.givenUp.load(), 1);
        QCOMPARE(prompts.ids(), messages);
        QVERIFY(d.isVisible());
        QCOMPARE(Text(d, "lengthField"), silentLength ? QString() : QStringLiteral("3"));
    }

    void output_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<QList<int>>("messages");
        QTest::newRow("three bytes") << "1 ff 0a" << 0 << QByteArray("\x01\xFF\x0A", 3) << QList<int>{druvon::texts::kOutputDataDone};
        QTest::newRow("a long token") << "1ff" << 0 << QByteArray("\xFF", 1) << QList<int>{druvon::texts::kOutputDataDone};
        QTest::newRow("many spaces") << "  3   54 01 " << 0 << QByteArray("\x03\x54\x01", 3) << QList<int>{druvon::texts::kOutputDataDone};
        QTest::newRow("refused") << "01" << 4 << QByteArray("\x01", 1) << QList<int>{druvon::texts::kOutputDataRefused};
        QTest::newRow("no answer") << "01" << -1 << QByteArray("\x01", 1) << QList<int>{druvon::texts::kOutputDataRefused};
        QTest::newRow("a comma") << "1,2" << 0 << QByteArray() << QList<int>{druvon::texts::kOutputDataIllegal};
        QTest::newRow("empty") << "" << 0 << QByteArray() << QList<int>{};
        QTest::newRow("blanks") << "  \n " << 0 << QByteArray() << QList<int>{};
    }

    void output()
    {
        QFETCH(QString, typed);
        QFETCH(int, status);
        QFETCH(QByteArray, sent);
        QFETCH(QList<int>, messages);
        FakeDeviceLink link;
        link.ioLength = 3;
        CDlgOutData d(link, 7);
        d.show();
        ScriptedPrompts prompts;
        link.results = {status};
        auto* values = d.findChild<QPlainTextEdit*>(QStringLiteral("valuesField"));
        values->setFocus();
        if (typed.contains(QLatin1Char('\n')))
            values->insertPlainText(typed);  // the Enter key cannot be typed as a character
        else
            QTest::keyClicks(values, typed);
        Click(d, "outputButton");
        const auto outputs = link.Calls("output");
        QCOMPARE(prompts.ids(), messages);
        if (sent.isEmpty()) {
            QVERIFY(outputs.empty());
        } else {
            QCOMPARE(outputs.size(), size_t(1));
            QCOMPARE(outputs[0].path.mac, 7);
            QCOMPARE(outputs[0].data, std::vector<uint8_t>(sent.begin(), sent.end()));
        }
        if (QTest::currentDataTag() == QByteArray("three bytes")) {
            d.resize(d.sizeHint());
            screens::keep(&d, "params_live_output");
            screens::textsFit(&d);
        }
    }

    void tooManyBytesAreRefused()
    {
        FakeDeviceLink link;
        CDlgOutData d(link, 7);
        d.show();
        ScriptedPrompts prompts;
        d.findChild<QPlainTextEdit*>(QStringLiteral("valuesField"))->setPlainText(QString(QStringLiteral("1 ")).repeated(256));
        Click(d, "outputButton");
        QVERIFY(link.Calls("output").empty());
        QCOMPARE(prompts.messages.size(), 1);
        QVERIFY(prompts.messages[0].text.contains(QStringLiteral("255")));
    }

    void ioDataPageOpensTheDialogs()
    {
        FakeDeviceLink link;
        LiveInputData buffer;
        CEDSPraser parser;
        CConfigNode node;
        node.macId = 21;
        CPropertyIO page;
        page.SetNode(&node, &parser);
        ConnectLiveIoDialogs(page, link, buffer);
        page.show();
        ScriptedPrompts prompts;
        QList<QPair<QString, QString>> opened;  // title, the label that names the input kind
        for (int i = 0; i < 3; ++i)
            prompts.dialogHandlers.push_back([&](QDialog& d) {
                auto* label = d.findChild<QLabel*>(QStringLiteral("lengthLabel"));
                opened.append({d.windowTitle(), label ? label->text() : QString()});
                return int(QDialog::Rejected);
            });
        Click(page, "polledInput");
        Click(page, "cosInput");
        Click(page, "polledOutput");
        QCOMPARE(opened.size(), 3);
        QCOMPARE(opened[0], qMakePair(QStringLiteral("DeviceNet input"), plat::Text(druvon::texts::kPolledInputLength)));
        QCOMPARE(opened[1], qMakePair(QStringLiteral("DeviceNet input"), plat::Text(druvon::texts::kChangeInputLength)));
        QCOMPARE(opened[2].first, QStringLiteral("Polling output"));
    }
};

QTEST_MAIN(LiveIoTest)
#include "test_live_io.moc"
