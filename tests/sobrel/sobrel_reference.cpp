/*
 * Builds the test reference: hex conversion, lookups over the twelve library functions, the length
 * and padding rule of one call, an AES block cipher on two OpenSSL ECB contexts, and a model of
 * one library context. Reference::Run first asks ShapeOf how many bytes a call touches. When the
 * shape says so, it zero-pads the tail of in, then copies the input. Next it applies the mode's
 * formula block by block through BlockCipher while updating the 16-byte chain, and writes out
 * last. The chain and feedback size persist between Run calls, so a series of calls models one
 * context.
 */
#include "sobrel_reference.h"

#include <climits>
#include <cstring>
#include <stdexcept>

namespace sobrel_test {

// Reads two digits per byte, high digit first, in either case, skipping spaces and newlines, so
// "aB 01" gives ab 01. Any other character, or a lone digit left at the end, throws
// invalid_argument.
Bytes FromHex(const std::string& hex) {
    Bytes out;
    // -1 while no first digit of a pair is pending.
    int high = -1;
    for (char ch : hex) {
        int v;
        if (ch >= '0' && ch <= '9') v = ch - '0';
        else if (ch >= 'a' && ch <= 'f') v = ch - 'a' + 10;
        else if (ch >= 'A' && ch <= 'F') v = ch - 'A' + 10;
        else if (ch == ' ' || ch == '\n') continue;
        else throw std::invalid_argument("not a hex digit");
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<unsigned char>(high * 16 + v));
            high = -1;
        }
    }
    if (high >= 0) throw std::invalid_argument("odd number of hex digits");
    return out;
}

// Writes two lower-case digits per byte, high nibble first: 0xAB gives "ab", and size 0 gives an
// empty string.
std::string ToHex(const unsigned char* data, std::size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (std::size_t i = 0; i < size; ++i) {
        s += digits[data[i] >> 4];
        s += digits[data[i] & 15];
    }
    return s;
}

const char* FnName(Fn fn) {
    switch (fn) {
    case Fn::EncryptECB: return "EncryptECB";
    case Fn::DecryptECB: return "DecryptECB";
    case Fn::EncryptCBC: return "EncryptCBC";
    case Fn::DecryptCBC: return "DecryptCBC";
    case Fn::EncryptPCBC: return "EncryptPCBC";
    case Fn::DecryptPCBC: return "DecryptPCBC";
    case Fn::EncryptCFB: return "EncryptCFB";
    case Fn::DecryptCFB: return "DecryptCFB";
    case Fn::EncryptOFB: return "EncryptOFB";
    case Fn::DecryptOFB: return "DecryptOFB";
    case Fn::EncryptCRT: return "EncryptCRT";
    case Fn::DecryptCRT: return "DecryptCRT";
    }
    // Reached only for a value outside the enumerators.
    return "?";
}

bool IsSegmented(Fn fn) {
    return fn == Fn::EncryptCFB || fn == Fn::DecryptCFB || fn == Fn::EncryptOFB ||
           fn == Fn::DecryptOFB;
}

bool UsesDecryptionKeys(Fn fn) {
    return fn == Fn::DecryptECB || fn == Fn::DecryptCBC || fn == Fn::DecryptPCBC;
}

int ModeCodeFor(Fn fn) {
    switch (fn) {
    case Fn::EncryptECB: case Fn::DecryptECB: return SOBREL_MODE_ECB;
    case Fn::EncryptCBC: case Fn::DecryptCBC: return SOBREL_MODE_CBC;
    case Fn::EncryptPCBC: case Fn::DecryptPCBC: return SOBREL_MODE_PCBC;
    case Fn::EncryptCFB: case Fn::DecryptCFB: return SOBREL_MODE_CFB;
    case Fn::EncryptOFB: case Fn::DecryptOFB: return SOBREL_MODE_OFB;
    case Fn::EncryptCRT: case Fn::DecryptCRT: return SOBREL_MODE_CRT;
    }
    // 0 only for a value outside the enumerators.
    return 0;
}

void CallSobrel(Fn fn, AesContext* context, unsigned char* out, unsigned char* in, int len) {
    switch (fn) {
    case Fn::EncryptECB: AesEncryptECB(context, out, in, len); break;
    case Fn::DecryptECB: AesDecryptECB(context, out, in, len); break;
    case Fn::EncryptCBC: AesEncryptCBC(context, out, in, len); break;
    case Fn::DecryptCBC: AesDecryptCBC(context, out, in, len); break;
    case Fn::EncryptPCBC: AesEncryptPCBC(context, out, in, len); break;
    case Fn::DecryptPCBC: AesDecryptPCBC(context, out, in, len); break;
    case Fn::EncryptCFB: AesEncryptCFB(context, out, in, len); break;
    case Fn::DecryptCFB: AesDecryptCFB(context, out, in, len); break;
    case Fn::EncryptOFB: AesEncryptOFB(context, out, in, len); break;
    case Fn::DecryptOFB: AesDecryptOFB(context, out, in, len); break;
    case Fn::EncryptCRT: AesEncryptCRT(context, out, in, len); break;
    case Fn::DecryptCRT: AesDecryptCRT(context, out, in, len); break;
    }
}

// Examples: EncryptCBC with len 20 processes 32 and pads 12 bytes. DecryptCBC with len 20 also
// processes 32 but pads nothing. EncryptCFB with feedback size 3 and len 20 processes 21 and pads
// one byte.
CallShape ShapeOf(Fn fn, int feedbackSize, int len) {
    CallShape shape;
    int unit = 16;
    if (IsSegmented(fn)) {
        // A segmented call with a feedback size outside 1 to 16 does nothing; the block modes
        // ignore the feedback size.
        if (feedbackSize < 1 || feedbackSize > 16) return shape;
        unit = feedbackSize;
    }
    if (len <= 0) return shape;
    // Rounds in long long so a len near INT_MAX cannot overflow int. A rounded length above
    // INT_MAX makes the call do nothing; INT_MAX with unit 16 is one such case.
    const long long rounded = (static_cast<long long>(len) + unit - 1) / unit * unit;
    if (rounded > INT_MAX) return shape;
    shape.processed = static_cast<std::size_t>(rounded);
    switch (fn) {
    case Fn::EncryptECB: case Fn::EncryptCBC: case Fn::EncryptPCBC: case Fn::EncryptCRT:
    case Fn::DecryptPCBC:
        shape.padsInput = true;
        break;
    case Fn::EncryptCFB: case Fn::EncryptOFB:
        // A one-byte segment never leaves a partial segment, so nothing is padded.
        shape.padsInput = unit > 1;
        break;
    // The remaining decryptions still process the rounded-up length, but write nothing into in.
    default:
        break;
    }
    return shape;
}

// 1 and 2 stay as they are, and 3 or -1 become 0, so KeyBytes gives 16, 24 or 32.
int NormalisedKeySizeCode(int keySizeCode) {
    return (keySizeCode == 1 || keySizeCode == 2) ? keySizeCode : 0;
}

int KeyBytes(int keySizeCode) { return 16 + 8 * NormalisedKeySizeCode(keySizeCode); }

const EVP_CIPHER* EcbCipher(int keySizeCode) {
    switch (NormalisedKeySizeCode(keySizeCode)) {
    case 1: return EVP_aes_192_ecb();
    case 2: return EVP_aes_256_ecb();
    default: return EVP_aes_128_ecb();
    }
}

// Both contexts get the same key in ECB with padding off, so each 16-byte update returns exactly
// one block. A failed set-up throws runtime_error.
BlockCipher::BlockCipher(int keySizeCode, const unsigned char* key)
    : encrypt_(EVP_CIPHER_CTX_new()), decrypt_(EVP_CIPHER_CTX_new()) {
    const EVP_CIPHER* cipher = EcbCipher(keySizeCode);
    if (EVP_EncryptInit_ex(encrypt_, cipher, nullptr, key, nullptr) != 1 ||
        EVP_DecryptInit_ex(decrypt_, cipher, nullptr, key, nullptr) != 1) {
        throw std::runtime_error("OpenSSL cipher set-up failed");
    }
    EVP_CIPHER_CTX_set_padding(encrypt_, 0);
    EVP_CIPHER_CTX_set_padding(decrypt_, 0);
}

BlockCipher::~BlockCipher() {
    EVP_CIPHER_CTX_free(encrypt_);
    EVP_CIPHER_CTX_free(decrypt_);
}

// Exactly one 16-byte block per call; a failure or a short output throws.
void BlockCipher::Encrypt(const unsigned char* in, unsigned char* out) const {
    int n = 0;
    if (EVP_EncryptUpdate(encrypt_, out, &n, in, 16) != 1 || n != 16) {
        throw std::runtime_error("OpenSSL block encryption failed");
    }
}

void BlockCipher::Decrypt(const unsigned char* in, unsigned char* out) const {
    int n = 0;
    if (EVP_DecryptUpdate(decrypt_, out, &n, in, 16) != 1 || n != 16) {
        throw std::runtime_error("OpenSSL block decryption failed");
    }
}

Reference::Reference(int keySizeCode, const unsigned char* key, const unsigned char* iv)
    : cipher_(keySizeCode, key) {
    SetInitVector(iv);
}

void Reference::SetInitVector(const unsigned char* iv) {
    // A null IV leaves an all-zero register.
    if (iv != nullptr) std::memcpy(chain_.data(), iv, 16);
    else chain_.fill(0);
}

void Reference::SetChain(const unsigned char* chain) { std::memcpy(chain_.data(), chain, 16); }

void Reference::Run(Fn fn, unsigned char* out, unsigned char* in, int len) {
    const CallShape shape = ShapeOf(fn, feedbackSize_, len);
    if (shape.processed == 0) return;
    // The zero padding goes into the caller's in buffer, which must therefore hold processed
    // bytes.
    if (shape.padsInput) {
        std::memset(in + len, 0, shape.processed - static_cast<std::size_t>(len));
    }
    // Copying the input first lets in and out be the same buffer: every formula reads from these
    // vectors, and out is written only at the end.
    const Bytes input(in, in + shape.processed);
    Bytes output(shape.processed);
    // r is the persisted chain. Every mode but ECB updates it in place, so the next Run continues
    // from here.
    auto& r = chain_;
    unsigned char x[16];
    unsigned char y[16];
    switch (fn) {
    case Fn::EncryptECB:
    case Fn::DecryptECB:
        for (std::size_t i = 0; i < input.size(); i += 16) {
            if (fn == Fn::EncryptECB) cipher_.Encrypt(&input[i], &output[i]);
            else cipher_.Decrypt(&input[i], &output[i]);
        }
        break;
    case Fn::EncryptCBC:  // C = E(P ^ R), R = C
        for (std::size_t i = 0; i < input.size(); i += 16) {
            for (int j = 0; j < 16; ++j) x[j] = input[i + j] ^ r[j];
            cipher_.Encrypt(x, &output[i]);
            std::memcpy(r.data(), &output[i], 16);
        }
        break;
    case Fn::DecryptCBC:  // P = D(C) ^ R, R = C
        for (std::size_t i = 0; i < input.size(); i += 16) {
            cipher_.Decrypt(&input[i], y);
            for (int j = 0; j < 16; ++j) output[i + j] = y[j] ^ r[j];
            std::memcpy(r.data(), &input[i], 16);
        }
        break;
    case Fn::EncryptPCBC:  // C = E(P ^ R), R = P ^ C
        for (std::size_t i = 0; i < input.size(); i += 16) {
            for (int j = 0; j < 16; ++j) x[j] = input[i + j] ^ r[j];
            cipher_.Encrypt(x, &output[i]);
            for (int j = 0; j < 16; ++j) r[j] = input[i + j] ^ output[i + j];
        }
        break;
    case Fn::DecryptPCBC:  // P = D(C) ^ R, R = P ^ C
        for (std::size_t i = 0; i < input.size(); i += 16) {
            cipher_.Decrypt(&input[i], y);
            for (int j = 0; j < 16; ++j) output[i + j] = y[j] ^ r[j];
            for (int j = 0; j < 16; ++j) r[j] = input[i + j] ^ output[i + j];
        }
        break;
    case Fn::EncryptCFB:
    case Fn::DecryptCFB:
    case Fn::EncryptOFB:
    case Fn::DecryptOFB: {
        // O = E(R); out = in ^ O[0..s); R = R << s bytes, then s bytes enter at the end: the
        // ciphertext for CFB, O for OFB.
        const std::size_t s = static_cast<std::size_t>(feedbackSize_);
        for (std::size_t i = 0; i < input.size(); i += s) {
            cipher_.Encrypt(r.data(), y);
            for (std::size_t j = 0; j < s; ++j) output[i + j] = input[i + j] ^ y[j];
            const unsigned char* entering = y;
            // Encrypting CFB feeds back the ciphertext just produced, decrypting CFB the
            // ciphertext read, and OFB the keystream y.
            if (fn == Fn::EncryptCFB) entering = &output[i];
            if (fn == Fn::DecryptCFB) entering = &input[i];
            unsigned char shifted[16];
            // With s = 4, the new register is old bytes 4 to 15 followed by the 4 entering bytes;
            // with s = 16 it is just the 16 entering bytes.
            for (std::size_t j = 0; j < 16; ++j) {
                shifted[j] = j + s < 16 ? r[j + s] : entering[j + s - 16];
            }
            std::memcpy(r.data(), shifted, 16);
        }
        break;
    }
    case Fn::EncryptCRT:
    case Fn::DecryptCRT:  // out = in ^ E(R), R = R + 1 as a 128-bit big-endian number
        for (std::size_t i = 0; i < input.size(); i += 16) {
            cipher_.Encrypt(r.data(), y);
            for (int j = 0; j < 16; ++j) output[i + j] = input[i + j] ^ y[j];
            // The carry runs from the last byte: a register ending 00 ff becomes 01 00, and all ff
            // wraps to all zero.
            for (int j = 15; j >= 0; --j) {
                if (++r[j] != 0) break;
            }
        }
        break;
    }
    // Exactly processed bytes are written to out, which may exceed len.
    std::memcpy(out, output.data(), output.size());
}

}  // namespace sobrel_test
