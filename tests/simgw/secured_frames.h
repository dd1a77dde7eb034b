// The gateway's side of the enciphered frames: 0D, LEN (big-endian), the AES-128-CBC ciphertext
// of PL (big-endian), command and parameters zero-padded to whole 16-byte blocks, and an 8-bit sum.
// LEN is the ciphertext length L in the first dialect and L + 1 in the second. Every message is
// enciphered afresh from the same key and vector. The cipher is OpenSSL's.
#pragma once

#include "devicenet_options.h"

#include <string>

namespace simgw {

// Enciphers or deciphers n bytes (whole blocks) with a fresh context; false when n is not a
// multiple of 16 or the cipher fails.
bool AesCbc(bool encipher, const Block16& key, const Block16& iv, const uint8_t* in, size_t n, Bytes* out);

struct SecuredForm {
    int dialect = 1;
    DnOptions::SecLen len = DnOptions::SecLen::Auto;
    DnOptions::SecSum sum = DnOptions::SecSum::Full;
    DnBadSum badSum;  // what the sum becomes when the frame is damaged with kFaultBadSum
};

// Builds a frame carrying body (command and parameters). The damage bits of DnFaultKind that
// concern the frame itself (lie-length, lie-pl, bad-cipher, bad-sum) are applied here.
// *sumRight (when given): whether the frame's last byte is still its right sum (a sum of 00
// asked for where 00 is the right sum).
Bytes BuildSecured(const Bytes& body, const Block16& key, const Block16& iv, const SecuredForm& form,
                   uint32_t damage = 0, bool* sumRight = nullptr);

// Size of the request frame at the start of buf (which begins with 0D): 0 while the header is
// incomplete, -1 when LEN fits neither dialect (not 16k or 16k + 1, or beyond 1400).
long SecuredRequestSize(const Bytes& buf);

struct SecuredRequest {
    uint16_t lenField = 0;
    bool lenOk = false;     // LEN as this dialect writes it
    bool sumOk = false;
    bool cipherOk = false;  // PL fits, the padding is the shortest and all zero
    std::string cipherError;
    Bytes plain;  // the deciphered L bytes
    Bytes body;   // command and parameters (PL bytes) when cipherOk
};

// Checks and deciphers one whole request frame (size as SecuredRequestSize gave).
SecuredRequest ReadSecured(const Bytes& frame, int dialect, const Block16& key, const Block16& iv);

std::string Hex(const uint8_t* p, size_t n);
inline std::string Hex(const Bytes& b) { return Hex(b.data(), b.size()); }

}  // namespace simgw
