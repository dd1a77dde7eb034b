// How long the window's thread is held at a time: a 10 ms timer of that thread notes the longest
// gap between its ticks, and runs a step of the test's own at each tick.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <functional>

struct HoldWatch {
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longestGap = 0;
    QTimer tick;
    std::function<void()> step;

    HoldWatch()
    {
        clock.start();
        QObject::connect(&tick, &QTimer::timeout, [this] {
            longestGap = std::max(longestGap, clock.elapsed() - last);
            last = clock.elapsed();
            if (step)
                step();
        });
        tick.start(10);
    }
};
