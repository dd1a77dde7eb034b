// The library's state: the one link (serial line or TCP connection), the cipher pair loaded with
// it, the device type learned by the last browse start, the running browse, the deadline of the
// export that runs, and the host's prompt handler. Every export reaches it through
// LinkState::Instance() on the caller's thread; the browse worker touches only the link, and only
// while it runs (the caller's exports stop a cancelled or ended worker, refuse to run beside a live
// one, and stop it before the link is closed or replaced).
#pragma once

#include "platform/net/net_socket.h"
#include "platform/net/serial_link.h"
#include "platform/core/worker.h"
#include "quenlo/api/quenlo.h"
#include "quenlo/link/browse_worker.h"
#include "quenlo/link/link_io.h"
#include "quenlo/link/link_settings.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace quenlo {

enum class LinkKind { None, Serial, Tcp };

// How long a connect to the gateway's service port may take.
inline constexpr int kConnectTimeoutMs = 10000;

class LinkState {
public:
    static LinkState& Instance();
    ~LinkState();

    // Marks an export as running, with the deadline of the whole call budgetMs from now (see
    // CallBudgetMs); a second export entered meanwhile (from a timer during a pause, or another
    // thread) sees entered() false and returns at once.
    class Call {
    public:
        Call(LinkState& state, int budgetMs) : m_state(state), m_entered(!state.m_busy.exchange(true))
        {
            if (m_entered)
                m_state.m_callEnd = plat::DeadlineIn(budgetMs);
        }
        // A new deadline for what follows (a repeated attempt after the user has answered).
        void Renew(int budgetMs)
        {
            if (m_entered)
                m_state.m_callEnd = plat::DeadlineIn(budgetMs);
        }
        ~Call()
        {
            if (m_entered) {
                m_state.m_abandon = false;
                m_state.m_busy = false;
            }
        }
        bool entered() const { return m_entered; }
        Call(const Call&) = delete;
        Call& operator=(const Call&) = delete;

    private:
        LinkState& m_state;
        bool m_entered;
    };

    // Raised (from any thread) while an export runs: that export stops waiting for the gateway's
    // reply and fails. It drops when the export ends; with no export running it is not raised.
    void AbandonWait()
    {
        if (m_busy.load())
            m_abandon = true;
    }
    const std::atomic<bool>& abandon() const { return m_abandon; }
    // What bounds the waits of the export that runs: its deadline, and the give-up flag.
    WaitBound bound() const { return {m_callEnd, &m_abandon}; }

    LinkKind kind() const { return m_link && m_link->IsOpen() ? m_kind : LinkKind::None; }
    // The open link of that kind, or nullptr.
    plat::ByteLink* link(LinkKind kind) const { return this->kind() == kind ? m_link.get() : nullptr; }
    plat::SerialLink* serial() const { return kind() == LinkKind::Serial ? m_serial : nullptr; }
    const std::optional<CipherKey>& cipher() const { return m_cipher; }

    // Opens the serial port of the index (the link open before is closed first): false when the
    // index maps to no device or the port cannot be opened or set up.
    bool OpenSerial(int index);
    // Connects to the gateway's service port (the link open before is closed first): false when
    // the address is not one, the cipher settings are malformed, or the connect fails.
    bool ConnectTcp(const char* ip);
    // Stops a browse, then closes the link; nothing is left that refers to its descriptor.
    void Close();

    // Starts a browse on the open link with this body; a browse still running is stopped first.
    using BrowseBody = std::function<void(plat::Worker::Context&, const std::shared_ptr<BrowseSession>&, plat::ByteLink&)>;
    void StartBrowse(const QuenloBrowseSink* sink, BrowseBody body);
    // No further sink call; the worker delivers nothing more.
    void CancelBrowse();
    // Ends a running browse now (before the link goes away): no further sink call.
    void StopBrowse();
    // Before a request: a worker that was cancelled, or whose end has been delivered, is stopped
    // now, and the link is the request's (the reports a cancelled browse leaves are the request's
    // reader's to skip). False when a browse that was neither cancelled nor ended still runs: the
    // link is the worker's.
    bool SettleBrowse();

    int deviceType = 0;
    int resetResult = 0;

    void SetPrompt(QuenloPromptHandler handler, void* context);
    // Asks the host; Cancel without a handler.
    int Ask(const char* text, int buttons) const;

private:
    LinkState() = default;
    std::atomic<bool> m_busy{false};
    std::atomic<bool> m_abandon{false};
    plat::Deadline m_callEnd{};
    LinkKind m_kind = LinkKind::None;
    std::unique_ptr<plat::ByteLink> m_link;
    plat::SerialLink* m_serial = nullptr;
    std::optional<CipherKey> m_cipher;
    std::unique_ptr<plat::Worker> m_worker;
    std::shared_ptr<BrowseSession> m_session;
    QuenloPromptHandler m_prompt = nullptr;
    void* m_promptContext = nullptr;
};

}  // namespace quenlo
