/* Compiled as C: the public header must serve C callers, and through them any other language. */
#include <string.h>

#include "sobrel/sobrel.h"

int SobrelCHeaderCheck(void);

int SobrelCHeaderCheck(void) {
    static const unsigned char key[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                                          0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f};
    static const unsigned char expected[16] = {0x69, 0xc4, 0xe0, 0xd8, 0x6a, 0x7b, 0x04, 0x30,
                                               0xd8, 0xcd, 0xb7, 0x80, 0x70, 0xb4, 0xc5, 0x5a};
    unsigned char block[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                               0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};
    unsigned char out[16];
    AesContext context;
    /* ECB uses no chaining register, so a null IV is passed; the key set-up then zeroes the
       register. */
    AesSetKey(&context, SOBREL_AES128, SOBREL_MODE_ECB, key, NULL);
    /* Exactly one block is passed, so nothing is padded into `block` and only `out` is written. */
    AesEncryptECB(&context, out, block, SOBREL_BLOCK_SIZE);
    /* Gives 1 only when the ciphertext matches `expected` and the context holds AES-128's 10
       rounds, otherwise 0. */
    return memcmp(out, expected, sizeof out) == 0 && context.nr == 10 ? 1 : 0;
}
