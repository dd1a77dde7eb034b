// What comes back on the serial line: the browse stream cut into reports (in pieces of the sizes
// the input chooses), the search for a reply among the bytes read, and the readers of the replies.
#include "quenlo/link/browse_report.h"
#include "quenlo/link/reply_readers.h"
#include "quenlo/link/serial_frame.h"

using namespace quenlo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t piece = size_t(data[0] % 32) + 1;
    const uint8_t* bytes = data + 1;
    const size_t n = size - 1;
    SerialReportStream stream;
    size_t at = 0;
    while (at < n) {
        at += stream.Append(bytes + at, std::min(piece, n - at));
        while (auto r = stream.Next()) {
            if (r->kind == SerialReport::Node)
                RecordOfSerialReport(*r);
        }
        if (stream.buffered() > SerialReportStream::kCapacity)
            __builtin_trap();
    }
    SerialDeviceTypeOf(bytes, n);
    for (uint8_t cmd : {uint8_t(0x06), uint8_t(0x07), uint8_t(0x08), kSerialReadAttributeReply, kWriteAttributeReply}) {
        if (const auto found = FindSerialReply(bytes, n, cmd)) {
            if (*found > n)
                __builtin_trap();
            ReadInputReply(bytes + *found, n - *found, true);
            ReadAttributeReply(bytes + *found, n - *found);
        }
    }
    return 0;
}
