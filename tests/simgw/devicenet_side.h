// The simulated gateway's DeviceNet side: enciphered frames on TCP 18801 in either dialect (browse,
// goodbye, I/O data, attributes, I/O length, scan-list save), the second dialect's plain frames
// (configuration transfer, mode query and switch, remote reset, run mode) and the first dialect's
// run-mode query, the serial line on a pseudo-terminal, and the Modbus TCP search on UDP. The main
// loop hands it the bytes of every TCP connection first, its own descriptors, and its due sends.
#pragma once

#include "devicenet_network.h"
#include "simgw.h"

#include <deque>
#include <memory>

struct pollfd;
struct sockaddr_in;

namespace simgw {

class SerialLine;

enum class DnTake {
    NotMine,  // a first-dialect frame for the configuration service
    Wait,     // an incomplete frame: more bytes are needed
    Done,     // one frame taken (answered or not)
    Close,    // close the connection now
};

// The fault switches, with a count of requests per command.
class DnFaults {
public:
    explicit DnFaults(const std::vector<DnFault>& faults) : m_faults(faults) {}
    // The request number (from 1) of this command on this medium.
    int Next(DnMedium m, int command);
    // The fault bits that hit reply `which` of command (its request number, or a report's MAC id).
    uint32_t Lookup(DnMedium m, int command, int which) const;
    static std::string Names(uint32_t kinds);

private:
    std::vector<DnFault> m_faults;
    std::map<std::pair<int, int>, int> m_counts;
};

// The Modbus TCP model's configuration as its plain frames write and read it.
struct Dialect2State {
    bool slave = false;         // the DeviceNet role in force
    bool pendingSlave = false;  // the role after the next remote reset
    std::array<uint8_t, 12> scanner{};  // as the 17 reply: 17 00 09, settings, sum
    std::array<uint8_t, 63> settings{};  // as the 33 and 24 replies (bytes 4-39 kept)
    std::map<int, Bytes> pages;          // written node-table pages by number
};

// State shared by the TCP side and the serial line.
struct DnContext {
    DnContext(const Options& o, Log& log, Service& firstDialect, std::deque<Scheduled>& scheduled);

    int GatewayAddress() const;
    GatewayReportData ReportData() const;
    // Queues frame on fd behind what is queued there already (behind false: at once, between
    // what is queued), after delayMs; cut short, split, trickled, left out or replaced by a close
    // as the fault bits say. sentNote: logged once its last byte has gone out.
    void Queue(int fd, Bytes frame, uint32_t faults, int delayMs = 0, bool behind = true, std::string sentNote = {});
    // Drops what is queued on fd (a goodbye ends a browse).
    void Cancel(int fd);

    const Options& o;
    const DnOptions& dn;
    Log& log;
    Service& firstDialect;
    std::deque<Scheduled>& scheduled;
    DnNetwork network;
    DnFaults faults;
    Dialect2State d2;
    std::map<uint8_t, int> refuse;
    std::map<int, Clock::time_point> cursor;  // per descriptor: when its last queued byte goes out
};

class DeviceNetSide {
public:
    DeviceNetSide(const Options& o, Log& log, Service& firstDialect, std::deque<Scheduled>& scheduled);
    ~DeviceNetSide();

    // Checks the network against the gateway's address and opens the serial line when asked.
    bool Start(std::string* error);

    // Takes the next frame from a TCP connection's bytes; requests counts the connection's requests.
    DnTake Take(int fd, Bytes& in, int& requests);
    // A connection has gone: forget its queue.
    void Forget(int fd);

    // The serial line's descriptor, its input, and due sends meant for it (false: not its own).
    void AddPollFds(std::vector<pollfd>& fds) const;
    bool OnReadable(int fd);
    bool SendScheduled(const Scheduled& s);

    // A UDP datagram on the service port: true when it was the Modbus TCP search (answered here).
    bool UdpRequest(int udpFd, const uint8_t* data, size_t n, const sockaddr_in& from);

private:
    DnTake handleSecured(int fd, const Bytes& frame, int number);
    void browse(int fd, const Bytes& body, int number);
    DnTake handlePlain(int fd, const Bytes& frame, int number);
    Bytes dialect2Reply(const Bytes& q, uint32_t faults);
    Bytes statusReply(uint8_t cmd, uint8_t status) const;
    bool refused(uint8_t cmd);

    DnContext m_ctx;
    std::unique_ptr<SerialLine> m_serial;
};

}  // namespace simgw
