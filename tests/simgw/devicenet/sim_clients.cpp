/*
 * Implements the tests' clients for the simulated gateway. TestLink wraps one descriptor, a
 * loopback TCP socket after Connect or a pseudo-terminal after OpenPty, and m_socket picks
 * send/recv or read/write for every helper; before either call m_fd is -1 and reads return empty.
 * Reads go through readBounded, which stops once n bytes have come, and readQuiet, which stops
 * after a quiet gap; both are driven by poll against a deadline. Secured frames are 0x0D, a
 * big-endian LEN, AES-128-CBC ciphertext without padding and an 8-bit sum; Seal builds them and
 * Decipher strips them.
 */
#include "sim_clients.h"

#include <openssl/evp.h>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace simtest {
namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds until end, clamped at zero: poll treats a negative timeout as waiting forever, so a
// passed deadline must become 0, which checks once without waiting.
int msLeft(Clock::time_point end)
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    return ms < 0 ? 0 : int(ms);
}

// Reads from fd until n bytes arrived, the deadline passed, or the peer is gone.
Frame readBounded(int fd, size_t n, int timeoutMs, bool socket)
{
    Frame out;
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (fd >= 0 && out.size() < n) {
        pollfd p{fd, POLLIN, 0};
        // A poll that returns 0 (deadline) or -1 ends the read with whatever has come; so does a
        // read that returns 0 or less (end of stream or error).
        if (::poll(&p, 1, msLeft(end)) <= 0)
            break;
        uint8_t buf[4096];
        // Asking for no more than is still missing leaves any bytes past n in the descriptor for
        // the next read; e.g. n = 10 with 4 already read asks for 6.
        const size_t want = std::min(sizeof buf, n - out.size());
        const ssize_t got = socket ? ::recv(fd, buf, want, 0) : ::read(fd, buf, want);
        if (got <= 0)
            break;
        out.insert(out.end(), buf, buf + got);
    }
    return out;
}

// Reads until nothing more has come for quietMs (or the peer is gone), for at most 10 s.
Frame readQuiet(int fd, int quietMs, bool socket)
{
    Frame out;
    // The 10 s cap keeps a peer that never pauses from holding the test; each poll waits only
    // quietMs, so a gap of that length ends the read.
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (fd >= 0 && Clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, quietMs) <= 0)
            break;
        uint8_t buf[4096];
        const ssize_t got = socket ? ::recv(fd, buf, sizeof buf, 0) : ::read(fd, buf, sizeof buf);
        if (got <= 0)
            break;
        out.insert(out.end(), buf, buf + got);
    }
    return out;
}

bool writeAll(int fd, const Frame& bytes, bool socket)
{
    size_t done = 0;
    while (fd >= 0 && done < bytes.size()) {
        // MSG_NOSIGNAL makes a send on a closed connection fail with an error instead of raising
        // SIGPIPE, which would end the test process.
        const ssize_t n = socket ? ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL)
                                 : ::write(fd, bytes.data() + done, bytes.size() - done);
        // A short write loops for the rest; zero or an error gives false, and an fd of -1 gives
        // false even for an empty frame.
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return fd >= 0;
}

Frame cbc(bool encipher, const Frame& in, const Key& key)
{
    // Padding is switched off below, so the input must be whole 16-byte blocks and the output has
    // the same length; the extra 16 bytes only give EVP room, and the resize trims to what it
    // wrote.
    Frame out(in.size() + 16);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int n1 = 0, n2 = 0;
    // The same routine serves both ways, encipher selecting the direction; the IV restarts on
    // every call, so each frame is enciphered on its own.
    EVP_CipherInit_ex(ctx, EVP_aes_128_cbc(), nullptr, key.key, key.iv, encipher);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    EVP_CipherUpdate(ctx, out.data(), &n1, in.data(), int(in.size()));
    EVP_CipherFinal_ex(ctx, out.data() + n1, &n2);
    EVP_CIPHER_CTX_free(ctx);
    out.resize(size_t(n1 + n2));
    return out;
}

}  // namespace

// A function-local static, built on first call and shared by every default argument that names it.
const Key& DefaultKey()
{
    static const Key k = {
        {'K', 'e', 'l', 'v', 'a', 'r', 'o', 't', 'e', 'k', 'B', 'r', 'e', 'v', 'a', 'n'},
        {0x0F, 0x1E, 0x2D, 0x3C, 0x4B, 0x5A, 0x69, 0x78, 0x87, 0x96, 0xA5, 0xB4, 0xC3, 0xD2, 0xE1, 0xF0}};
    return k;
}

// The sum wraps modulo 256: 0xFF + 0x02 gives 0x01.
uint8_t Sum8(const uint8_t* p, size_t n)
{
    unsigned s = 0;
    for (size_t i = 0; i < n; ++i)
        s += p[i];
    return uint8_t(s);
}

Frame Decipher(const Frame& frame, const Key& key)
{
    // A frame is 0x0D, two LEN bytes, ciphertext and one sum byte, so fewer than 4 + 16 bytes
    // cannot hold a block and yield an empty result.
    if (frame.size() < 4 + 16)
        return {};
    // Ciphertext starts after the 3-byte header; the sum and any partial block are dropped: a
    // 36-byte frame gives (36 - 4) / 16 * 16 = 32 bytes. LEN is not read, so both dialects
    // decipher alike.
    const size_t l = (frame.size() - 4) / 16 * 16;
    return cbc(false, Frame(frame.begin() + 3, frame.begin() + 3 + long(l)), key);
}

Frame Seal(const Frame& plain, int dialect, const Key& key)
{
    Frame padded = plain;
    // Zero-pads to whole blocks: 5 bytes become 16, 16 stay 16, 17 become 32.
    padded.resize((plain.size() + 15) / 16 * 16, 0);
    const Frame c = cbc(true, padded, key);
    // The second dialect's LEN also counts the sum byte: for 16 ciphertext bytes LEN is 0x0010 in
    // the first dialect and 0x0011 in the second, while the frame is 3 + 16 + 1 = 20 bytes either
    // way.
    const size_t len = c.size() + (dialect == 2 ? 1 : 0);
    Frame f{0x0D, uint8_t(len >> 8), uint8_t(len)};
    f.insert(f.end(), c.begin(), c.end());
    // The sum covers the header and the ciphertext, every byte before it.
    f.push_back(Sum8(f.data(), f.size()));
    return f;
}

TestLink::~TestLink()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool TestLink::Connect(int port)
{
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Each opener sets m_socket, since it decides whether Send and the reads use send/recv or
    // read/write.
    m_socket = true;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return m_fd >= 0 && ::connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
}

bool TestLink::OpenPty(const std::string& path, bool raw)
{
    m_fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    m_socket = false;
    if (m_fd < 0)
        return false;
    if (!raw)
        return true;
    // cfmakeraw turns off line editing, echo and byte translation so frames pass unchanged; the
    // speed is applied with the same tcsetattr call.
    termios t{};
    if (::tcgetattr(m_fd, &t) != 0)
        return false;
    ::cfmakeraw(&t);
    ::cfsetspeed(&t, B115200);
    return ::tcsetattr(m_fd, TCSANOW, &t) == 0;
}

// These wrappers pass m_socket so the same helpers serve both TCP and the pty.
bool TestLink::Send(const Frame& bytes) { return writeAll(m_fd, bytes, m_socket); }
Frame TestLink::Read(size_t n, int timeoutMs) { return readBounded(m_fd, n, timeoutMs, m_socket); }
Frame TestLink::ReadExpectingSilence(int windowMs) { return readQuiet(m_fd, windowMs, m_socket); }

Frame TestLink::ReadReply(size_t n)
{
    Frame out = Read(n);
    // The quiet tail is appended so that a test comparing against the expected n bytes sees any
    // surplus as a mismatch.
    const Frame more = readQuiet(m_fd, kQuietAfterMs, m_socket);
    out.insert(out.end(), more.begin(), more.end());
    return out;
}

Frame TestLink::ReadSecuredFrames(int dialect, size_t count)
{
    // One deadline covers all count frames; msLeft hands each read only what remains of it.
    const auto end = Clock::now() + std::chrono::milliseconds(kHangGuardMs);
    Frame out;
    for (size_t i = 0; i < count; ++i) {
        const Frame header = Read(3, msLeft(end));
        // Header bytes are kept even when fewer than 3 came, so the caller sees the truncated
        // frame.
        out.insert(out.end(), header.begin(), header.end());
        if (header.size() < 3)
            break;
        const size_t len = (size_t(header[1]) << 8) | header[2];
        // The second dialect's LEN already includes the sum byte and the first's does not: LEN 16
        // means 17 more bytes in the first dialect, and LEN 17 means 17 in the second.
        const size_t rest = dialect == 2 ? len : len + 1;
        const Frame body = Read(rest, msLeft(end));
        out.insert(out.end(), body.begin(), body.end());
        if (body.size() < rest)
            break;
    }
    const Frame more = readQuiet(m_fd, kQuietAfterMs, m_socket);
    out.insert(out.end(), more.begin(), more.end());
    return out;
}

Frame TestLink::ReadSecured(int dialect, int timeoutMs)
{
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    Frame f = Read(3, timeoutMs);
    // A first byte other than 0x0D, or a short header, gives an empty frame; the body gets the
    // rest of the same deadline.
    if (f.size() < 3 || f[0] != 0x0D)
        return {};
    const size_t len = (size_t(f[1]) << 8) | f[2];
    const Frame body = Read(dialect == 2 ? len : len + 1, msLeft(end));
    f.insert(f.end(), body.begin(), body.end());
    // Only a whole frame is returned; a short body discards everything read.
    return f.size() == 3 + (dialect == 2 ? len : len + 1) ? f : Frame{};
}

bool TestLink::PeerGone(int timeoutMs)
{
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < end) {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, msLeft(end)) <= 0)
            return false;
        // On the pty a hangup shows as POLLHUP or POLLERR; on a socket, closure shows as recv
        // returning 0.
        if (!m_socket && (p.revents & (POLLHUP | POLLERR)))
            return true;
        uint8_t buf[256];
        // Arriving data is read and dropped, and polling resumes until the deadline; EAGAIN and
        // EINTR do not count as the peer being gone.
        const ssize_t n = m_socket ? ::recv(m_fd, buf, sizeof buf, 0) : ::read(m_fd, buf, sizeof buf);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
            return true;
    }
    return false;
}

std::vector<UdpReply> UdpExchange(const Frame& request, const char* to, int localPort, size_t expected,
                                  bool broadcast, int listenPort)
{
    std::vector<UdpReply> out;
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (broadcast)
        ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(uint16_t(localPort));
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Another socket may stand where the answers are to go.
    int listen = fd;
    // With listenPort set, answers are awaited on a second socket bound there, while the request
    // still leaves from localPort.
    if (listenPort > 0) {
        listen = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in l = local;
        l.sin_port = htons(uint16_t(listenPort));
        ::bind(listen, reinterpret_cast<sockaddr*>(&l), sizeof l);
    }
    sockaddr_in dst{};
    dst.sin_family = AF_INET;
    // The request always goes to port 18800 at the address in to.
    dst.sin_port = htons(18800);
    ::inet_pton(AF_INET, to, &dst.sin_addr);
    // If the bind to localPort or the send fails, nothing is received and the result is empty.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0
        && ::sendto(fd, request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&dst), sizeof dst) > 0) {
        // One answer within timeoutMs; false when none came.
        const auto receive = [&](int timeoutMs) {
            pollfd p{listen, POLLIN, 0};
            if (::poll(&p, 1, timeoutMs) <= 0)
                return false;
            uint8_t buf[512];
            sockaddr_in from{};
            socklen_t fl = sizeof from;
            const ssize_t n = ::recvfrom(listen, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fl);
            if (n < 0)
                return false;
            // Each answer keeps its bytes and its source port, converted to host order.
            out.push_back({Frame(buf, buf + n), ntohs(from.sin_port)});
            return true;
        };
        const auto end = Clock::now() + std::chrono::milliseconds(kHangGuardMs);
        // Answers are gathered until expected have come or the shared deadline passes; with
        // expected 0 this loop takes nothing.
        while (out.size() < expected && receive(msLeft(end))) {
        }
        // Further answers are then taken while each arrives within kQuietAfterMs, so one answer
        // too many appears in the result.
        while (receive(TestLink::kQuietAfterMs)) {
        }
    }
    if (listen != fd)
        ::close(listen);
    ::close(fd);
    return out;
}

bool SimFixture::StartSim(std::vector<std::string> args, int dialect)
{
    // The network and dialect switches go before the caller's arguments.
    args.insert(args.begin(), {"--dn-net", GOLDEN_NETWORK, "--dialect", std::to_string(dialect)});
    return sim.Start(args);
}

bool SimFixture::StartSimWithSerial(std::vector<std::string> args, std::string* pty)
{
    // The serial variant fixes model 69 and disables TCP and UDP, so only the pty carries traffic.
    args.insert(args.begin(), {"--dn-net", GOLDEN_NETWORK, "--model", "69", "--no-tcp", "--no-udp"});
    return sim.StartWithSerial(args, pty);
}

std::string SimFixture::LogLine(const std::vector<std::string>& needles, int timeoutMs)
{
    // The wait's result is not checked: an empty string tells the caller that no line held every
    // needle.
    sim.WaitForLog(needles, timeoutMs);
    const auto lines = sim.LogLines(needles);
    return lines.empty() ? std::string() : lines.back();
}

}  // namespace simtest
