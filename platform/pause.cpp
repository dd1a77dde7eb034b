/*
 * Runs waits that keep a Qt application serving its events while holding back user input. Pause
 * runs a nested event loop that a single-shot timer ends, with the length scaled by a process-wide
 * factor from SetPauseScale; without an application instance it just sleeps. PauseUntil repeats
 * such pauses until a condition holds, with a filter installed that swallows input for the whole
 * wait.
 */
#include "pause.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

namespace plat {
namespace {
// The scale is atomic so that a value set on one thread is read consistently by Pause on another;
// 1.0 leaves pauses at their given length.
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
        // Close is swallowed too, so a window cannot be closed while a wait runs.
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

void ServeEvents()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void Pause(int milliseconds)
{
    // For example 400 ms at scale 0.25 gives 100 ms; a scale of 0 makes the timer fire at once.
    const int ms = milliseconds <= 0 ? 0 : int(milliseconds * g_scale.load());
    if (!QCoreApplication::instance()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    // ExcludeUserInputEvents leaves input queued rather than delivering it during the pause.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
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
        // The filter is removed only after that pass, so the held-back input never reaches a
        // widget.
        app->removeEventFilter(&discarder);
    }
}

}  // namespace plat
