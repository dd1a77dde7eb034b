// A serial line as a byte link: the device opened exclusively in raw mode (no echo, no canonical
// mode, no XON/XOFF or hardware flow control, no translation of CR or NL, 8 data bits, no
// parity, one stop bit, the receiver on and the modem lines ignored), reads and writes bounded by
// their deadlines with poll(). Without raw mode the line discipline would change or swallow
// bytes such as 0x0D, 0x11 and 0x13 that the frames carry.
#pragma once

#include "platform/net/byte_link.h"

#include <string>

namespace plat {

class SerialLink : public DescriptorLink {
public:
    enum class OpenStatus {
        Ok,
        CannotOpen,   // no such device, no access, or another program holds it
        SetupFailed,  // it opened, but a line setting was refused (it is closed again)
    };

    SerialLink() = default;
    ~SerialLink() override { Close(); }
    SerialLink(const SerialLink&) = delete;
    SerialLink& operator=(const SerialLink&) = delete;

    // Opens the device (e.g. "/dev/ttyS0", "/dev/ttyUSB0") at one of the baud rates 9600, 19200,
    // 38400, 57600 or 115200 and empties both queues. A line open before is closed first.
    OpenStatus Open(const std::string& device, int baud);
    bool IsOpen() const override { return m_fd >= 0; }
    void Close() override;
    // Throws away what waits in either queue, and what was read from the line and not yet taken;
    // false when the line refused.
    bool Purge();

protected:
    int descriptor() const override { return m_fd; }
    Step ReadStep(uint8_t* data, size_t capacity, bool hungUp) override;
    Step WriteStep(const uint8_t* data, size_t size, bool dontRoute) override;

private:
    int m_fd = -1;
};

}  // namespace plat
