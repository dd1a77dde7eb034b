// Work on a thread of its own whose results reach the owner's thread (the thread of a window) in
// the order they were posted, through queued calls that the owner's event loop runs. The work can
// be asked to stop; it is joined before its owner goes away. A capture, a network browse and live
// I/O run this way.
//
//   class ScanDialog : public QDialog {
//       plat::Worker m_worker;  // declared after what the results touch: it goes first
//       void start()
//       {
//           m_worker.Start([this](plat::Worker::Context& work) {
//               while (!work.StopRequested()) {
//                   Node n = readNextNode();  // on the worker's thread
//                   work.Post([this, n] { addNode(n); });  // on the dialog's thread, in order
//               }
//           });
//       }
//   };
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class QObject;

namespace plat {

// Calls posted from any thread, run on the thread that made the queue by that thread's event
// loop, in the order they were posted. Calls not yet run when the queue goes away are dropped, so
// a queue must not go away while another thread may still post to it.
class OwnerQueue {
public:
    OwnerQueue();
    ~OwnerQueue();
    OwnerQueue(const OwnerQueue&) = delete;
    OwnerQueue& operator=(const OwnerQueue&) = delete;

    void Post(std::function<void()> call);
    // Runs now what has been posted so far (on the owner's thread only).
    void DeliverPending();

private:
    std::unique_ptr<QObject> m_receiver;
};

class Worker {
public:
    // What the job sees of its worker.
    class Context {
    public:
        bool StopRequested() const;
        // Hands a result to the owner's thread: it runs there after every result posted before.
        void Post(std::function<void()> result);

    private:
        friend class Worker;
        explicit Context(Worker& worker) : m_worker(worker) {}
        Worker& m_worker;
    };

    // Results go to the thread that constructs the worker.
    Worker();
    // Asks the job to stop and joins it; results not yet run are dropped.
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // Runs the job on a new thread. A job still running is stopped and joined first.
    void Start(std::function<void(Context&)> job);
    // Sets the stop request the job polls; it is cleared only by the next Start.
    void RequestStop();
    // Waits until the job has returned. Its results stay queued: they run at the owner's next turn
    // of the event loop, or at once through DeliverPending.
    void Join();
    // True from Start until the job has returned.
    bool Running() const;
    // Runs now the results posted so far (on the owner's thread only).
    void DeliverPending() { m_results.DeliverPending(); }

private:
    OwnerQueue m_results;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_running{false};
    std::thread m_thread;
};

}  // namespace plat
