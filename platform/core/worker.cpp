/*
 * Runs one job at a time on a std::thread that shares atomic stop and running flags with the
 * worker, and routes its results as queued Qt calls to a receiver QObject living on the
 * constructing thread.
 */
#include "worker.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

namespace plat {

OwnerQueue::OwnerQueue() : m_receiver(std::make_unique<QObject>()) {}

// Destroying the receiver removes the calls still posted to it.
OwnerQueue::~OwnerQueue() = default;

void OwnerQueue::Post(std::function<void()> call)
{
    QMetaObject::invokeMethod(m_receiver.get(), std::move(call), Qt::QueuedConnection);
}

void OwnerQueue::DeliverPending()
{
    QCoreApplication::sendPostedEvents(m_receiver.get(), QEvent::MetaCall);
}

bool Worker::Context::StopRequested() const
{
    return m_worker.m_stop.load();
}

void Worker::Context::Post(std::function<void()> result)
{
    m_worker.m_results.Post(std::move(result));
}

Worker::Worker() = default;

Worker::~Worker()
{
    RequestStop();
    Join();
}

void Worker::Start(std::function<void(Context&)> job)
{
    // An earlier job is stopped and joined before the flags are reset, so an old thread cannot see
    // the cleared stop flag or clear m_running after the new job starts.
    RequestStop();
    Join();
    m_stop = false;
    m_running = true;
    m_thread = std::thread([this, job = std::move(job)] {
        Context context(*this);
        job(context);
        m_running = false;
    });
}

void Worker::RequestStop()
{
    m_stop = true;
}

void Worker::Join()
{
    if (m_thread.joinable())
        m_thread.join();
}

bool Worker::Running() const
{
    return m_running.load();
}

}  // namespace plat
