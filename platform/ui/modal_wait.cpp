#include "modal_wait.h"

#include "prompt.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace plat {

const char* const ModalWait::kWindowName = "modalWait";

namespace {

// How often a wait looks at its request: whether it was answered, and again at the abandon of one
// given up.
constexpr int kTickMs = 5;
// Waits under way in the program: one at a time.
int g_waits = 0;
// The wait under way (windows' thread only).
ModalWait* g_current = nullptr;

// A question a worker asks on the windows' thread; the worker sleeps until it is settled, by the
// user's answer or by the wait's Cancel.
struct Question {
    std::function<int()> ask;
    int cancelAnswer = 0;
    std::mutex mutex;
    std::condition_variable settled;
    bool done = false;
    int answer = 0;
    // Windows' thread only: its box shows; the wait was given up meanwhile (the box's answer no
    // longer counts).
    bool open = false;
    bool givenUp = false;
};

// The questions not yet settled, and whether the wait under way was given up (then a question is
// answered as its Cancel at once). Shared by the windows' thread and the workers that ask.
std::mutex g_questionsMutex;
std::vector<std::shared_ptr<Question>> g_questions;
bool g_givenUp = false;

void Settle(const std::shared_ptr<Question>& q, int answer)
{
    {
        std::lock_guard<std::mutex> lock(g_questionsMutex);
        std::erase(g_questions, q);
    }
    std::lock_guard<std::mutex> lock(q->mutex);
    if (!q->done) {
        q->done = true;
        q->answer = answer;
    }
    q->settled.notify_all();
}

bool Settled(Question& q)
{
    std::lock_guard<std::mutex> lock(q.mutex);
    return q.done;
}

// A new wait: questions are shown again.
void AcceptQuestions()
{
    std::lock_guard<std::mutex> lock(g_questionsMutex);
    g_givenUp = false;
}

// The wait was given up: every question not yet answered gets its Cancel. A question whose box
// shows gets it once the box has closed (the asker's references live until then). True when such a
// box shows: the caller closes it.
bool GiveUpQuestions()
{
    std::vector<std::shared_ptr<Question>> pending;
    {
        std::lock_guard<std::mutex> lock(g_questionsMutex);
        g_givenUp = true;
        pending = g_questions;
    }
    bool boxOpen = false;
    for (const auto& q : pending) {
        if (q->open) {
            q->givenUp = true;
            boxOpen = true;
        } else {
            Settle(q, q->cancelAnswer);
        }
    }
    return boxOpen;
}

// The window of a wait: what is awaited, a running bar, and Cancel. Cancel, Escape and the close
// box give the wait up; the window stays, saying so, until the request has returned.
class WaitWindow : public QDialog {
public:
    WaitWindow(QWidget* parent, const QString& text, std::function<void()> cancel)
        : QDialog(parent), m_cancel(std::move(cancel))
    {
        setObjectName(QLatin1String(ModalWait::kWindowName));
        setWindowTitle(PromptCaption());
        setWindowModality(Qt::ApplicationModal);
        m_text = new QLabel(text, this);
        m_text->setObjectName(QStringLiteral("waitText"));
        auto* bar = new QProgressBar(this);
        bar->setObjectName(QStringLiteral("waitBar"));
        bar->setRange(0, 0);  // no end known: the bar runs
        bar->setTextVisible(false);
        m_button = new QPushButton(QStringLiteral("Cancel"), this);
        m_button->setObjectName(QStringLiteral("cancel"));
        // Enter typed while the request ran must not give it up.
        m_button->setAutoDefault(false);
        connect(m_button, &QPushButton::clicked, this, &QDialog::reject);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        buttons->addWidget(m_button);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(m_text);
        layout->addWidget(bar);
        layout->addLayout(buttons);
        setMinimumWidth(320);
    }

    void reject() override
    {
        if (!m_button->isEnabled())
            return;
        m_button->setEnabled(false);
        m_text->setText(QStringLiteral("Cancelling..."));
        m_cancel();
    }

private:
    std::function<void()> m_cancel;
    QLabel* m_text = nullptr;
    QPushButton* m_button = nullptr;
};

}  // namespace

ModalWait::ModalWait(QWidget* parent, QString text, std::function<void()> abandon)
    : m_parent(parent), m_text(std::move(text)), m_abandon(std::move(abandon))
{
}

ModalWait::ModalWait(std::function<void()> abandon) : m_abandon(std::move(abandon)) {}

ModalWait::~ModalWait()
{
    delete m_window.data();
}

bool ModalWait::Run(const std::function<void(Worker::Context&)>& job)
{
    if (g_waits > 0)
        return false;
    bool done = false;
    m_cancelled = false;
    m_worker.Start([this, &job, &done](Worker::Context& work) {
        job(work);
        work.Post([this, &done] {
            done = true;
            Wake();
        });
    });
    Until([&done] { return done; });
    m_worker.Join();
    return true;
}

int ModalWait::Call(const std::function<int()>& request, int busy)
{
    int result = busy;
    Run([&request, &result](Worker::Context&) { result = request(); });
    return result;
}

bool ModalWait::Until(const std::function<bool()>& answered)
{
    if (g_waits > 0)
        return false;
    ++g_waits;
    g_current = this;
    AcceptQuestions();
    m_waiting = true;
    m_cancelled = false;
    m_baseModal = QApplication::activeModalWidget();
    m_questionsOpen = 0;
    QApplication::setOverrideCursor(Qt::BusyCursor);
    m_delay.start();
    QEventLoop loop;
    m_loop = &loop;
    QTimer tick;
    tick.setInterval(kTickMs);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (answered()) {
            loop.quit();
            return;
        }
        // A request given up before it began to wait did not see the abandon: it sees the next.
        if (m_cancelled)
            m_abandon();
        // This also runs inside a box's own event loop: the window never opens over a box.
        else if (!m_text.isEmpty() && !m_window && m_delay.elapsed() >= kShowDelayMs && !BoxUp())
            ShowWindow();
    });
    tick.start();
    while (!answered()) {
        // The user's input is served only where the wait shows, and only until it is given up.
        const bool input = !m_cancelled && (m_text.isEmpty() || m_window);
        loop.exec(input ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    }
    tick.stop();
    m_loop = nullptr;
    delete m_window.data();
    QApplication::restoreOverrideCursor();
    m_waiting = false;
    g_current = nullptr;
    AcceptQuestions();
    --g_waits;
    return true;
}

void ModalWait::Cancel()
{
    if (!m_waiting || m_cancelled)
        return;
    m_cancelled = true;
    m_worker.RequestStop();
    m_abandon();
    // The request may be waiting for the user's answer: it gets the question's Cancel.
    if (GiveUpQuestions())
        if (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget()); box && box != m_window)
            box->reject();
    Wake();
}

void ModalWait::ShowWindow()
{
    m_window = new WaitWindow(m_parent, m_text, [this] { Cancel(); });
    m_window->show();
    Wake();  // the loop turns again, now serving the window's input
}

void ModalWait::Wake()
{
    if (m_loop)
        m_loop->quit();
}

bool ModalWait::BoxUp() const
{
    if (m_questionsOpen > 0)
        return true;
    QWidget* top = QApplication::activeModalWidget();
    return top != nullptr && top != m_baseModal && top != m_window;
}

bool ModalWait::StepAside()
{
    if (m_questionsOpen++ == 0)
        QApplication::restoreOverrideCursor();  // the box takes the user's answer
    if (!m_window || !m_window->isVisible())
        return false;
    m_window->hide();
    return true;
}

void ModalWait::StepBack(bool hidden)
{
    if (--m_questionsOpen > 0)
        return;
    QApplication::setOverrideCursor(Qt::BusyCursor);
    // The user has just answered: the wait shows again as it did, or after its delay from now.
    if (hidden && m_window && !m_cancelled)
        m_window->show();
    else if (!m_window)
        m_delay.restart();
    Wake();
}

int AskOnWindowThread(const std::function<int()>& ask, int cancelAnswer)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || QThread::currentThread() == app->thread())
        return ask();
    auto q = std::make_shared<Question>();
    q->ask = ask;
    q->cancelAnswer = cancelAnswer;
    {
        std::lock_guard<std::mutex> lock(g_questionsMutex);
        if (g_givenUp)
            return cancelAnswer;
        g_questions.push_back(q);
    }
    QMetaObject::invokeMethod(
        app,
        [q] {
            if (Settled(*q))
                return;  // given up before it could be shown
            ModalWait* wait = g_current;
            const bool hidden = wait ? wait->StepAside() : false;
            q->open = true;
            const int answer = q->ask();
            q->open = false;
            if (wait != nullptr && wait == g_current)
                wait->StepBack(hidden);
            Settle(q, q->givenUp ? q->cancelAnswer : answer);
        },
        Qt::QueuedConnection);
    std::unique_lock<std::mutex> lock(q->mutex);
    q->settled.wait(lock, [&q] { return q->done; });
    return q->answer;
}

}  // namespace plat
