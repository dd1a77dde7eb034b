// Key set-up and the small context functions.
#include <climits>
#include <cstdint>
#include <cstring>

#include "sobrel/aes_engine.h"
#include "sobrel/sobrel.h"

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
    const sobrel::detail::Engine& engine = sobrel::detail::ActiveEngine();
    engine.expandKey(context->encryptKeys, key, nk, nr);
    context->feedbackSize = 16;
    AesSetInitVector(context, iv);
    if (modeCode < 3) engine.buildDecryptKeys(context->decryptKeys, context->encryptKeys, nr);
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
