// Speed of Sobrel next to OpenSSL's EVP: CBC encryption and decryption, counter mode and ECB
// encryption over 16 B, 1 KiB and 64 KiB for each key size, and the pattern of the gateway link
// library (a fresh key set-up, then CBC over one 48-byte message).
//
// OpenSSL decides once, when it is loaded, whether it uses the processor's AES instructions; the
// environment variable OPENSSL_ia32cap can mask them ("~0x200000000000000" clears the AES-NI bit).
// So one run of this program is two passes:
//   1. as started: every Sobrel row, and the OpenSSL rows with AES-NI where the processor has it;
//   2. the program executes itself again with OPENSSL_ia32cap masking AES-NI and runs every row
//      once more, so that Sobrel and OpenSSL without AES-NI are measured side by side.
// Each pass ends with a table of Sobrel's speed as a fraction of OpenSSL's for the rows it ran.
// If OPENSSL_ia32cap is already set when the program starts, only pass 1 runs, under that mask.
// Google Benchmark's flags (--benchmark_filter=..., --benchmark_min_time=...) apply to both passes;
// e.g. sobrel_bench --benchmark_filter=cbc_encrypt/.*/65536 for the headline comparison.
//
// Not part of ctest: timings depend on the machine and its load.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "sobrel/sobrel.h"

namespace {

enum class Op { CbcEncrypt, CbcDecrypt, Ctr, EcbEncrypt };

const char* OpName(Op op) {
    switch (op) {
    case Op::CbcEncrypt: return "cbc_encrypt";
    case Op::CbcDecrypt: return "cbc_decrypt";
    case Op::Ctr: return "ctr";
    case Op::EcbEncrypt: return "ecb_encrypt";
    }
    return "?";
}

const unsigned char kKey[32] = {0x60, 0x3d, 0xeb, 0x10, 0x15, 0xca, 0x71, 0xbe, 0x2b, 0x73, 0xae,
                                0xf0, 0x85, 0x7d, 0x77, 0x81, 0x1f, 0x35, 0x2c, 0x07, 0x3b, 0x61,
                                0x08, 0xd7, 0x2d, 0x98, 0x10, 0xa3, 0x09, 0x14, 0xdf, 0xf4};
const unsigned char kIv[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

const EVP_CIPHER* EvpCipher(Op op, int code) {
    switch (op) {
    case Op::CbcEncrypt:
    case Op::CbcDecrypt:
        return code == 0 ? EVP_aes_128_cbc() : code == 1 ? EVP_aes_192_cbc() : EVP_aes_256_cbc();
    case Op::Ctr: return code == 0 ? EVP_aes_128_ctr() : code == 1 ? EVP_aes_192_ctr() : EVP_aes_256_ctr();
    case Op::EcbEncrypt:
        return code == 0 ? EVP_aes_128_ecb() : code == 1 ? EVP_aes_192_ecb() : EVP_aes_256_ecb();
    }
    return nullptr;
}

void SobrelRun(benchmark::State& state, Op op, int code, int size) {
    std::vector<unsigned char> in(static_cast<std::size_t>(size), 0x5a);
    std::vector<unsigned char> out(static_cast<std::size_t>(size));
    AesContext ctx;
    AesSetKey(&ctx, code, op == Op::Ctr ? SOBREL_MODE_CRT : SOBREL_MODE_CBC, kKey, kIv);
    for (auto _ : state) {
        switch (op) {
        case Op::CbcEncrypt: AesEncryptCBC(&ctx, out.data(), in.data(), size); break;
        case Op::CbcDecrypt: AesDecryptCBC(&ctx, out.data(), in.data(), size); break;
        case Op::Ctr: AesEncryptCRT(&ctx, out.data(), in.data(), size); break;
        case Op::EcbEncrypt: AesEncryptECB(&ctx, out.data(), in.data(), size); break;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
}

void OpenSslRun(benchmark::State& state, Op op, int code, int size) {
    std::vector<unsigned char> in(static_cast<std::size_t>(size), 0x5a);
    std::vector<unsigned char> out(static_cast<std::size_t>(size));
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    if (EVP_CipherInit_ex(ctx, EvpCipher(op, code), nullptr, kKey, op == Op::EcbEncrypt ? nullptr : kIv,
                          op == Op::CbcDecrypt ? 0 : 1) != 1) {
        state.SkipWithError("OpenSSL cipher set-up failed");
        EVP_CIPHER_CTX_free(ctx);
        return;
    }
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    for (auto _ : state) {
        int n = 0;
        EVP_CipherUpdate(ctx, out.data(), &n, in.data(), size);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    EVP_CIPHER_CTX_free(ctx);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
}

// The gateway link library's pattern: every enciphered message sets up an AES-128 key for CBC
// and enciphers one short message.
void SobrelMessage(benchmark::State& state) {
    unsigned char in[48] = {1, 2, 3};
    unsigned char out[48];
    for (auto _ : state) {
        AesContext ctx;
        AesSetKey(&ctx, SOBREL_AES128, SOBREL_MODE_CBC, kKey, kIv);
        AesEncryptCBC(&ctx, out, in, 48);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 48);
}

void OpenSslMessage(benchmark::State& state) {
    unsigned char in[48] = {1, 2, 3};
    unsigned char out[48];
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    for (auto _ : state) {
        int n = 0;
        EVP_EncryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, kKey, kIv);
        EVP_CIPHER_CTX_set_padding(ctx, 0);
        EVP_EncryptUpdate(ctx, out, &n, in, 48);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    EVP_CIPHER_CTX_free(ctx);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 48);
}

// Prints the normal console table and remembers each row's throughput for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    SummaryReporter()
        : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            const auto it = run.counters.find("bytes_per_second");
            if (it != run.counters.end()) rates.emplace_back(run.benchmark_name(), it->second.value);
        }
    }
    double RateOf(const std::string& name) const {
        for (const auto& [n, rate] : rates) {
            if (n == name) return rate;
        }
        return 0;
    }
    std::vector<std::pair<std::string, double>> rates;  // in the order the rows ran
};

const char* const kKeyNames[3] = {"AES-128", "AES-192", "AES-256"};
const Op kOps[] = {Op::CbcEncrypt, Op::CbcDecrypt, Op::Ctr, Op::EcbEncrypt};
const int kSizes[] = {16, 1024, 65536};

std::string RowName(Op op, int code, int size, const std::string& who) {
    return std::string(OpName(op)) + "/" + kKeyNames[code] + "/" + std::to_string(size) + "/" + who;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> originalArgs(argv, argv + argc);
    const char* pass = std::getenv("SOBREL_BENCH_PASS");
    const bool secondPass = pass != nullptr && std::strcmp(pass, "no-aes-ni") == 0;
    const char* userMask = secondPass ? nullptr : std::getenv("OPENSSL_ia32cap");
    const bool cpuHasAesNi = __builtin_cpu_supports("aes");

    std::string openssl;
    if (secondPass) openssl = "OpenSSL_noAESNI";
    else if (userMask != nullptr) openssl = std::string("OpenSSL_ia32cap=") + userMask;
    else openssl = cpuHasAesNi ? "OpenSSL_AESNI" : "OpenSSL_noAESNI";

    for (int code = 0; code < 3; ++code) {
        for (Op op : kOps) {
            for (int size : kSizes) {
                benchmark::RegisterBenchmark(RowName(op, code, size, "Sobrel").c_str(), SobrelRun, op, code,
                                             size);
                benchmark::RegisterBenchmark(RowName(op, code, size, openssl).c_str(), OpenSslRun, op, code,
                                             size);
            }
        }
    }
    benchmark::RegisterBenchmark("quenlo_message/AES-128/48/Sobrel", SobrelMessage);
    benchmark::RegisterBenchmark(("quenlo_message/AES-128/48/" + openssl).c_str(), OpenSslMessage);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    std::printf("Pass %d: OpenSSL rows are %s\n", secondPass ? 2 : 1, openssl.c_str());
    std::fflush(stdout);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\nSobrel throughput / %s throughput:\n", openssl.c_str());
    for (const auto& [name, rate] : reporter.rates) {
        const std::string suffix = "/Sobrel";
        if (name.size() < suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
            continue;
        }
        const std::string other = name.substr(0, name.size() - suffix.size()) + "/" + openssl;
        const double otherRate = reporter.RateOf(other);
        if (otherRate > 0) {
            std::printf("  %-36s %5.2fx\n", name.substr(0, name.size() - suffix.size()).c_str(),
                        rate / otherRate);
        }
    }
    std::fflush(stdout);

    if (secondPass || userMask != nullptr || !cpuHasAesNi) return 0;
    // Pass 2: the same program with OpenSSL's AES-NI masked.
    const pid_t child = fork();
    if (child < 0) {
        std::perror("fork");
        return 1;
    }
    if (child == 0) {
        setenv("OPENSSL_ia32cap", "~0x200000000000000", 1);
        setenv("SOBREL_BENCH_PASS", "no-aes-ni", 1);
        std::vector<char*> args;
        for (const std::string& a : originalArgs) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        std::printf("\n");
        std::fflush(stdout);
        execv("/proc/self/exe", args.data());
        std::perror("execv");
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
