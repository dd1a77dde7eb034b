// A window's wait for a device that may take seconds to answer (a gateway's reply, a connect, the
// pauses of a paced exchange). The request runs on a Worker while the window's thread waits in a
// local event loop: the windows keep painting and timers fire, no other command starts (one wait at
// a time in the whole program), and a Cancel gives the wait up at once.
//
//   plat::ModalWait wait(window, QStringLiteral("Waiting for the gateway..."), [] { QuenloAbandonWait(); });
//   const int r = wait.Call([&] { return EtherNetConnect2(ip); });  // the request's -1 when given up
//
// Cancel (the wait window's button, Escape or its close box, or Cancel() from the caller's own
// window) asks the request to give up through `abandon`, which is called again every few
// milliseconds until the request has returned, so that a request that had not yet begun to wait
// gives up too. The wait always lasts until the request has returned: nothing else talks to the
// device meanwhile, and the caller goes on from the state the request's failure leaves.
#pragma once

#include "platform/core/worker.h"

#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>

class QDialog;
class QEventLoop;
class QWidget;

namespace plat {

// Made, run and cancelled on the windows' thread.
class ModalWait {
public:
    // With a text: once the request has run for showDelayMs (a quick answer shows nothing), a small
    // modal window over parent says the text, with a running bar and Cancel; until then the user's
    // input is held back. The busy cursor shows from the start.
    ModalWait(QWidget* parent, QString text, std::function<void()> abandon);
    // Without a window of its own: the caller's (modal) window shows the wait, keeps taking its
    // input and calls Cancel().
    explicit ModalWait(std::function<void()> abandon);
    ~ModalWait();
    ModalWait(const ModalWait&) = delete;
    ModalWait& operator=(const ModalWait&) = delete;

    // Runs the job on the worker and returns when it has returned: true. The job may post results
    // to this thread (they run during the wait) and should end when a stop is requested (Cancel).
    // False, without running the job, while another wait of the program is under way.
    bool Run(const std::function<void(Worker::Context&)>& job);
    // Runs one request; its result, or `busy` when another wait is under way.
    int Call(const std::function<int()>& request, int busy = -1);
    // Waits until answered() holds, for a request that the caller runs on a worker of its own and
    // whose answer reaches this thread through a posted call. False at once while another wait of
    // the program is under way.
    bool Until(const std::function<bool()>& answered);

    // Gives the wait up (from this thread, while it waits).
    void Cancel();
    // The last wait was given up (also readable from the job's thread).
    bool Cancelled() const { return m_cancelled.load(); }
    bool Waiting() const { return m_waiting; }

    // How long a request runs before the window with the text shows.
    static constexpr int kShowDelayMs = 300;
    // The object name of that window (tests find it by it).
    static const char* const kWindowName;

private:
    void ShowWindow();
    void Wake();

    QPointer<QWidget> m_parent;
    QString m_text;
    std::function<void()> m_abandon;
    std::atomic<bool> m_cancelled{false};
    bool m_waiting = false;
    QEventLoop* m_loop = nullptr;
    QPointer<QDialog> m_window;
    // Declared last: joined before what its job touches goes away.
    Worker m_worker;
};

// Runs call on the application's thread (the windows' thread) and returns once it has run; on that
// thread it runs at once. For a request on a worker that must ask the user something: the
// application's thread is then waiting in a ModalWait, whose event loop runs the call.
void RunOnWindowThread(const std::function<void()>& call);

}  // namespace plat
