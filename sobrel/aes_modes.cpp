// The six modes of operation and their exports.
//
// Every data function settles its processed length first (len rounded up to the block or segment
// size), zero-pads the caller's input up to it where the mode pads, and then works on whole
// blocks or segments. Each block or segment is read completely into locals before its output is
// stored, and every chaining value is taken from those locals, so out == in works everywhere.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "sobrel/aes_block.h"
#include "sobrel/sobrel.h"

namespace {

using namespace sobrel::detail;

constexpr int kBlock = 16;

// len rounded up to unit, or 0 when the call must do nothing: len <= 0, or a rounded length that
// an int cannot hold (the caller could not have sized its buffers for it).
std::size_t ProcessedLength(int len, int unit) {
    if (len <= 0) return 0;
    const long long rounded = (static_cast<long long>(len) + unit - 1) / unit * unit;
    if (rounded > INT_MAX) return 0;
    return static_cast<std::size_t>(rounded);
}

void ZeroPad(unsigned char* in, int len, std::size_t processed) {
    const auto used = static_cast<std::size_t>(len);
    if (processed > used) std::memset(in + used, 0, processed - used);
}

// The CFB/OFB segment size, or 0 when the stored value cannot be used: a size of 0 would never
// advance and one above 16 would run past the 16-byte block and register.
int SegmentSize(const AesContext* context) {
    const std::int32_t s = context->feedbackSize;
    return (s >= 1 && s <= 16) ? s : 0;
}

void EncryptionKeys(RoundKeys& k, const AesContext* context) {
    CopyKeys(k, context->encryptKeys, context->keySizeCode);
}

void DecryptionKeys(RoundKeys& k, const AesContext* context) {
    CopyKeys(k, context->decryptKeys, context->keySizeCode);
}

void Ecb(const AesContext* context, unsigned char* out, const unsigned char* in, std::size_t n,
         bool encrypt) {
    RoundKeys k;
    if (encrypt) {
        EncryptionKeys(k, context);
        for (std::size_t i = 0; i < n; i += 16) StoreBlock(out + i, Encrypt(k, LoadBlock(in + i)));
    } else {
        DecryptionKeys(k, context);
        for (std::size_t i = 0; i < n; i += 16) StoreBlock(out + i, Decrypt(k, LoadBlock(in + i)));
    }
}

// Advances a 128-bit big-endian counter by one, wrapping from all ones to all zeros.
void IncrementCounter(unsigned char* counter) {
    for (int i = 15; i >= 0; --i) {
        if (++counter[i] != 0) break;
    }
}

void Counter(AesContext* context, unsigned char* out, const unsigned char* in, std::size_t n) {
    RoundKeys k;
    EncryptionKeys(k, context);
    unsigned char counter[16];
    std::memcpy(counter, context->chain, sizeof counter);
    for (std::size_t i = 0; i < n; i += 16) {
        const Block keystream = Encrypt(k, LoadBlock(counter));
        StoreBlock(out + i, Xor(LoadBlock(in + i), keystream));
        IncrementCounter(counter);
    }
    std::memcpy(context->chain, counter, sizeof counter);
}

// CFB and OFB share one loop: the only difference is what enters the register after each
// segment (the ciphertext for CFB, the cipher output for OFB).
enum class Feedback { CipherText, CipherOutput };

void Segmented(AesContext* context, unsigned char* out, const unsigned char* in, std::size_t n,
               std::size_t s, Feedback feedback, bool encrypt) {
    RoundKeys k;
    EncryptionKeys(k, context);
    if (s == 16) {
        Block r = LoadBlock(context->chain);
        for (std::size_t i = 0; i < n; i += 16) {
            const Block input = LoadBlock(in + i);
            const Block o = Encrypt(k, r);
            const Block result = Xor(input, o);
            StoreBlock(out + i, result);
            if (feedback == Feedback::CipherOutput) {
                r = o;
            } else {
                r = encrypt ? result : input;
            }
        }
        StoreBlock(context->chain, r);
        return;
    }
    unsigned char r[16];
    std::memcpy(r, context->chain, sizeof r);
    for (std::size_t i = 0; i < n; i += s) {
        unsigned char input[16];
        unsigned char o[16];
        unsigned char result[16];
        std::memcpy(input, in + i, s);
        StoreBlock(o, Encrypt(k, LoadBlock(r)));
        for (std::size_t j = 0; j < s; ++j) result[j] = static_cast<unsigned char>(input[j] ^ o[j]);
        std::memcpy(out + i, result, s);
        const unsigned char* entering =
            feedback == Feedback::CipherOutput ? o : (encrypt ? result : input);
        std::memmove(r, r + s, sizeof r - s);
        std::memcpy(r + sizeof r - s, entering, s);
    }
    std::memcpy(context->chain, r, sizeof r);
}

// plaintext is the caller's input when enciphering (padded in place), null when deciphering.
void RunSegmented(AesContext* context, unsigned char* out, const unsigned char* in,
                  unsigned char* plaintext, int len, Feedback feedback) {
    const int s = SegmentSize(context);
    if (s == 0) return;
    const std::size_t n = ProcessedLength(len, s);
    if (n == 0) return;
    const bool encrypt = plaintext != nullptr;
    if (encrypt && s > 1) ZeroPad(plaintext, len, n);
    Segmented(context, out, in, n, static_cast<std::size_t>(s), feedback, encrypt);
}

}  // namespace

extern "C" {

SOBREL_API void SOBREL_CALL AesEncryptECB(AesContext* context, unsigned char* out,
                                          unsigned char* in, int len) {
    const std::size_t n = ProcessedLength(len, kBlock);
    if (n == 0) return;
    ZeroPad(in, len, n);
    Ecb(context, out, in, n, true);
}

SOBREL_API void SOBREL_CALL AesDecryptECB(AesContext* context, unsigned char* out,
                                          const unsigned char* in, int len) {
    const std::size_t n = ProcessedLength(len, kBlock);
    if (n == 0) return;
    Ecb(context, out, in, n, false);
}

SOBREL_API void SOBREL_CALL AesEncryptCBC(AesContext* context, unsigned char* out,
                                          unsigned char* in, int len) {
    const std::size_t n = ProcessedLength(len, kBlock);
    if (n == 0) return;
    ZeroPad(in, len, n);
    RoundKeys k;
    EncryptionKeys(k, context);
    Block r = LoadBlock(context->chain);
    for (std::size_t i = 0; i < n; i += 16) {
        r = Encrypt(k, Xor(LoadBlock(in + i), r));
        StoreBlock(out + i, r);
    }
    StoreBlock(context->chain, r);
}

SOBREL_API void SOBREL_CALL AesDecryptCBC(AesContext* context, unsigned char* out,
                                          const unsigned char* in, int len) {
    const std::size_t n = ProcessedLength(len, kBlock);
    if (n == 0) return;
    RoundKeys k;
    DecryptionKeys(k, context);
    Block r = LoadBlock(context->chain);
    for (std::size_t i = 0; i < n; i += 16) {
        const Block c = LoadBlock(in + i);
        StoreBlock(out + i, Xor(Decrypt(k, c), r));
        r = c;
    }
    StoreBlock(context->chain, r);
}

SOBREL_API void SOBREL_CALL AesEncryptPCBC(AesContext* context, unsigned char* out,
                                           unsigned char* in, int len) {
    const std::size_t n = ProcessedLength(len, kBlock);
    if (n == 0) return;
    ZeroPad(in, len, n);
    RoundKeys k;
    EncryptionKeys(k, context);
    Block r = LoadBlock(context->chain);
    for (std::size_t i = 0; i < n; i += 16) {
        const Block p = LoadBlock(in + i);
        const Block c = Encrypt(k, Xor(p, r));
        StoreBlock(out + i, c);
        r = Xor(p, c);
    }
    StoreBlock(context->chain, r);
}

SOBREL_API void SOBREL_CALL AesDecryptPCBC(AesContext* context, unsigned char* out,
                                           unsigned char* in, int len) {
    const std::size_t n = ProcessedLength(len, kBlock);
    if (n == 0) return;
    ZeroPad(in, len, n);
    RoundKeys k;
    DecryptionKeys(k, context);
    Block r = LoadBlock(context->chain);
    for (std::size_t i = 0; i < n; i += 16) {
        const Block c = LoadBlock(in + i);
        const Block p = Xor(Decrypt(k, c), r);
        StoreBlock(out + i, p);
        r = Xor(p, c);
    }
    StoreBlock(context->chain, r);
}

SOBREL_API void SOBREL_CALL AesEncryptCFB(AesContext* context, unsigned char* out,
                                          unsigned char* in, int len) {
    RunSegmented(context, out, in, in, len, Feedback::CipherText);
}

SOBREL_API void SOBREL_CALL AesDecryptCFB(AesContext* context, unsigned char* out,
                                          const unsigned char* in, int len) {
    RunSegmented(context, out, in, nullptr, len, Feedback::CipherText);
}

SOBREL_API void SOBREL_CALL AesEncryptOFB(AesContext* context, unsigned char* out,
                                          unsigned char* in, int len) {
    RunSegmented(context, out, in, in, len, Feedback::CipherOutput);
}

SOBREL_API void SOBREL_CALL AesDecryptOFB(AesContext* context, unsigned char* out,
                                          const unsigned char* in, int len) {
    RunSegmented(context, out, in, nullptr, len, Feedback::CipherOutput);
}

SOBREL_API void SOBREL_CALL AesEncryptCRT(AesContext* context, unsigned char* out,
                                          unsigned char* in, int len) {
    const std::size_t n = ProcessedLength(len, kBlock);
    if (n == 0) return;
    ZeroPad(in, len, n);
    Counter(context, out, in, n);
}

SOBREL_API void SOBREL_CALL AesDecryptCRT(AesContext* context, unsigned char* out,
                                          const unsigned char* in, int len) {
    const std::size_t n = ProcessedLength(len, kBlock);
    if (n == 0) return;
    Counter(context, out, in, n);
}

}  // extern "C"
