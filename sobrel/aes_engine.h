// The two ways this library runs AES, behind one table of functions: the processor's AES
// instructions (x86-64 AES-NI) where it has them, and a bitsliced software cipher everywhere else.
// Both take the context exactly as the exports hand it over and produce the same bytes and the
// same key words; the exports settle lengths and padding and then call the engine chosen once,
// when the first call needs it.
//
// Neither engine looks anything up in a table by a key- or data-dependent index, and neither
// branches on such a value: their running time depends on the lengths alone.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sobrel/sobrel.h"

namespace sobrel::detail {

// What enters the CFB/OFB shift register after each segment: the ciphertext (CFB) or the cipher
// output (OFB).
enum class Feedback { CipherText, CipherOutput };

// n is always a whole number of blocks (or of segments of s bytes); out may equal in, or start
// before it, because every block or segment is read completely before its output is written.
struct Engine {
    const char* name;
    // Expands the key into 4 * (nr + 1) words; the words after them are not touched.
    void (*expandKey)(std::uint32_t* words, const unsigned char* key, int nk, int nr);
    // The equivalent inverse cipher's round keys from the expanded key.
    void (*buildDecryptKeys)(std::uint32_t* decrypt, const std::uint32_t* encrypt, int nr);
    void (*ecbEncrypt)(const AesContext* context, unsigned char* out, const unsigned char* in,
                       std::size_t n);
    void (*ecbDecrypt)(const AesContext* context, unsigned char* out, const unsigned char* in,
                       std::size_t n);
    void (*cbcEncrypt)(AesContext* context, unsigned char* out, const unsigned char* in,
                       std::size_t n);
    void (*cbcDecrypt)(AesContext* context, unsigned char* out, const unsigned char* in,
                       std::size_t n);
    void (*pcbcEncrypt)(AesContext* context, unsigned char* out, const unsigned char* in,
                        std::size_t n);
    void (*pcbcDecrypt)(AesContext* context, unsigned char* out, const unsigned char* in,
                        std::size_t n);
    void (*counter)(AesContext* context, unsigned char* out, const unsigned char* in,
                    std::size_t n);
    void (*segmented)(AesContext* context, unsigned char* out, const unsigned char* in,
                      std::size_t n, std::size_t s, Feedback feedback, bool encrypt);
};

// The AES-NI engine, or null when the processor (or the target the library was built for) has no
// AES instructions.
const Engine* AesNiEngine();

// The bitsliced software engine: portable C++, constant time.
const Engine& SoftwareEngine();

// The environment variable that makes the library use the software engine on a processor that has
// AES instructions (any value but empty or "0"); read once, with the processor's features.
inline constexpr const char kSoftwareVariable[] = "SOBREL_SOFTWARE_AES";

// The engine for a processor with (aesNi non-null) or without AES instructions and the variable's
// value (null when it is not set).
const Engine& ChooseEngine(const Engine* aesNi, const char* softwareVariable);

// The engine every export uses, chosen on the first call.
const Engine& ActiveEngine();

}  // namespace sobrel::detail
