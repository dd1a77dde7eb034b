// A window's wait for a device that may take seconds to answer (a gateway's reply, a connect, the
// pauses of a paced exchange). The request runs on a Worker while the window's thread waits in a
// local event loop: the windows keep painting and timers fire, no other command starts (one wait at
// a time in the whole program), and a Cancel gives the wait up at once.
//
//   plat::ModalWait wait(window, QStringLiteral("Waiting for the gateway..."), [&link] { link.AbandonWait(); });
//   const int r = wait.Call([&] { return link.Reset(); });  // the request's -1 when given up
//
// Cancel (the wait window's button, Escape or its close box, or Cancel() from the caller's own
// window) asks the request to give up through `abandon`, which is called again every few
// milliseconds until the request has returned, so that a request that had not yet begun to wait
// gives up too. The wait always lasts until the request has returned: nothing else talks to the
// device meanwhile, and the caller goes on from the state the request's failure leaves.
//
// A box shown while the wait runs (a question the request asks through AskOnWindowThread, or any
// other modal box) comes first: the wait's window never opens over it, and steps aside while the
// request's question is open; the wait resumes once it is answered.
#pragma once

#include "platform/core/worker.h"

#include <QElapsedTimer>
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
    // Whether a box other than the wait's window is up over what waits.
    bool BoxUp() const;
    // The request's question opens: the window, if it shows, hides until StepBack.
    bool StepAside();
    void StepBack(bool hidden);
    friend int AskOnWindowThread(const std::function<int()>&, int);

    QPointer<QWidget> m_parent;
    QString m_text;
    std::function<void()> m_abandon;
    std::atomic<bool> m_cancelled{false};
    bool m_waiting = false;
    QEventLoop* m_loop = nullptr;
    QPointer<QDialog> m_window;
    // What was the top modal window when the wait began (the window that waits, when modal).
    QPointer<QWidget> m_baseModal;
    // The request's questions open now, and the window's delay (counted again after each).
    int m_questionsOpen = 0;
    QElapsedTimer m_delay;
    // Declared last: joined before what its job touches goes away.
    Worker m_worker;
};

// Asks the user on the application's thread (the windows' thread), from any thread, and returns
// the answer; on that thread it asks at once. For a request on a worker that must ask the user
// something while a ModalWait waits for it: the wait's event loop runs the question, and the wait's
// window steps aside until it is answered. Once the wait is given up, a question not yet answered
// gets cancelAnswer (its box closes), and so does every question asked after, without a box.
int AskOnWindowThread(const std::function<int()>& ask, int cancelAnswer);

}  // namespace plat
