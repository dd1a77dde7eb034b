// libFuzzer target: random sequences of calls on one context (key sizes and codes, mode codes,
// IVs, feedback sizes of every value, lengths including zero, negative and near INT_MAX, in place
// and separate buffers) checked call by call against the reference over OpenSSL's ECB.
//
// Every buffer, and the context itself, is a heap block of exactly the size the call may touch,
// so AddressSanitizer stops the run on any read or write outside them. After each call:
//   - the output equals the reference's, and the input shows the same padding (or none);
//   - the chaining register equals the reference's;
//   - nothing else in the context changed;
//   - a call that must do nothing left buffers and context exactly as they were.
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "sobrel_reference.h"

namespace {

using namespace sobrel_test;

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : p_(data), left_(size) {}
    bool Empty() const { return left_ == 0; }
    std::uint8_t Byte() {
        if (left_ == 0) return 0;
        --left_;
        return *p_++;
    }
    std::uint32_t Word() {
        std::uint32_t w = 0;
        for (int i = 0; i < 4; ++i) w = (w << 8) | Byte();
        return w;
    }
    void Fill(unsigned char* out, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) out[i] = Byte();
    }

private:
    const std::uint8_t* p_;
    std::size_t left_;
};

[[noreturn]] void Fail(const char* what, Fn fn, int len) {
    std::fprintf(stderr, "sobrel_fuzz: %s (%s, len %d)\n", what, FnName(fn), len);
    std::fflush(stderr);
    __builtin_trap();
}

int PickKeySizeCode(Input& in) {
    switch (in.Byte() % 8) {
    case 0: case 1: return 0;
    case 2: case 3: return 1;
    case 4: case 5: return 2;
    case 6: return static_cast<int>(in.Word());
    default: return in.Byte() % 2 ? 3 : -1;
    }
}

int PickModeCode(Input& in) {
    const std::uint8_t b = in.Byte();
    if (b % 8 < 6) return b % 8;
    return static_cast<int>(in.Word());
}

int PickFeedbackSize(Input& in) {
    const std::uint8_t b = in.Byte();
    switch (b % 8) {
    case 0: case 1: case 2: case 3: case 4: return 1 + in.Byte() % 16;
    case 5: return 0;
    case 6: return 17 + in.Byte();
    default: return static_cast<int>(in.Word());
    }
}

int PickLength(Input& in) {
    const std::uint8_t b = in.Byte();
    switch (b % 8) {
    case 0: case 1: case 2: case 3: return in.Byte() % 100;
    case 4: case 5: return (in.Byte() << 8 | in.Byte()) % 1200;
    case 6: return INT_MAX - in.Byte() % 20;
    default: return -static_cast<int>(in.Byte()) + (in.Byte() % 2 ? INT_MIN + 255 : 0);
    }
}

// A heap block of exactly n bytes (at least one, so that the pointer is never null).
std::unique_ptr<unsigned char[]> Block(std::size_t n) {
    return std::unique_ptr<unsigned char[]>(new unsigned char[n == 0 ? 1 : n]);
}

// The context without its chaining register: nothing a data call may change.
Bytes Fixed(const AesContext& ctx) {
    const auto* p = reinterpret_cast<const unsigned char*>(&ctx);
    Bytes b(p, p + offsetof(AesContext, chain));
    b.insert(b.end(), p + offsetof(AesContext, feedbackSize), p + sizeof ctx);
    return b;
}

struct Session {
    std::unique_ptr<AesContext> ctx{new AesContext};
    std::unique_ptr<Reference> ref;
    bool decryptionKeys = false;

    void SetKey(Input& in) {
        const int code = PickKeySizeCode(in);
        const int modeCode = PickModeCode(in);
        unsigned char key[32];
        unsigned char iv[16];
        in.Fill(key, sizeof key);
        const bool nullIv = in.Byte() % 4 == 0;
        in.Fill(iv, sizeof iv);
        AesSetKey(ctx.get(), code, modeCode, key, nullIv ? nullptr : iv);
        ref = std::make_unique<Reference>(code, key, nullIv ? nullptr : iv);
        decryptionKeys = modeCode < 3;
        if (ctx->feedbackSize != 16) Fail("AesSetKey left the feedback size", Fn::EncryptCFB, 0);
        if (std::memcmp(ctx->chain, ref->Chain().data(), 16) != 0) {
            Fail("AesSetKey register differs", Fn::EncryptCBC, 0);
        }
    }

    void Data(Input& in, Fn fn) {
        const int len = PickLength(in);
        const std::uint8_t placement = in.Byte() % 4;  // 0, 1 separate, 2 same, 3 output before input
        const std::size_t before = placement == 3 ? 1 + in.Byte() % 16 : 0;
        const CallShape shape = ShapeOf(fn, ref->FeedbackSize(), len);
        if (shape.processed > 1 << 16) return;  // a real call of gigabytes: not for a fuzzer
        std::size_t size = shape.processed;
        if (size == 0) size = (len > 0 && len <= 4096) ? static_cast<std::size_t>(len) : 1;

        // The buffers: the input `before` bytes into its block; the output separate, or at the
        // start of the input's block (the same buffer when before is 0).
        auto inBlock = Block(size + before);
        unsigned char* input = inBlock.get() + before;
        std::unique_ptr<unsigned char[]> outBlock;
        unsigned char* output;
        if (placement < 2) {
            outBlock = Block(size);
            output = outBlock.get();
            std::memset(output, 0xE7, size);
        } else {
            output = inBlock.get();  // the same buffer, or `before` bytes ahead of it
        }
        std::memset(inBlock.get(), 0x3B, before);
        in.Fill(input, size);

        const Bytes originalIn(inBlock.get(), inBlock.get() + size + before);
        const Bytes originalOut = outBlock ? Bytes(output, output + size) : Bytes();
        const Bytes fixed = Fixed(*ctx);
        const auto chainBefore = ref->Chain();

        // The reference on copies of its own.
        Bytes refIn(input, input + size);
        Bytes refOut(size);
        ref->Run(fn, refOut.data(), refIn.data(), len);

        CallSobrel(fn, ctx.get(), output, input, len);

        if (Fixed(*ctx) != fixed) Fail("context changed outside the register", fn, len);
        if (shape.processed == 0) {
            if (Bytes(inBlock.get(), inBlock.get() + size + before) != originalIn) Fail("input touched", fn, len);
            if (outBlock && Bytes(output, output + size) != originalOut) Fail("output touched", fn, len);
            if (std::memcmp(ctx->chain, chainBefore.data(), 16) != 0) Fail("register touched", fn, len);
            return;
        }
        const bool keysKnown = !UsesDecryptionKeys(fn) || decryptionKeys;
        // What the block should hold now: the padded input, overwritten by the output.
        Bytes expected(originalIn.begin(), originalIn.begin() + before);
        expected.insert(expected.end(), refIn.begin(), refIn.end());
        if (placement >= 2) std::copy(refOut.begin(), refOut.end(), expected.begin());  // out at the block's start
        if (placement < 2) {
            if (Bytes(inBlock.get(), inBlock.get() + size + before) != expected) Fail("input padding differs", fn, len);
            if (keysKnown && Bytes(output, output + size) != refOut) Fail("output differs", fn, len);
        } else if (keysKnown) {
            if (Bytes(inBlock.get(), inBlock.get() + size + before) != expected) Fail("in-place result differs", fn, len);
        }
        if (keysKnown) {
            if (std::memcmp(ctx->chain, ref->Chain().data(), 16) != 0) Fail("register differs", fn, len);
        } else {
            ref->SetChain(ctx->chain);  // deciphered with keys that were never built
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    Session s;
    std::memset(s.ctx.get(), 0xCD, sizeof(AesContext));
    s.SetKey(in);
    for (int step = 0; step < 48 && !in.Empty(); ++step) {
        const std::uint8_t op = in.Byte() % 20;
        switch (op) {
        case 0: {
            unsigned char iv[16];
            const bool null = in.Byte() % 2 == 0;
            in.Fill(iv, sizeof iv);
            AesSetInitVector(s.ctx.get(), null ? nullptr : iv);
            s.ref->SetInitVector(null ? nullptr : iv);
            break;
        }
        case 1: case 2: {
            const int fs = PickFeedbackSize(in);
            AesSetFeedbackSize(s.ctx.get(), fs);
            s.ref->SetFeedbackSize(fs);
            if (s.ctx->feedbackSize != fs) Fail("feedback size not stored as given", Fn::EncryptCFB, fs);
            break;
        }
        case 3: {
            const int n = static_cast<int>(in.Word());
            const int unit = in.Byte() % 2 ? static_cast<int>(in.Word()) : 1 + in.Byte() % 32;
            const int r = AesRoundSize(n, unit);
            if (unit > 0 && n >= 0) {
                const long long up = (static_cast<long long>(n) + unit - 1) / unit * unit;
                if (r != (up > INT_MAX ? n : up)) Fail("AesRoundSize", Fn::EncryptECB, n);
            }
            break;
        }
        case 4:
            s.SetKey(in);
            break;
        default:
            s.Data(in, kAllFns[(op - 5) % 12]);
            break;
        }
    }
    return 0;
}
