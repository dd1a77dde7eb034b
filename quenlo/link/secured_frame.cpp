/*
 * Builds and opens the enciphered link frames. The body gets a two-byte big-endian length, is
 * zero-padded to whole 16-byte blocks and is enciphered with a fresh CipherContext per frame, and
 * an 8-bit sum follows the ciphertext. ReadSecuredHeader sizes an incoming frame from its three
 * header bytes. OpenSecuredFrame then checks that the size matches and deciphers the frame.
 * SecuredSumRight judges the trailing sum separately. The plaintext buffers are overwritten with
 * zeros before returning.
 */
#include "secured_frame.h"

#include "sobrel/sobrel.h"

#include <cstring>

namespace quenlo {
namespace {

// A context holds the expanded key: it is wiped after each message.
struct CipherContext {
    AesContext aes{};
    CipherContext(const CipherKey& k) { AesSetKey(&aes, SOBREL_AES128, SOBREL_MODE_CBC, k.key.data(), k.iv.data()); }
    ~CipherContext()
    {
        // Writing through a volatile pointer keeps these stores to an object about to die from
        // being dropped.
        volatile uint8_t* p = reinterpret_cast<volatile uint8_t*>(&aes);
        for (size_t i = 0; i < sizeof aes; ++i)
            p[i] = 0;
    }
    CipherContext(const CipherContext&) = delete;
    CipherContext& operator=(const CipherContext&) = delete;
};

}  // namespace

Bytes BuildSecuredFrame(Dialect dialect, const CipherKey& key, const uint8_t* body, size_t size)
{
    // The 2 is the PL field. A body of 1390 bytes is the largest accepted, since 1390 + 2 = 1392.
    if (size == 0 || size + 2 > kMaxCipherLength)
        return {};
    // Rounds PL plus body up to whole blocks. Size 14 gives 16, and size 15 gives 17, rounded up
    // to 32.
    const size_t l = (size + 2 + 15) / 16 * 16;
    Bytes plain(l, 0);
    plain[0] = uint8_t(size >> 8);
    plain[1] = uint8_t(size);
    std::memcpy(plain.data() + 2, body, size);
    // The header's LEN; only the second dialect adds one.
    const size_t len = dialect == Dialect::Second ? l + 1 : l;
    Bytes frame(3 + l + 1, 0);
    frame[0] = kSecuredStart;
    frame[1] = uint8_t(len >> 8);
    frame[2] = uint8_t(len);
    {
        CipherContext c(key);
        AesEncryptCBC(&c.aes, frame.data() + 3, plain.data(), int(l));
    }
    std::memset(plain.data(), 0, plain.size());
    // The sum covers the header and the ciphertext.
    frame[3 + l] = Sum8(frame.data(), 3 + l);
    return frame;
}

SecuredHeader ReadSecuredHeader(const uint8_t* header)
{
    SecuredHeader h;
    if (header[0] != kSecuredStart)
        return h;
    const size_t len = (size_t(header[1]) << 8) | header[2];
    // For example, LEN 33 gives L 32 with remainder 1, which is accepted. LEN 34 leaves remainder
    // 2 and is refused, and any LEN below 16 gives L 0.
    const size_t l = len - len % 16;
    if (l == 0 || len % 16 > 1 || l > kMaxCipherLength)
        return h;
    h.valid = true;
    h.cipherLength = l;
    return h;
}

bool SecuredSumRight(const uint8_t* frame, size_t size)
{
    return size >= 5 && frame[size - 1] == Sum8(frame, size - 1);
}

SecuredError OpenSecuredFrame(const CipherKey& key, const uint8_t* frame, size_t size, Bytes* body)
{
    body->clear();
    if (size < 3)
        return SecuredError::NotAFrame;
    const SecuredHeader h = ReadSecuredHeader(frame);
    // The size must be exactly 3 + L + 1. The sum byte itself is not checked here.
    if (!h.valid || size != 3 + h.restSize())
        return SecuredError::NotAFrame;
    const size_t l = h.cipherLength;
    Bytes plain(l, 0);
    {
        CipherContext c(key);
        AesDecryptCBC(&c.aes, plain.data(), frame + 3, int(l));
    }
    const size_t pl = (size_t(plain[0]) << 8) | plain[1];
    SecuredError e = SecuredError::None;
    // With L 16, PL may be at most 14. On failure the body stays empty from the clear above.
    if (pl == 0 || pl + 2 > l)
        e = SecuredError::BadPlainLength;
    else
        body->assign(plain.begin() + 2, plain.begin() + long(2 + pl));
    std::memset(plain.data(), 0, plain.size());
    return e;
}

}  // namespace quenlo
