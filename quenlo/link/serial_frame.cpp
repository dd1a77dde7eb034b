/*
 * Builds the serial request frames, finds a reply's start among the bytes read and cuts the browse
 * stream into reports. Requests without a sum are literal byte lists. Those with a path or data go
 * through summed. SerialReportStream keeps up to kCapacity bytes. Callers Append what arrived and
 * call Next until it gives nullopt, then append more. Next removes only whole reports, or bytes
 * that begin none, so a report split across reads is completed by the next Append.
 */
#include "serial_frame.h"

namespace quenlo {
namespace {

// FE command body sum FD, the sum over command and body.
Bytes summed(uint8_t command, const Bytes& body)
{
    Bytes f;
    f.reserve(body.size() + 4);
    f.push_back(kSerialStart);
    f.push_back(command);
    f.insert(f.end(), body.begin(), body.end());
    // The sum starts after FE, so it covers only the command and body.
    f.push_back(Sum8(f.data() + 1, f.size() - 1));
    f.push_back(kSerialEnd);
    return f;
}

}  // namespace

void AppendAttributePath(Bytes& b, const AttributePath& p)
{
    b.push_back(p.mac);
    // Each value goes low byte first. For example, class 0x0123 becomes 23 01.
    for (uint16_t v : {p.cls, p.instance, p.attribute}) {
        b.push_back(uint8_t(v));
        b.push_back(uint8_t(v >> 8));
    }
}

Bytes SerialDeviceTypeQuery() { return {kSerialStart, kSerialDeviceType, 0x00, 0x02, kSerialEnd}; }
Bytes SerialBrowseRequest(uint8_t mac, uint8_t baud) { return {kSerialStart, LINKCMD_BROWSE, mac, baud, kSerialEnd}; }
Bytes SerialGoodbye() { return {kSerialStart, LINKCMD_GOODBYE, kSerialEnd}; }
Bytes SerialSaveScanList() { return {kSerialStart, LINKCMD_SAVE_SCAN_LIST, kSerialEnd}; }
Bytes SerialInputRequest(uint8_t command, uint8_t mac) { return {kSerialStart, command, mac, kSerialEnd}; }

Bytes SerialPollOutputRequest(uint8_t mac, const uint8_t* data, size_t size)
{
    // The count is one byte, so 256 would wrap to 0.
    if (size > 255)
        return {};
    Bytes body{mac, uint8_t(size)};
    body.insert(body.end(), data, data + size);
    return summed(LINKCMD_POLL_OUTPUT, body);
}

Bytes SerialReadAttributeRequest(const AttributePath& path)
{
    Bytes body;
    AppendAttributePath(body, path);
    return summed(LINKCMD_READ_ATTRIBUTE, body);
}

Bytes SerialWriteAttributeRequest(const AttributePath& path, const uint8_t* data, size_t size)
{
    if (size > 255)
        return {};
    Bytes body;
    AppendAttributePath(body, path);
    body.push_back(uint8_t(size));
    body.insert(body.end(), data, data + size);
    return summed(LINKCMD_WRITE_ATTRIBUTE, body);
}

std::optional<size_t> FindSerialReply(const uint8_t* data, size_t size, uint8_t command)
{
    // Starts at 1 because the command must follow an FE. For example, 00 FE 02 05 with command 02
    // gives 3, the index of 05.
    for (size_t i = 1; i < size; ++i) {
        if (data[i] == command && data[i - 1] == kSerialStart)
            return i + 1;
    }
    return std::nullopt;
}

uint8_t SerialDeviceTypeOf(const uint8_t* data, size_t size)
{
    const auto at = FindSerialReply(data, size, kSerialDeviceType);
    // A match at the very end of the bytes has no type byte and gives 0.
    return at && *at < size ? data[*at] : 0;
}

size_t SerialReportStream::Append(const uint8_t* data, size_t size)
{
    // For example, with 1000 bytes buffered and 100 offered, only 24 are taken; the caller must
    // offer the other 76 again.
    const size_t n = std::min(size, kCapacity - m_buffer.size());
    m_buffer.insert(m_buffer.end(), data, data + n);
    return n;
}

std::optional<SerialReport> SerialReportStream::Next()
{
    auto drop = [this](size_t n) { m_buffer.erase(m_buffer.begin(), m_buffer.begin() + long(n)); };
    for (;;) {
        size_t start = 0;
        // Bytes before the first FE are discarded.
        while (start < m_buffer.size() && m_buffer[start] != kSerialStart)
            ++start;
        drop(start);
        const Bytes& b = m_buffer;
        if (b.size() < 2)
            return std::nullopt;
        // The size of the report that starts here, once enough of it is there to tell.
        size_t size = 0;
        if (b[1] == kSerialNodeReport) {
            if (b.size() < 4)
                return std::nullopt;
            // A node report's fourth byte picks its size: 00 gives 14 bytes with identity, FF
            // gives 6 bytes for an empty MAC id. Any other value gives 0, which is treated as not
            // a report.
            size = b[3] == 0x00 ? 14 : b[3] == 0xFF ? 6 : 0;
        } else if (b[1] == LINKCMD_BROWSE_END) {
            size = 3;
        }
        // A report not yet whole is left in the buffer untouched.
        if (size != 0 && b.size() < size)
            return std::nullopt;
        // Only the FE is dropped, so an FE inside the rejected bytes can still start the next
        // report.
        if (size == 0 || b[size - 1] != kSerialEnd) {
            drop(1);  // not a report: look for the next start byte
            continue;
        }
        SerialReport r;
        if (b[1] == LINKCMD_BROWSE_END) {
            r.kind = SerialReport::End;
        } else {
            r.mac = b[2];
            r.kind = size == 14 ? SerialReport::Node : SerialReport::Empty;
            if (r.kind == SerialReport::Node) {
                // Identity fields are big-endian here, unlike an attribute path.
                r.vendorId = uint16_t((b[4] << 8) | b[5]);
                r.deviceType = uint16_t((b[6] << 8) | b[7]);
                r.productCode = uint16_t((b[8] << 8) | b[9]);
                r.major = b[10];
                r.minor = b[11];
            }
        }
        drop(size);
        return r;
    }
}

}  // namespace quenlo
