// Key set-up and the small context functions.
#include <climits>
#include <cstdint>
#include <cstring>

#include "sobrel/aes_block.h"
#include "sobrel/sobrel.h"

namespace {

using namespace sobrel::detail;

std::uint32_t SubWord(std::uint32_t w) {
    const auto& S = kTables.sbox;
    return std::uint32_t{S[B0(w)]} | (std::uint32_t{S[B1(w)]} << 8) |
           (std::uint32_t{S[B2(w)]} << 16) | (std::uint32_t{S[B3(w)]} << 24);
}

// With the first key byte in the low bits, RotWord is a rotation right by 8 bits.
std::uint32_t RotWord(std::uint32_t w) { return (w >> 8) | (w << 24); }

void ExpandKey(std::uint32_t* w, const unsigned char* key, int nk, int nr) {
    for (int i = 0; i < nk; ++i) w[i] = Load32(key + 4 * i);
    for (int i = nk; i < 4 * (nr + 1); ++i) {
        std::uint32_t temp = w[i - 1];
        if (i % nk == 0) {
            temp = SubWord(RotWord(temp)) ^ kTables.rcon[i / nk];
        } else if (nk > 6 && i % nk == 4) {
            temp = SubWord(temp);
        }
        w[i] = w[i - nk] ^ temp;
    }
}

// InvMixColumns of one column: td[r][S(b)] is InvMixColumns of the byte b standing in row r.
std::uint32_t InvMixColumn(std::uint32_t w) {
    const auto& T = kTables.td;
    const auto& S = kTables.sbox;
    return T[0][S[B0(w)]] ^ T[1][S[B1(w)]] ^ T[2][S[B2(w)]] ^ T[3][S[B3(w)]];
}

// The equivalent inverse cipher's round keys, in the order decryption uses them: the last
// encryption round key first, the first one last, InvMixColumns applied to those in between.
void BuildDecryptKeys(std::uint32_t* d, const std::uint32_t* e, int nr) {
    for (int c = 0; c < 4; ++c) {
        d[c] = e[4 * nr + c];
        d[4 * nr + c] = e[c];
    }
    for (int j = 1; j < nr; ++j) {
        for (int c = 0; c < 4; ++c) d[4 * j + c] = InvMixColumn(e[4 * (nr - j) + c]);
    }
}

}  // namespace

extern "C" {

SOBREL_API void SOBREL_CALL AesSetKey(AesContext* context, int keySizeCode, int modeCode,
                                      const unsigned char* key, const unsigned char* iv) {
    int nk = 4;
    int nr = 10;
    if (keySizeCode == SOBREL_AES192) {
        nk = 6;
        nr = 12;
    } else if (keySizeCode == SOBREL_AES256) {
        nk = 8;
        nr = 14;
    } else {
        keySizeCode = SOBREL_AES128;
    }
    context->keySizeCode = keySizeCode;
    context->nk = static_cast<std::uint32_t>(nk);
    context->nr = static_cast<std::uint32_t>(nr);
    ExpandKey(context->encryptKeys, key, nk, nr);
    context->feedbackSize = 16;
    AesSetInitVector(context, iv);
    if (modeCode < 3) BuildDecryptKeys(context->decryptKeys, context->encryptKeys, nr);
}

SOBREL_API void SOBREL_CALL AesSetInitVector(AesContext* context, const unsigned char* iv) {
    if (iv != nullptr) {
        std::memcpy(context->chain, iv, sizeof context->chain);
    } else {
        std::memset(context->chain, 0, sizeof context->chain);
    }
}

SOBREL_API void SOBREL_CALL AesSetFeedbackSize(AesContext* context, int size) {
    // Kept exactly as given; the CFB and OFB functions refuse to run on a size outside 1..16.
    context->feedbackSize = size;
}

SOBREL_API int SOBREL_CALL AesRoundSize(int n, int unit) {
    // A zero unit has no multiples to round to, and every n is a multiple of -1 (asking
    // INT_MIN % -1 would trap).
    if (unit == 0 || unit == -1) return n;
    if (n % unit == 0) return n;
    const long long rounded = static_cast<long long>(n / unit) * unit + unit;
    if (rounded > INT_MAX || rounded < INT_MIN) return n;
    return static_cast<int>(rounded);
}

}  // extern "C"
