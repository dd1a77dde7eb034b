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

namespace plat {

const char* const ModalWait::kWindowName = "modalWait";

namespace {

// How often a wait looks at its request: whether it was answered, and again at the abandon of one
// given up.
constexpr int kTickMs = 5;
// Waits under way in the program: one at a time.
int g_waits = 0;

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
    m_waiting = true;
    m_cancelled = false;
    QApplication::setOverrideCursor(Qt::BusyCursor);
    QElapsedTimer running;
    running.start();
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
        else if (!m_text.isEmpty() && !m_window && running.elapsed() >= kShowDelayMs)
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

void RunOnWindowThread(const std::function<void()>& call)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || QThread::currentThread() == app->thread()) {
        call();
        return;
    }
    QMetaObject::invokeMethod(app, [&call] { call(); }, Qt::BlockingQueuedConnection);
}

}  // namespace plat
