/*
 * Sobrel: AES (128, 192 and 256-bit keys) in ECB, CBC, PCBC, CFB, OFB and counter mode.
 *
 * A plain C interface: any language that can load a shared library and call C functions can use
 * libsobrel.so. The library keeps no state of its own; everything lives in an AesContext that the
 * caller owns, so different contexts may be used from different threads at the same time (one
 * context must not be used by two threads at once). Nothing is ever reported: no function returns
 * an error, and only AesRoundSize returns a value.
 *
 * Where the processor has AES instructions (x86-64 AES-NI, asked once, at the first call) every
 * function runs on them; elsewhere on a bitsliced software cipher. Both run in constant time (no
 * table lookup or branch depends on the key or the data) and give the same results. Setting the
 * environment variable SOBREL_SOFTWARE_AES=1 before the first call makes the library use the
 * software cipher even where the processor has the instructions.
 *
 * ============================================================================================
 *  READ THIS BEFORE CALLING A DATA FUNCTION: the buffers are touched PAST `len`.
 * ============================================================================================
 *
 *  1. The processed length. Every data function (AesEncryptECB ... AesDecryptCRT) works on whole
 *     units: 16-byte blocks for ECB, CBC, PCBC and counter mode, segments of the feedback size for
 *     CFB and OFB. It first rounds `len` UP to that unit (the "processed length"), then READS THE
 *     INPUT AND WRITES THE OUTPUT UP TO THE PROCESSED LENGTH, which can be up to 15 bytes beyond
 *     `len`. Size both buffers with AesRoundSize(len, unit) bytes.
 *
 *  2. The partial last block is ZERO-PADDED IN PLACE IN YOUR INPUT BUFFER. These functions write
 *     zero bytes into `in` from index `len` up to the processed length before they encrypt:
 *        AesEncryptECB, AesEncryptCBC, AesEncryptPCBC, AesEncryptCRT   (to a multiple of 16)
 *        AesDecryptPCBC                     (to a multiple of 16: the ciphertext buffer is padded)
 *        AesEncryptCFB, AesEncryptOFB       (to a multiple of the feedback size, when it is > 1)
 *     That is why their `in` parameter is not const. The other functions (AesDecryptECB,
 *     AesDecryptCBC, AesDecryptCRT, AesDecryptCFB, AesDecryptOFB) never write to `in`, but they
 *     still READ it up to the processed length, taking the bytes past `len` as they stand.
 *
 *  3. In counter mode, CFB and OFB ENCRYPTION, the output bytes past `len` are KEYSTREAM (the
 *     zero padding enciphered): they reveal cipher output and must not be sent as if they were
 *     part of the message. Transmit only the first `len` bytes.
 *
 *  4. A len of zero or less does nothing at all: no padding, no output, chaining register kept.
 *
 *  5. In place: `out == in` works in every mode, in both directions (the chaining value is always
 *     the input block as it was read). An output that starts before the input and overlaps it
 *     also works, because each block or segment is read completely before its output is written;
 *     an output that starts after the input and overlaps it is not supported.
 *
 *  6. Chaining: each call continues where the previous call on the same context stopped (two
 *     CBC calls of 16 bytes give the same output as one call of 32). To start a fresh chain call
 *     AesSetInitVector, or AesSetKey again. Calls split at positions that are not multiples of
 *     the unit are not a continuation: each call pads its own tail.
 *
 *  7. Decryption keys: ECB, CBC and PCBC decryption use the decryption round keys, which
 *     AesSetKey builds only for a mode code below 3. With a mode code of 3 or more those
 *     functions run with whatever words 60-119 of the context hold and give garbage.
 *
 *  Guards that keep bad arguments from corrupting memory (a call refused by one of them does
 *  nothing at all, exactly as for len <= 0):
 *   - CFB and OFB refuse to run while the feedback size is outside 1..16. AesSetFeedbackSize
 *     still stores whatever it is given, so the context shows the value that was set.
 *   - A len whose processed length would not fit in an int (within 15 of INT_MAX) is refused.
 *   - AesRoundSize(n, 0) returns n, and so does any call whose rounded value does not fit in an
 *     int.
 *
 *  Pointers are not checked: pass a valid context and non-null buffers whenever len > 0.
 *
 * Calling convention: the C default (cdecl on 32-bit Windows: the caller removes the arguments).
 * Exported names are undecorated.
 */
#ifndef SOBREL_SOBREL_H
#define SOBREL_SOBREL_H

#include <stdint.h>

#if defined(_WIN32)
#  define SOBREL_CALL __cdecl
#  if defined(SOBREL_BUILDING)
#    define SOBREL_API __declspec(dllexport)
#  else
#    define SOBREL_API __declspec(dllimport)
#  endif
#else
#  define SOBREL_CALL
#  define SOBREL_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Key-size codes (argument 2 of AesSetKey; any other value is taken as SOBREL_AES128). */
#define SOBREL_AES128 0
#define SOBREL_AES192 1
#define SOBREL_AES256 2

/* Mode codes (argument 3 of AesSetKey). The code is not stored: it only decides whether the
 * decryption round keys are built (codes below 3, compared as signed ints) or not (3 or more).
 * Use SOBREL_MODE_ECB, SOBREL_MODE_CBC or SOBREL_MODE_PCBC before ECB, CBC or PCBC decryption. */
#define SOBREL_MODE_ECB 0
#define SOBREL_MODE_CBC 1
#define SOBREL_MODE_PCBC 2
#define SOBREL_MODE_CFB 3
#define SOBREL_MODE_OFB 4
#define SOBREL_MODE_CRT 5

#define SOBREL_BLOCK_SIZE 16
#define SOBREL_CONTEXT_WORDS 128

/*
 * The context: exactly 128 unsigned 32-bit words (512 bytes), allocated by the caller anywhere
 * (stack, heap, inside another record). Nothing needs initialising before AesSetKey. The library
 * never allocates, copies or frees it.
 *
 * Round-key words hold four consecutive key bytes with the first byte in the least significant
 * position (a little-endian load), so the bytes on the wire are exactly those of FIPS-197.
 */
typedef struct AesContext {
    uint32_t encryptKeys[60];  /* words 0-59: expanded key, 4*(nr+1) words used (44, 52 or 60);
                                  the words past that are left as they were */
    uint32_t decryptKeys[60];  /* words 60-119: equivalent-inverse-cipher round keys in the order
                                  decryption uses them; built only for mode codes below 3 */
    unsigned char chain[16];   /* words 120-123: the chaining register in memory order: the IV in
                                  CBC and PCBC, the shift register in CFB and OFB, the big-endian
                                  counter block in counter mode; every data call updates it */
    int32_t feedbackSize;      /* word 124: CFB/OFB segment size in bytes, as last given to
                                  AesSetFeedbackSize (AesSetKey sets 16); CFB and OFB do nothing
                                  while it is outside 1..16 */
    int32_t keySizeCode;       /* word 125: 0, 1 or 2 (AES-128, -192, -256) */
    uint32_t nk;               /* word 126: key length in 32-bit words: 4, 6 or 8 */
    uint32_t nr;               /* word 127: number of rounds: 10, 12 or 14 */
} AesContext;

#ifdef __cplusplus
static_assert(sizeof(AesContext) == SOBREL_CONTEXT_WORDS * 4, "AesContext is 128 words");
#else
_Static_assert(sizeof(AesContext) == SOBREL_CONTEXT_WORDS * 4, "AesContext is 128 words");
#endif

/*
 * Sets up the context for a key: stores the key-size code (an unknown code becomes 0: AES-128
 * with the first 16 key bytes), expands the key, sets the feedback size to 16, copies the 16 IV
 * bytes into the chaining register (a null iv zeroes it) and, for a mode code below 3, builds the
 * decryption round keys. key: 16, 24 or 32 bytes according to the code (not checked).
 */
SOBREL_API void SOBREL_CALL AesSetKey(AesContext *context, int keySizeCode, int modeCode,
                                      const unsigned char *key, const unsigned char *iv);

/* Copies 16 bytes into the chaining register, or zeroes it for a null iv. */
SOBREL_API void SOBREL_CALL AesSetInitVector(AesContext *context, const unsigned char *iv);

/* Stores the CFB/OFB segment size in bytes as given. Only 1..16 make CFB and OFB run;
 * 16 is the usual full-block mode, 1 is CFB-8. */
SOBREL_API void SOBREL_CALL AesSetFeedbackSize(AesContext *context, int size);

/*
 * Returns n when n is a multiple of unit, else (n / unit, truncated) * unit + unit: for n >= 0
 * the next multiple of unit. Returns n when unit is 0 or when the result would not fit in an int.
 * Use AesRoundSize(len, 16) for ECB, CBC, PCBC and counter mode, and
 * AesRoundSize(len, feedback size) for CFB and OFB, to size the buffers.
 */
SOBREL_API int SOBREL_CALL AesRoundSize(int n, int unit);

/* ECB: each block is enciphered on its own; the chaining register is not used.
 * Encryption zero-pads `in`; decryption reads `in` up to the rounded length without padding. */
SOBREL_API void SOBREL_CALL AesEncryptECB(AesContext *context, unsigned char *out,
                                          unsigned char *in, int len);
SOBREL_API void SOBREL_CALL AesDecryptECB(AesContext *context, unsigned char *out,
                                          const unsigned char *in, int len);

/* CBC: C = E(P xor R), R = C. Afterwards R holds the last ciphertext block.
 * Encryption zero-pads `in`; decryption does not. */
SOBREL_API void SOBREL_CALL AesEncryptCBC(AesContext *context, unsigned char *out,
                                          unsigned char *in, int len);
SOBREL_API void SOBREL_CALL AesDecryptCBC(AesContext *context, unsigned char *out,
                                          const unsigned char *in, int len);

/* PCBC: C = E(P xor R), R = P xor C. BOTH directions zero-pad `in` (the ciphertext buffer too). */
SOBREL_API void SOBREL_CALL AesEncryptPCBC(AesContext *context, unsigned char *out,
                                           unsigned char *in, int len);
SOBREL_API void SOBREL_CALL AesDecryptPCBC(AesContext *context, unsigned char *out,
                                           unsigned char *in, int len);

/* CFB with segments of the feedback size s: out = in xor first s bytes of E(R); R is shifted left
 * by s bytes and the s ciphertext bytes enter at its end. Encryption zero-pads `in` to a multiple
 * of s (when s > 1) and its output past len is keystream. Does nothing unless 1 <= s <= 16. */
SOBREL_API void SOBREL_CALL AesEncryptCFB(AesContext *context, unsigned char *out,
                                          unsigned char *in, int len);
SOBREL_API void SOBREL_CALL AesDecryptCFB(AesContext *context, unsigned char *out,
                                          const unsigned char *in, int len);

/* OFB with segments of the feedback size s: out = in xor first s bytes of O = E(R); R is shifted
 * left by s bytes and those s bytes of O enter at its end. Encryption zero-pads `in` to a multiple
 * of s (when s > 1) and its output past len is keystream. Does nothing unless 1 <= s <= 16. */
SOBREL_API void SOBREL_CALL AesEncryptOFB(AesContext *context, unsigned char *out,
                                          unsigned char *in, int len);
SOBREL_API void SOBREL_CALL AesDecryptOFB(AesContext *context, unsigned char *out,
                                          const unsigned char *in, int len);

/* Counter mode: out = in xor E(R), then R (a 128-bit big-endian counter) is incremented, wrapping
 * from all ones to all zeros. Encryption zero-pads `in` to a multiple of 16 and its output past
 * len is keystream; decryption reads `in` up to the rounded length without padding. */
SOBREL_API void SOBREL_CALL AesEncryptCRT(AesContext *context, unsigned char *out,
                                          unsigned char *in, int len);
SOBREL_API void SOBREL_CALL AesDecryptCRT(AesContext *context, unsigned char *out,
                                          const unsigned char *in, int len);

#ifdef __cplusplus
}
#endif

#endif /* SOBREL_SOBREL_H */
