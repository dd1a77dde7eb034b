// The window's thread at work: a 10 ms timer of that thread runs a step of the test's own at each
// tick (which shows what happens on that thread while something else waits: a tick comes only when
// the thread is free), and a clock started with it.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

struct HoldWatch {
    QElapsedTimer clock;
    QTimer tick;
    std::function<void()> step;

    HoldWatch()
    {
        clock.start();
        QObject::connect(&tick, &QTimer::timeout, [this] {
            if (step)
                step();
        });
        tick.start(10);
    }
};
