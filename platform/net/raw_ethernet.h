// Raw Ethernet frames through libpcap: one open adapter (RawLink), the single-frame send of the
// DCP operations (SendRawFrame), and a capture worker thread that reads an adapter until it is
// told to stop. The worker reads in non-blocking mode with poll(), so a stop request ends it
// within one poll step even on a link where nothing arrives.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

struct pcap;

namespace plat {

using FrameHandler = std::function<void(const uint8_t* data, size_t size)>;

class RawLink {
public:
    RawLink() = default;
    ~RawLink() { Close(); }
    RawLink(const RawLink&) = delete;
    RawLink& operator=(const RawLink&) = delete;

    // Opens the adapter live (frames captured whole up to 4096 bytes, promiscuous, immediate
    // delivery, read time-out 1000 ms) and requires Ethernet framing.
    bool Open(const std::string& adapter, std::string* error = nullptr);
    // Compiles (optimised, netmask 0) and sets a filter on this handle.
    bool SetFilter(const char* filterText, std::string* error = nullptr);
    bool Send(const uint8_t* frame, size_t size);
    // Waits at most waitMs for frames and hands every frame waiting to onFrame.
    // Returns the number of frames handled, or -1 when the link failed.
    int Poll(int waitMs, const FrameHandler& onFrame);
    void Close();
    bool IsOpen() const { return m_handle != nullptr; }
    const std::string& adapter() const { return m_adapter; }

private:
    pcap* m_handle = nullptr;
    std::string m_adapter;
};

// Opens the adapter, sends exactly size bytes and closes it; true when the whole frame was
// handed to the adapter.
bool SendRawFrame(const std::string& adapter, const uint8_t* frame, size_t size);

// A stop request shared by all captures of one search. Set it once; nobody clears it.
using StopToken = std::shared_ptr<std::atomic<bool>>;
inline StopToken MakeStopToken() { return std::make_shared<std::atomic<bool>>(false); }

// One capture thread over an opened link. The link is handed over at Start; the worker reads it
// until the stop token is set, RequestStop is called or the link fails. A token that was set
// before Start stops the worker at once. Join waits for the thread; the destructor stops and joins.
class CaptureWorker {
public:
    static constexpr int kPollStepMs = 100;

    CaptureWorker() = default;
    ~CaptureWorker();
    CaptureWorker(const CaptureWorker&) = delete;
    CaptureWorker& operator=(const CaptureWorker&) = delete;

    void Start(std::unique_ptr<RawLink> link, StopToken stop, FrameHandler onFrame);
    void RequestStop() { m_ownStop = true; }
    void Join();
    // True once the thread has left its loop.
    bool Finished() const { return m_finished; }

private:
    void run();

    std::unique_ptr<RawLink> m_link;
    StopToken m_stop;
    FrameHandler m_onFrame;
    std::atomic<bool> m_ownStop{false};
    std::atomic<bool> m_finished{false};
    std::thread m_thread;
};

}  // namespace plat
