#include "pause.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

namespace plat {
namespace {
std::atomic<double> g_scale{1.0};
}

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
    const int ms = milliseconds <= 0 ? 0 : int(milliseconds * g_scale.load());
    if (!QCoreApplication::instance()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace plat
