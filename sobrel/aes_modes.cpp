// The exports of the six modes of operation.
//
// Every data function settles its processed length first (len rounded up to the block or segment
// size), zero-pads the caller's input up to it where the mode pads, and then hands whole blocks
// or segments to the engine (aes_engine.h), which reads each block or group of blocks completely
// before it stores their output and takes every chaining value from what it read, so out == in
// works everywhere.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "sobrel/aes_engine.h"
#include "sobrel/sobrel.h"

namespace {

using sobrel::detail::ActiveEngine;
using sobrel::detail::Feedback;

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

// plaintext is the caller's input when enciphering (padded in place), null when deciphering.
void RunSegmented(AesContext* context, unsigned char* out, const unsigned char* in,
                  unsigned char* plaintext, int len, Feedback feedback) {
    const int s = SegmentSize(context);
    if (s == 0) return;
    const std::size_t n = ProcessedLength(len, s);
    if (n == 0) return;
    const bool encrypt = plaintext != nullptr;
    if (encrypt && s > 1) ZeroPad(plaintext, len, n);
    ActiveEngine().segmented(context, out, in, n, static_cast<std::size_t>(s), feedback, encrypt);
}

}  // namespace

extern "C" {

SOBREL_API void SOBREL_CALL AesEncryptECB(AesContext* context, unsigned char* out,
                                          unsigned char* in, int len) {
    const std::size_t n = ProcessedLength(len, kBlock);
    if (n == 0) return;
    ZeroPad(in, len, n);
    ActiveEngine().ecbEncrypt(context, out, in, n);
}

SOBREL_API void SOBREL_CALL AesDecryptECB(AesContext* context, unsigned char* out,
                                          const unsigned char* in, int len) {
    const std::size_t n = ProcessedLength(len, kBlock);
    if (n == 0) return;
    ActiveEngine().ecbDecrypt(context, out, in, n);
}

SOBREL_API void SOBREL_CALL AesEncryptCBC(AesContext* context, unsigned char* out,
                                          unsigned char* in, int len) {
    const std::size_t n = ProcessedLength(len, kBlock);
    if (n == 0) return;
    ZeroPad(in, len, n);
    ActiveEngine().cbcEncrypt(context, out, in, n);
}

SOBREL_API void SOBREL_CALL AesDecryptCBC(AesContext* context, unsigned char* out,
                                          const unsigned char* in, int len) {
    const std::size_t n = ProcessedLength(len, kBlock);
    if (n == 0) return;
    ActiveEngine().cbcDecrypt(context, out, in, n);
}

SOBREL_API void SOBREL_CALL AesEncryptPCBC(AesContext* context, unsigned char* out,
                                           unsigned char* in, int len) {
    const std::size_t n = ProcessedLength(len, kBlock);
    if (n == 0) return;
    ZeroPad(in, len, n);
    ActiveEngine().pcbcEncrypt(context, out, in, n);
}

SOBREL_API void SOBREL_CALL AesDecryptPCBC(AesContext* context, unsigned char* out,
                                           unsigned char* in, int len) {
    const std::size_t n = ProcessedLength(len, kBlock);
    if (n == 0) return;
    ZeroPad(in, len, n);
    ActiveEngine().pcbcDecrypt(context, out, in, n);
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
    ActiveEngine().counter(context, out, in, n);
}

SOBREL_API void SOBREL_CALL AesDecryptCRT(AesContext* context, unsigned char* out,
                                          const unsigned char* in, int len) {
    const std::size_t n = ProcessedLength(len, kBlock);
    if (n == 0) return;
    ActiveEngine().counter(context, out, in, n);
}

}  // extern "C"
