// What comes back on the TCP link as enciphered frames: the frame reader over the link, the
// deciphering, and every reader of a deciphered reply (browse reports of both dialects, I/O data,
// attributes). The first byte chooses how the rest is taken: as bytes on the link (with the read
// size), as one frame, or as a deciphered body.
#include "fuzz_memory_link.h"
#include "quenlo/link/browse_report.h"
#include "quenlo/link/link_io.h"
#include "quenlo/link/link_settings.h"
#include "quenlo/link/reply_readers.h"

using namespace quenlo;

namespace {

void readBody(const Bytes& body)
{
    for (Dialect d : {Dialect::First, Dialect::Second}) {
        BrowseReport r = ReadBrowseReport(d, body);
        if (r.record && r.record->macId != r.mac)
            __builtin_trap();
    }
    if (body.size() > 1) {
        const InputReply a = ReadInputReply(body.data() + 1, body.size() - 1, false);
        const InputReply b = ReadInputReply(body.data() + 1, body.size() - 1, true);
        const AttributeReply c = ReadAttributeReply(body.data() + 1, body.size() - 1);
        if (a.data.size() > body.size() || b.data.size() > body.size() || c.data.size() > body.size())
            __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    static const CipherKey key = DefaultCipherKey();
    const uint8_t mode = data[0] % 3;
    const uint8_t* rest = data + 2;
    const size_t n = size - 2;
    if (mode == 0) {
        // The bytes as they arrive on the link, in pieces of data[1] bytes.
        MemoryLink link(rest, n, data[1]);
        for (int i = 0; i < 8; ++i) {
            SecuredRead r = ReadSecuredFrame(link, plat::DeadlineIn(0), 64);
            if (r.end != ReadEnd::Ok)
                break;
            Bytes body;
            SecuredSumRight(r.frame.data(), r.frame.size());
            if (r.headerValid && OpenSecuredFrame(key, r.frame, &body) == SecuredError::None)
                readBody(body);
        }
        MemoryLink plain(rest, n, data[1]);
        Bytes reply;
        ReadPlainReply(plain, data[1] & 1 ? PlainForm::Short : PlainForm::Dialect2, 1200, &reply);
    } else if (mode == 1) {
        Bytes body;
        if (OpenSecuredFrame(key, rest, n, &body) == SecuredError::None)
            readBody(body);
    } else {
        readBody(Bytes(rest, rest + n));
    }
    return 0;
}
