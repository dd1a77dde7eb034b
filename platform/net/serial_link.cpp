#include "serial_link.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace plat {
namespace {

bool speedOf(int baud, speed_t* speed)
{
    switch (baud) {
    case 9600: *speed = B9600; return true;
    case 19200: *speed = B19200; return true;
    case 38400: *speed = B38400; return true;
    case 57600: *speed = B57600; return true;
    case 115200: *speed = B115200; return true;
    default: return false;
    }
}

// Raw mode at the speed: 8N1, receiver on, modem lines ignored, no flow control of either kind,
// reads that return at once (the waiting is poll's).
bool setRaw(int fd, speed_t speed)
{
    termios t{};
    if (tcgetattr(fd, &t) != 0)
        return false;
    cfmakeraw(&t);
    t.c_iflag &= ~tcflag_t(IXON | IXOFF | IXANY);
    t.c_cflag &= ~tcflag_t(CSIZE | PARENB | CSTOPB | CRTSCTS);
    t.c_cflag |= CS8 | CREAD | CLOCAL;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    if (cfsetispeed(&t, speed) != 0 || cfsetospeed(&t, speed) != 0)
        return false;
    if (tcsetattr(fd, TCSANOW, &t) != 0)
        return false;
    // tcsetattr succeeds when any one setting took: read back what the line holds now.
    termios now{};
    return tcgetattr(fd, &now) == 0 && (now.c_lflag & (ICANON | ECHO | ISIG)) == 0 && (now.c_iflag & IXON) == 0
        && (now.c_cflag & CSIZE) == CS8 && (now.c_cflag & PARENB) == 0;
}

}  // namespace

SerialLink::OpenStatus SerialLink::Open(const std::string& device, int baud)
{
    Close();
    DropBuffered();  // nothing of an earlier opening is read on this one
    speed_t speed = B0;
    if (!speedOf(baud, &speed))
        return OpenStatus::SetupFailed;
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return OpenStatus::CannotOpen;
    // Exclusive: a second open of the line by anyone but root fails while this one holds it.
    if (!isatty(fd) || ioctl(fd, TIOCEXCL) != 0 || !setRaw(fd, speed) || tcflush(fd, TCIOFLUSH) != 0) {
        ::close(fd);
        return OpenStatus::SetupFailed;
    }
    m_fd = fd;
    return OpenStatus::Ok;
}

void SerialLink::Close()
{
    if (m_fd < 0)
        return;
    const int fd = m_fd;
    m_fd = -1;  // never closed twice: the number may be reused at once
    ::close(fd);
}

bool SerialLink::Purge()
{
    DropBuffered();  // what was read from the line and not yet taken goes with what waits there
    return m_fd >= 0 && tcflush(m_fd, TCIOFLUSH) == 0;
}

DescriptorLink::Step SerialLink::ReadStep(uint8_t* data, size_t capacity, bool hungUp)
{
    const ssize_t n = ::read(m_fd, data, capacity);
    if (n > 0)
        return {long(n)};
    // In raw mode a read of nothing is no end of file; it is one only after the line hung up.
    if (n == 0 || errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
        return {0, hungUp ? LinkStatus::Closed : LinkStatus::Ok};
    return {0, errno == EIO ? LinkStatus::Closed : LinkStatus::Failed};
}

DescriptorLink::Step SerialLink::WriteStep(const uint8_t* data, size_t size, bool)
{
    const ssize_t n = ::write(m_fd, data, size);
    if (n >= 0)
        return {long(n)};
    if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
        return {};
    return {0, errno == EIO ? LinkStatus::Closed : LinkStatus::Failed};
}

}  // namespace plat
