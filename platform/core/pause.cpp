#include "pause.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace plat {
namespace {
std::atomic<double> g_scale{1.0};

// Swallows every user input event of the application while it is installed.
class InputDiscarder : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonDblClick:
        case QEvent::NonClientAreaMouseMove:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::InputMethod:
        case QEvent::Close:
            e->ignore();
            return true;
        default:
            return QObject::eventFilter(watched, e);
        }
    }
};
}  // namespace

void SetPauseScale(double scale)
{
    g_scale = scale < 0 ? 0 : scale;
}

double PauseScale()
{
    return g_scale;
}

void ServeEvents()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void Pause(int milliseconds)
{
    using Clock = std::chrono::steady_clock;
    const int ms = milliseconds <= 0 ? 0 : int(milliseconds * g_scale.load());
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
    if (!QCoreApplication::instance()) {
        std::this_thread::sleep_until(end);
        return;
    }
    // A gateway needs the whole wait: a precise timer (a coarse one, which Qt takes for two
    // seconds and more, may fire a twentieth early), and a further round for what is left should
    // it still fire before the end. One round runs even for a pause of 0.
    do {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
        QEventLoop loop;
        QTimer::singleShot(int(std::max<long long>(0, left)), Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    } while (Clock::now() < end);
}

void PauseUntil(const std::function<bool()>& done, int stepMs)
{
    QCoreApplication* app = QCoreApplication::instance();
    InputDiscarder discarder;
    if (app)
        app->installEventFilter(&discarder);
    while (!done())
        Pause(stepMs);
    if (app) {
        // Input that the pauses held back is delivered now, to the discarder.
        QCoreApplication::processEvents();
        app->removeEventFilter(&discarder);
    }
}

}  // namespace plat
