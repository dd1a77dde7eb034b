// The modal wait for a device's answer: a request that does not answer keeps the windows painting,
// its window shows and gives the wait up at once by Cancel, Escape or the close box; a request
// that had not begun to wait when the wait was given up still ends; one wait at a time; a quick
// answer shows nothing; the request's results and questions reach the windows' thread, and a box
// the request asks during the wait comes first and is answered, or given up with the wait.
#include "platform/ui/modal_wait.h"
#include "platform/ui/prompt.h"
#include "support/hang_guard.h"
#include "support/wait_watch.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace {

// A request that waits for an answer that never comes, until it is abandoned (or, only in a test
// that hangs, until the guard's wait ends, which it marks as its time-out). Like the link library,
// it forgets an abandon that came before it began to wait.
struct SilentDevice {
    std::atomic<bool> abandoned{false};
    std::atomic<int> abandons{0};
    std::atomic<bool> returned{false};
    std::atomic<bool> timedOut{false};
    int startMs = 0;  // time the request takes before it waits

    void Abandon()
    {
        ++abandons;
        abandoned = true;
    }
    int Request()
    {
        if (startMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(startMs));
        abandoned = false;
        QElapsedTimer t;
        t.start();
        while (!abandoned && t.elapsed() < kHangGuardMs)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        timedOut = !abandoned;
        returned = true;
        return -1;
    }
};

// A request's question in a real message box on the windows' thread; a wait given up answers Cancel.
int AskInABox(const QString& text, plat::Buttons buttons)
{
    return plat::AskOnWindowThread([&text, buttons] { return plat::MessageBox(text, buttons); }, plat::IDCANCEL);
}

// Runs step on the windows' thread every 10 ms while it lives (that is, during a wait too).
struct Ticker {
    QTimer timer;
    explicit Ticker(std::function<void()> step)
    {
        QObject::connect(&timer, &QTimer::timeout, std::move(step));
        timer.start(10);
    }
};

}  // namespace

class ModalWaitTest : public QObject {
    Q_OBJECT
private slots:
    void givingUpASilentRequest_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("Cancel") << int(WaitWatch::GiveUp::Cancel);
        QTest::newRow("Escape") << int(WaitWatch::GiveUp::Escape);
        QTest::newRow("close box") << int(WaitWatch::GiveUp::CloseBox);
    }
    void givingUpASilentRequest()
    {
        QFETCH(int, how);
        QWidget parent;
        parent.resize(200, 100);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        SilentDevice device;
        plat::ModalWait wait(&parent, QStringLiteral("Waiting for the device..."), [&] { device.Abandon(); });
        WaitWatch watch(&parent, WaitWatch::GiveUp(how));
        QWidget* windowParent = nullptr;
        Ticker ticker([&] {
            if (QDialog* w = WaitWatch::WaitWindow())
                windowParent = w->parentWidget();
        });
        const int r = wait.Call([&] { return device.Request(); });
        // The wait showed over the window that waits, which painted meanwhile.
        QVERIFY(watch.shown && watch.painted && watch.grabbed);
        QCOMPARE(windowParent, &parent);
        // Given up, and the request ended by that, not by its time-out.
        QVERIFY(watch.SinceGivenUp() >= 0);
        QVERIFY(!device.timedOut);
        QCOMPARE(r, -1);
        QVERIFY(device.returned);
        QVERIFY(wait.Cancelled());
        QVERIFY(!wait.Waiting());
        QCOMPARE(WaitWatch::WaitWindow(), nullptr);
    }

    // Without a window of its own: the caller's window gives the wait up; an abandon that came
    // before the request began to wait is made again until it ends.
    void givingUpBeforeTheRequestWaits()
    {
        SilentDevice device;
        device.startMs = 50;
        plat::ModalWait wait([&] { device.Abandon(); });
        QTimer::singleShot(0, [&] { wait.Cancel(); });
        QCOMPARE(wait.Call([&] { return device.Request(); }), -1);
        QVERIFY(!device.timedOut);
        QVERIFY(device.abandons >= 2);
        QCOMPARE(WaitWatch::WaitWindow(), nullptr);
    }

    // The job's results reach this thread during the wait, in order, and it ends when asked to.
    void resultsArriveDuringTheWait()
    {
        plat::ModalWait wait([] {});
        QList<int> seen;
        Ticker ticker([&] {
            if (seen.size() == 3)
                wait.Cancel();
        });
        wait.Run([&](plat::Worker::Context& work) {
            for (int i = 1; i <= 3; ++i)
                work.Post([&seen, i] { seen.append(i); });
            while (!work.StopRequested())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        QCOMPARE(seen, (QList<int>{1, 2, 3}));
        QVERIFY(wait.Cancelled());
    }

    // A quick answer: its result, and no window before the window's delay has passed (a machine
    // too busy to run the request in that time may show it, after the delay).
    void aQuickAnswerShowsNothing()
    {
        plat::ModalWait wait(nullptr, QStringLiteral("Waiting..."), [] {});
        bool shown = false;
        Ticker ticker([&] { shown = shown || WaitWatch::WaitWindow() != nullptr; });
        QElapsedTimer since;
        since.start();
        QCOMPARE(wait.Call([] { return 7; }), 7);
        QVERIFY2(!shown || since.elapsed() >= plat::ModalWait::kShowDelayMs, "shown before the window's delay");
        QVERIFY(!wait.Cancelled());
    }

    // One wait at a time: a request asked for during another's wait is not run.
    void oneWaitAtATime()
    {
        plat::ModalWait first([] {});
        plat::ModalWait second([] {});
        int secondResult = 0;
        bool secondRan = false;
        bool secondWaited = true;
        Ticker ticker([&] {
            if (first.Waiting() && secondResult == 0) {
                secondResult = second.Call([&] { return secondRan = true, 0; });
                secondWaited = second.Until([] { return true; });
                first.Cancel();
            }
        });
        first.Run([](plat::Worker::Context& work) {
            while (!work.StopRequested())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        QCOMPARE(secondResult, -1);
        QVERIFY(!secondRan);
        QVERIFY(!secondWaited);
    }

    // A request that must ask the user asks on the windows' thread and goes on with the answer.
    void askingFromTheRequest()
    {
        plat::ModalWait wait([] {});
        QThread* asked = nullptr;
        const int r = wait.Call([&] {
            return plat::AskOnWindowThread(
                [&] {
                    asked = QThread::currentThread();
                    return 5;
                },
                2);
        });
        QCOMPARE(r, 5);
        QCOMPARE(asked, qApp->thread());
    }

    // A real box asked by the request during a real wait, at once and once the wait's window has
    // shown: the window never shows over the box nor blocks it, the box takes the user's click after
    // more than the window's delay, and the wait resumes after it with the answer. The request
    // waits for what the window's thread shows (the wait's window, and again after the answer),
    // never for a time, so that a busy machine changes nothing of what happens.
    void aQuestionDuringTheWait_data()
    {
        QTest::addColumn<bool>("afterTheWindow");
        QTest::addColumn<int>("answer");
        QTest::newRow("at once, OK") << false << int(plat::IDOK);
        QTest::newRow("at once, Cancel") << false << int(plat::IDCANCEL);
        QTest::newRow("after the window, OK") << true << int(plat::IDOK);
        QTest::newRow("after the window, Cancel") << true << int(plat::IDCANCEL);
    }
    void aQuestionDuringTheWait()
    {
        QFETCH(bool, afterTheWindow);
        QFETCH(int, answer);
        QWidget parent;
        parent.resize(200, 100);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        plat::ModalWait wait(&parent, QStringLiteral("Waiting for the device..."), [] {});
        BoxHand hand({answer == plat::IDOK ? QMessageBox::Ok : QMessageBox::Cancel}, 2 * plat::ModalWait::kShowDelayMs);
        std::atomic<bool> shownBeforeTheBox{false};
        std::atomic<int> shownAfterTheAnswer{0};
        Ticker ticker([&] {
            if (hand.texts.isEmpty())
                shownBeforeTheBox = shownBeforeTheBox || WaitWatch::WaitWindow() != nullptr;
            else if (hand.clicked.isValid())
                shownAfterTheAnswer += WaitWatch::WaitWindow() != nullptr ? 1 : 0;
        });
        // Waits on the request's thread until the window's thread has shown what is asked.
        const auto until = [](const std::function<bool()>& shown) {
            QElapsedTimer guard;
            guard.start();
            while (!shown() && guard.elapsed() < kHangGuardMs)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
        const int r = wait.Call([&] {
            if (afterTheWindow)
                until([&] { return shownBeforeTheBox.load(); });
            const int a = AskInABox(QStringLiteral("Restart the device again?"), plat::Buttons::OkCancel);
            // The request goes on until the wait's window has shown again.
            until([&] { return shownAfterTheAnswer.load() > 0; });
            return a;
        });
        QCOMPARE(r, answer);
        QCOMPARE(hand.texts.size(), 1);
        QVERIFY2(hand.clicked.isValid(), "the box was never answerable");
        QCOMPARE(hand.boxBlocked, 0);
        QCOMPARE(hand.windowOverTheBox, 0);
        // (A question asked at once comes before the window's delay on a machine that keeps up;
        // one that does not may show the window first, which changes none of the above.)
        if (afterTheWindow)
            QVERIFY(shownBeforeTheBox);
        QVERIFY2(shownAfterTheAnswer > 0, "the wait did not resume after the answer");
        QCOMPARE(WaitWatch::WaitWindow(), nullptr);
        QVERIFY(!wait.Cancelled());
    }

    // Cancel of the wait while the request's question is pending: the box closes, the question is
    // answered as its Cancel, a question asked after is answered so at once without a box, and the
    // wait ends at once.
    void cancelWhileTheQuestionIsPending()
    {
        SilentDevice device;
        plat::ModalWait wait(nullptr, QStringLiteral("Waiting for the device..."), [&] { device.Abandon(); });
        BoxHand hand({}, 0);
        QElapsedTimer givenUp;
        Ticker ticker([&] {
            if (!hand.texts.isEmpty() && !givenUp.isValid() && hand.sinceSeen.elapsed() > plat::ModalWait::kShowDelayMs) {
                givenUp.start();
                wait.Cancel();
            }
        });
        int first = 0;
        int second = 0;
        const int r = wait.Call([&] {
            first = AskInABox(QStringLiteral("Restart the device again?"), plat::Buttons::OkCancel);
            second = AskInABox(QStringLiteral("Not restarted."), plat::Buttons::Ok);
            return device.Request();
        });
        QVERIFY(givenUp.isValid());
        QVERIFY(!device.timedOut);  // the wait's give-up ended the request that followed the questions
        QCOMPARE(r, -1);
        QCOMPARE(first, int(plat::IDCANCEL));
        QCOMPARE(second, int(plat::IDCANCEL));
        QCOMPARE(hand.texts.size(), 1);
        QCOMPARE(hand.windowOverTheBox, 0);
        QCOMPARE(BoxHand::Box(), nullptr);
        QVERIFY(wait.Cancelled());
        // The next wait asks again.
        plat::ModalWait next([] {});
        BoxHand nextHand({QMessageBox::Ok}, 0);
        QCOMPARE(next.Call([] { return AskInABox(QStringLiteral("Again?"), plat::Buttons::OkCancel); }), int(plat::IDOK));
        QCOMPARE(nextHand.texts.size(), 1);
    }
};

QTEST_MAIN(ModalWaitTest)
#include "test_modal_wait.moc"
