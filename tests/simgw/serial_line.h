// The gateway's serial line on a pseudo-terminal: frames FE, command, parameters, for some
// commands a sum ((command + parameters) mod 256), FD; no escaping. The simulator keeps the slave
// end open itself, so the line stays up while the program under test opens and closes it.
#pragma once

#include "devicenet_side.h"

namespace simgw {

class SerialLine {
public:
    explicit SerialLine(DnContext& ctx) : m_ctx(ctx) {}
    ~SerialLine();
    SerialLine(const SerialLine&) = delete;
    SerialLine& operator=(const SerialLine&) = delete;

    // Opens the pair, sets the slave's line (raw unless asked otherwise, 115200 8N1) and writes the
    // slave's path into the link file.
    bool Open(std::string* error);
    int Fd() const { return m_master; }
    const std::string& Path() const { return m_path; }
    void OnReadable();
    void Send(const Scheduled& s);

private:
    void handle(const Bytes& frame);
    void reply(uint8_t cmd, Bytes params, uint32_t kinds, int delayMs = 0);
    void browse(const Bytes& frame, int number);
    std::string lineSettings() const;
    void hangUp();

    DnContext& m_ctx;
    int m_master = -1;
    int m_slave = -1;
    std::string m_path;
    Bytes m_in;
    int m_requests = 0;
};

}  // namespace simgw
