// A second, independent implementation of Sobrel's modes for the tests and the fuzz target: each
// mode written from its formula, byte by byte, over OpenSSL's AES in ECB mode (one block at a
// time), with the library's length and padding rules. Slow and obvious on purpose.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <openssl/evp.h>

#include "sobrel/sobrel.h"

namespace sobrel_test {

using Bytes = std::vector<unsigned char>;

// "00 11 aa" or "0011aa" to bytes.
Bytes FromHex(const std::string& hex);
std::string ToHex(const unsigned char* data, std::size_t size);
inline std::string ToHex(const Bytes& b) { return ToHex(b.data(), b.size()); }

// The twelve data functions of the library.
enum class Fn {
    EncryptECB, DecryptECB, EncryptCBC, DecryptCBC, EncryptPCBC, DecryptPCBC,
    EncryptCFB, DecryptCFB, EncryptOFB, DecryptOFB, EncryptCRT, DecryptCRT,
};
inline constexpr Fn kAllFns[] = {
    Fn::EncryptECB, Fn::DecryptECB, Fn::EncryptCBC, Fn::DecryptCBC,
    Fn::EncryptPCBC, Fn::DecryptPCBC, Fn::EncryptCFB, Fn::DecryptCFB,
    Fn::EncryptOFB, Fn::DecryptOFB, Fn::EncryptCRT, Fn::DecryptCRT,
};

const char* FnName(Fn fn);
bool IsSegmented(Fn fn);        // CFB and OFB: segments of the feedback size
bool UsesDecryptionKeys(Fn fn);  // ECB, CBC and PCBC decryption
int ModeCodeFor(Fn fn);          // a mode code for AesSetKey that suits fn

// Calls the library's export for fn.
void CallSobrel(Fn fn, AesContext* context, unsigned char* out, unsigned char* in, int len);

// What a call does to the buffers. processed == 0: the call does nothing at all.
struct CallShape {
    std::size_t processed = 0;  // bytes read from in and written to out
    bool padsInput = false;     // zero bytes written into in from len to processed
};
CallShape ShapeOf(Fn fn, int feedbackSize, int len);

// AES over OpenSSL's ECB mode, one block at a time.
class BlockCipher {
public:
    BlockCipher(int keySizeCode, const unsigned char* key);
    ~BlockCipher();
    BlockCipher(const BlockCipher&) = delete;
    BlockCipher& operator=(const BlockCipher&) = delete;
    void Encrypt(const unsigned char* in, unsigned char* out) const;
    void Decrypt(const unsigned char* in, unsigned char* out) const;

private:
    EVP_CIPHER_CTX* encrypt_;
    EVP_CIPHER_CTX* decrypt_;
};

// The key-size code as AesSetKey settles it (anything but 1 and 2 is 0), and its key length.
int NormalisedKeySizeCode(int keySizeCode);
int KeyBytes(int keySizeCode);
const EVP_CIPHER* EcbCipher(int keySizeCode);

// One context of the library, modelled.
class Reference {
public:
    Reference(int keySizeCode, const unsigned char* key, const unsigned char* iv);
    void SetInitVector(const unsigned char* iv);
    void SetFeedbackSize(int size) { feedbackSize_ = size; }
    int FeedbackSize() const { return feedbackSize_; }
    const std::array<unsigned char, 16>& Chain() const { return chain_; }
    void SetChain(const unsigned char* chain);
    // One call of fn; in and out hold at least ShapeOf(fn, FeedbackSize(), len).processed bytes
    // and may be the same buffer.
    void Run(Fn fn, unsigned char* out, unsigned char* in, int len);

private:
    BlockCipher cipher_;
    std::array<unsigned char, 16> chain_{};
    int feedbackSize_ = 16;
};

}  // namespace sobrel_test
