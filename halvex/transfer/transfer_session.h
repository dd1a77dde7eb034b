// What a configuration download and upload share: the screen they report to (status lines,
// check marks, the start button, message boxes), the DCP and UDP steps on the picked device
// behind one small interface, the TCP link with its bounded connect, the pacing, the restores
// and the transfer-started flag.
#pragma once

#include "gateway/device_query.h"
#include "halvex/gateway/block_records.h"
#include "gateway/gateway_identity.h"
#include "gateway/gateway_link.h"
#include "platform/core/pause.h"
#include "platform/core/prompt_types.h"

#include <QString>

#include <array>

namespace gw {

// Status lines and check-mark places of the transfer dialogs, by control id.
enum TransferLine : int {
    kLineHeadline = 131,
    kLineResult = 132,
    kLineEthernet = 200,
    kLineDeviceNet = 172,
    kLineSlaves = 173,
};
enum TransferCheck : int {
    kCheckEthernet = 101,
    kCheckDeviceNet = 102,
    kCheckSlaves = 103,
};

// Where a transfer shows its progress and asks its questions.
class TransferScreen {
public:
    virtual ~TransferScreen() = default;
    virtual void SetLine(int line, const QString& text) = 0;
    virtual void ShowCheck(int place, bool shown) = 0;
    virtual void EnableStartButton(bool enabled) = 0;
    // A message box with a string-table text, or with a literal text when textId is 0;
    // returns plat::IDOK, IDCANCEL, IDYES or IDNO.
    virtual int Message(int textId, const QString& literal, plat::Buttons buttons) = 0;
};

// The steps on the picked device that go by DCP and by the UDP information service. Each
// reports its own failures to the user and says whether it went through; the transfer goes on
// regardless, except after a failed query.
class DeviceSteps {
public:
    virtual ~DeviceSteps() = default;
    virtual bool AssignTemporaryStationName() = 0;
    virtual bool RestoreStationName() = 0;
    virtual bool RestoreIpParameters() = 0;
    // What the query learned: its status kept apart from the reply's values (a role byte of 80 is
    // a reply like any other).
    virtual DeviceModeResult QueryDeviceMode() = 0;
};

// The picked gateway, as the device selection left it.
struct TransferTarget {
    QByteArray deviceIp;               // address the transfer connects to
    PickedAddresses picked;            // addresses an upload keeps in the configuration
    std::array<uint8_t, 6> browsedMac{};  // bytes 27-32 of the Ethernet-parameters frame
};

struct TransferOptions {
    uint16_t port = kServicePort;
    // Bound of the non-blocking connect.
    int connectTimeoutMs = 2000;
    // Send and receive time-out of every exchange (2000 ms in the download, 10000 ms in the upload).
    int ioTimeoutMs = 2000;
    uint8_t modelCode100 = GatewayIdentity::kDefaultModelCode100;
};

// How a failed step ends a transfer's attempt: the link is closed, the gateway given its 2 s, its
// name (and IP parameters) restored, and (after a step of a started transfer) the transfer no
// longer counts as started; the message box and the result line (the wait line cleared) each come
// before or after the restores.
struct FailedStep {
    enum class Restore { Name, NameAndIp };
    enum class Tell { BeforeRestore, AfterRestore };
    Restore restore = Restore::NameAndIp;
    int messageId = 0;  // 0: no message box
    Tell message = Tell::AfterRestore;
    int resultId = 0;   // 0: the status lines stay as they are
    Tell result = Tell::AfterRestore;
    bool started = true;  // the step belongs to a started transfer
};

class TransferSession {
public:
    TransferSession(TransferScreen& screen, DeviceSteps& device, TransferTarget target, TransferOptions options);
    virtual ~TransferSession() = default;
    TransferSession(const TransferSession&) = delete;
    TransferSession& operator=(const TransferSession&) = delete;

    // A transfer is under way (it may be waiting in a pause, where timers and sockets still run).
    bool running() const { return m_running; }
    // Set once the connection stage is passed; cleared by the failures that restore at once.
    bool transferStarted() const { return m_bTransferStarted; }
    bool linkOpen() const { return m_link.IsConnected(); }
    // The dialog's Close: when a transfer was started, closes the link if it is still open and
    // restores the gateway's station name and IP parameters. False while a transfer runs: the
    // dialog must stay open then.
    bool OnClose();

    // Sum of the pacing waits taken so far (before scaling), for measurements.
    long long pacedMs() const { return m_pacedMs; }
    // The waits as measured: their number and sum, the shortest, and the least by which one
    // outlasted its scaled length (below 0 if one ended early). The last two are 0 without waits.
    int waits() const { return m_waits; }
    double waitedMs() const { return m_waitedMs; }
    double shortestWaitMs() const { return m_shortestWaitMs; }
    double leastWaitMarginMs() const { return m_leastWaitMarginMs; }

protected:
    // Marks the session running for its lifetime; a second Run while one runs is refused.
    class RunGuard : public plat::ReentryGuard {
    public:
        explicit RunGuard(TransferSession& s) : ReentryGuard(s.m_running) {}
    };

    // Every pacing wait of the exchange: the gateway needs them.
    void Pace(int ms);
    // Connects within the bound; false when the address is not one or no connection came up.
    bool Connect();
    void SetLine(int line, int textId);
    // The attempt's end on the status lines: the wait line cleared, the result shown.
    void ShowResult(int textId);
    void FullRestore();
    void NameRestore();
    // Ends the attempt after a failed step.
    void EndFailedStep(const FailedStep& step);
    template <class Outcome>
    Outcome Fail(const FailedStep& step, Outcome outcome)
    {
        EndFailedStep(step);
        return outcome;
    }
    // Runs the query; true when the gateway answered (its mode and firmware are then in m_query).
    bool QueryDevice();

    TransferScreen& m_screen;
    DeviceSteps& m_device;
    TransferTarget m_target;
    TransferOptions m_options;
    GatewayLink m_link;
    DeviceModeResult m_query;  // what the transfer's query learned
    bool m_bTransferStarted = false;

private:
    bool m_running = false;
    long long m_pacedMs = 0;
    int m_waits = 0;
    double m_waitedMs = 0;
    double m_shortestWaitMs = 0;
    double m_leastWaitMarginMs = 0;
};

}  // namespace gw
