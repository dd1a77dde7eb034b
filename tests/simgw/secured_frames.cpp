/*
 * Implements the enciphered frame format: a 0D byte, a 16-bit big-endian LEN, AES-128-CBC cipher
 * text and a final sum byte. The plaintext is a 16-bit PL, the body, and zero padding to whole
 * blocks. BuildSecured produces replies with optional deliberate damage, SecuredRequestSize finds
 * where a request ends in a byte stream, and ReadSecured checks and deciphers a frame cut to that
 * size.
 */
#include "secured_frames.h"

#include "simgw.h"

#include <openssl/evp.h>

#include <memory>

namespace simgw {

// Runs AES-128-CBC without padding, so n must be a multiple of 16. out is resized to n zeros
// first, so it has n bytes even on failure, and n = 0 succeeds with nothing to do. Success also
// requires that update and final together produced exactly n bytes.
bool AesCbc(bool encipher, const Block16& key, const Block16& iv, const uint8_t* in, size_t n, Bytes* out)
{
    out->assign(n, 0);
    if (n % 16 != 0)
        return false;
    if (n == 0)
        return true;
    std::unique_ptr<EVP_CIPHER_CTX, void (*)(EVP_CIPHER_CTX*)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int len = 0, tail = 0;
    return ctx && EVP_CipherInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, key.data(), iv.data(), encipher ? 1 : 0) == 1
        && EVP_CIPHER_CTX_set_padding(ctx.get(), 0) == 1
        && EVP_CipherUpdate(ctx.get(), out->data(), &len, in, int(n)) == 1
        && EVP_CipherFinal_ex(ctx.get(), out->data() + len, &tail) == 1 && size_t(len + tail) == n;
}

std::string Hex(const uint8_t* p, size_t n)
{
    // Writes two upper-case digits per byte with no separators: bytes 0D A0 give "0DA0".
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    s.reserve(2 * n);
    for (size_t i = 0; i < n; ++i) {
        s.push_back(digits[p[i] >> 4]);
        s.push_back(digits[p[i] & 15]);
    }
    return s;
}

Bytes BuildSecured(const Bytes& body, const Block16& key, const Block16& iv, const SecuredForm& form, uint32_t damage,
                   bool* sumRight)
{
    const size_t pl = body.size();
    // The two PL bytes and the body round up to whole blocks: a 3-byte body needs 5 bytes and gets
    // l = 16, and a 15-byte body needs 17 and gets 32.
    const size_t l = (pl + 2 + 15) / 16 * 16;
    Bytes plain(l, 0);
    // The false PL, l + 14, always exceeds l - 2, so the reader rejects it as out of range.
    const size_t statedPl = (damage & kFaultLiePl) ? l + 14 : pl;
    plain[0] = uint8_t(statedPl >> 8);
    plain[1] = uint8_t(statedPl);
    std::copy(body.begin(), body.end(), plain.begin() + 2);
    Bytes cipher;
    AesCbc(true, key, iv, plain.data(), l, &cipher);
    if (damage & kFaultBadCipher)
        cipher[0] ^= 0x5A;  // the first block: PL and the command decipher as noise
    size_t len = l;
    // LEN is the cipher length, or one more for the plus-one form and for Auto in dialect 2; the
    // frame's actual size does not change.
    if (form.len == DnOptions::SecLen::CipherPlusOne || (form.len == DnOptions::SecLen::Auto && form.dialect == 2))
        len = l + 1;
    if (damage & kFaultLieLength)
        len += 16;
    Bytes f(3 + cipher.size());
    f[0] = 0x0D;
    f[1] = uint8_t(len >> 8);
    f[2] = uint8_t(len);
    std::copy(cipher.begin(), cipher.end(), f.begin() + 3);
    uint8_t sum = 0;
    switch (form.sum) {
    case DnOptions::SecSum::Full: sum = Sum(f.data(), f.size()); break;
    case DnOptions::SecSum::Cipher: sum = Sum(cipher.data(), cipher.size()); break;
    case DnOptions::SecSum::Zero: sum = 0; break;
    }
    // Only Add starts from the sum over the full frame; Invert flips whichever sum the form chose,
    // so with the Zero form it gives FF.
    if (damage & kFaultBadSum) {
        const uint8_t right = Sum(f.data(), f.size());
        switch (form.badSum.form) {
        case DnBadSum::Form::Invert: sum = uint8_t(sum ^ 0xFF); break;
        case DnBadSum::Form::Add: sum = uint8_t(right + form.badSum.add); break;
        case DnBadSum::Form::CipherOnly: sum = Sum(cipher.data(), cipher.size()); break;
        case DnBadSum::Form::Zero: sum = 0; break;
        }
    }
    f.push_back(sum);
    // sumRight reports whether the sent byte matches the sum over everything before it.
    if (sumRight)
        *sumRight = sum == Sum(f.data(), f.size() - 1);
    return f;
}

long SecuredRequestSize(const Bytes& buf)
{
    // 0 asks for more bytes; -1 marks a LEN that no form allows.
    if (buf.size() < 3)
        return 0;
    const size_t len = (size_t(buf[1]) << 8) | buf[2];
    if (len == 0 || len > 1400)
        return -1;
    // A whole-block LEN is the cipher length, so the frame is 3 header bytes, the cipher and a sum
    // byte: 32 gives 36. A LEN one past a block count is the cipher length plus one, so 33 also
    // gives 36, while LEN 1 is refused.
    if (len % 16 == 0)
        return long(len + 4);
    if (len % 16 == 1 && len > 1)
        return long(len + 3);
    return -1;
}

SecuredRequest ReadSecured(const Bytes& frame, int dialect, const Block16& key, const Block16& iv)
{
    SecuredRequest r;
    r.lenField = uint16_t((frame[1] << 8) | frame[2]);
    // Assumes the frame holds at least the header and the sum byte; l is the cipher length between
    // them.
    const size_t l = frame.size() - 4;
    r.lenOk = r.lenField == (dialect == 2 ? l + 1 : l);
    r.sumOk = Sum(frame.data(), frame.size() - 1) == frame.back();
    if (!AesCbc(false, key, iv, frame.data() + 3, l, &r.plain)) {
        r.cipherError = "aes";
        return r;
    }
    const size_t pl = (size_t(r.plain[0]) << 8) | r.plain[1];
    // PL must be at least 1 and fit in l minus its own two bytes.
    if (pl == 0 || pl + 2 > l) {
        r.cipherError = "pl-range";
        return r;
    }
    // PL must need exactly the received number of blocks, so an extra block of padding alone is
    // refused.
    if ((pl + 2 + 15) / 16 * 16 != l) {
        r.cipherError = "extra-blocks";
        return r;
    }
    for (size_t i = pl + 2; i < l; ++i) {
        if (r.plain[i] != 0) {
            r.cipherError = "padding";
            return r;
        }
    }
    r.cipherOk = true;
    r.body.assign(r.plain.begin() + 2, r.plain.begin() + long(pl + 2));
    return r;
}

}  // namespace simgw
