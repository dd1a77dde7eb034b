// Speed of Sobrel next to OpenSSL's EVP: every mode (ECB, CBC, PCBC, CFB, OFB, counter mode) in
// both directions where they differ, over 16 B, 1 KiB and 64 KiB for each key size, and the
// pattern of the gateway link library (a fresh key set-up, then CBC over one 48-byte message).
//
// Both libraries decide once, when they are loaded, whether they use the processor's AES
// instructions: Sobrel unless SOBREL_SOFTWARE_AES is set, OpenSSL unless OPENSSL_ia32cap masks
// them ("~0x200000000000000" clears the AES-NI bit; OpenSSL then runs its constant-time
// vector-permute code). So one run of this program is two passes:
//   1. as started: Sobrel and OpenSSL both on the AES instructions (where the processor has them);
//   2. the program executes itself again with both switched to software, so that Sobrel's
//      bitsliced engine and OpenSSL's software AES are measured side by side.
// Each pass ends with a table of Sobrel's speed as a fraction of OpenSSL's for the rows that both
// have (OpenSSL has no PCBC). If either variable is already set when the program starts, only
// pass 1 runs, under it.
//
// Each row runs for --benchmark_min_time seconds (0.05 unless given), so a whole run takes about
// half a minute; ctest runs it (label "bench") with a far shorter time, only to see it work.
// Google Benchmark's other flags apply to both passes, e.g.
//   sobrel_bench --benchmark_filter='cbc_encrypt/.*/65536' --benchmark_min_time=0.5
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

enum class Op {
    EcbEncrypt, EcbDecrypt, CbcEncrypt, CbcDecrypt, PcbcEncrypt, PcbcDecrypt,
    CfbEncrypt, CfbDecrypt, Cfb8Encrypt, Ofb, Ctr,
};

struct OpInfo {
    Op op;
    const char* name;
    int modeCode;      // for AesSetKey
    int feedbackSize;  // for AesSetFeedbackSize
    bool encrypt;      // the direction OpenSSL runs in
    bool hasOpenSsl;
};

const OpInfo kOps[] = {
    {Op::EcbEncrypt, "ecb_encrypt", SOBREL_MODE_ECB, 16, true, true},
    {Op::EcbDecrypt, "ecb_decrypt", SOBREL_MODE_ECB, 16, false, true},
    {Op::CbcEncrypt, "cbc_encrypt", SOBREL_MODE_CBC, 16, true, true},
    {Op::CbcDecrypt, "cbc_decrypt", SOBREL_MODE_CBC, 16, false, true},
    {Op::PcbcEncrypt, "pcbc_encrypt", SOBREL_MODE_PCBC, 16, true, false},
    {Op::PcbcDecrypt, "pcbc_decrypt", SOBREL_MODE_PCBC, 16, false, false},
    {Op::CfbEncrypt, "cfb_encrypt", SOBREL_MODE_CFB, 16, true, true},
    {Op::CfbDecrypt, "cfb_decrypt", SOBREL_MODE_CFB, 16, false, true},
    {Op::Cfb8Encrypt, "cfb8_encrypt", SOBREL_MODE_CFB, 1, true, true},
    {Op::Ofb, "ofb", SOBREL_MODE_OFB, 16, true, true},
    {Op::Ctr, "ctr", SOBREL_MODE_CRT, 16, true, true},
};

const unsigned char kKey[32] = {0x60, 0x3d, 0xeb, 0x10, 0x15, 0xca, 0x71, 0xbe, 0x2b, 0x73, 0xae,
                                0xf0, 0x85, 0x7d, 0x77, 0x81, 0x1f, 0x35, 0x2c, 0x07, 0x3b, 0x61,
                                0x08, 0xd7, 0x2d, 0x98, 0x10, 0xa3, 0x09, 0x14, 0xdf, 0xf4};
const unsigned char kIv[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

const EVP_CIPHER* EvpCipher(Op op, int code) {
    switch (op) {
    case Op::EcbEncrypt:
    case Op::EcbDecrypt:
        return code == 0 ? EVP_aes_128_ecb() : code == 1 ? EVP_aes_192_ecb() : EVP_aes_256_ecb();
    case Op::CbcEncrypt:
    case Op::CbcDecrypt:
        return code == 0 ? EVP_aes_128_cbc() : code == 1 ? EVP_aes_192_cbc() : EVP_aes_256_cbc();
    case Op::CfbEncrypt:
    case Op::CfbDecrypt:
        return code == 0 ? EVP_aes_128_cfb128() : code == 1 ? EVP_aes_192_cfb128() : EVP_aes_256_cfb128();
    case Op::Cfb8Encrypt:
        return code == 0 ? EVP_aes_128_cfb8() : code == 1 ? EVP_aes_192_cfb8() : EVP_aes_256_cfb8();
    case Op::Ofb: return code == 0 ? EVP_aes_128_ofb() : code == 1 ? EVP_aes_192_ofb() : EVP_aes_256_ofb();
    case Op::Ctr: return code == 0 ? EVP_aes_128_ctr() : code == 1 ? EVP_aes_192_ctr() : EVP_aes_256_ctr();
    case Op::PcbcEncrypt:
    case Op::PcbcDecrypt: return nullptr;
    }
    return nullptr;
}

void CallSobrel(Op op, AesContext* ctx, unsigned char* out, unsigned char* in, int size) {
    switch (op) {
    case Op::EcbEncrypt: AesEncryptECB(ctx, out, in, size); break;
    case Op::EcbDecrypt: AesDecryptECB(ctx, out, in, size); break;
    case Op::CbcEncrypt: AesEncryptCBC(ctx, out, in, size); break;
    case Op::CbcDecrypt: AesDecryptCBC(ctx, out, in, size); break;
    case Op::PcbcEncrypt: AesEncryptPCBC(ctx, out, in, size); break;
    case Op::PcbcDecrypt: AesDecryptPCBC(ctx, out, in, size); break;
    case Op::CfbEncrypt:
    case Op::Cfb8Encrypt: AesEncryptCFB(ctx, out, in, size); break;
    case Op::CfbDecrypt: AesDecryptCFB(ctx, out, in, size); break;
    case Op::Ofb: AesEncryptOFB(ctx, out, in, size); break;
    case Op::Ctr: AesEncryptCRT(ctx, out, in, size); break;
    }
}

void SobrelRun(benchmark::State& state, const OpInfo* info, int code, int size) {
    std::vector<unsigned char> in(static_cast<std::size_t>(size), 0x5a);
    std::vector<unsigned char> out(static_cast<std::size_t>(size));
    AesContext ctx;
    AesSetKey(&ctx, code, info->modeCode, kKey, kIv);
    AesSetFeedbackSize(&ctx, info->feedbackSize);
    for (auto _ : state) {
        CallSobrel(info->op, &ctx, out.data(), in.data(), size);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
}

void OpenSslRun(benchmark::State& state, const OpInfo* info, int code, int size) {
    std::vector<unsigned char> in(static_cast<std::size_t>(size), 0x5a);
    std::vector<unsigned char> out(static_cast<std::size_t>(size));
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    const bool ecb = info->op == Op::EcbEncrypt || info->op == Op::EcbDecrypt;
    if (EVP_CipherInit_ex(ctx, EvpCipher(info->op, code), nullptr, kKey, ecb ? nullptr : kIv,
                          info->encrypt ? 1 : 0) != 1) {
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

// Prints the normal console table and remembers each row's best throughput for the summary
// (with --benchmark_repetitions, the best of the repetitions: on a shared machine the slower ones
// mostly measure the neighbours).
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    SummaryReporter()
        : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            const auto it = run.counters.find("bytes_per_second");
            if (it == run.counters.end()) continue;
            const std::string name = run.run_name.str();
            double* known = Find(name);
            if (known == nullptr) {
                rates.emplace_back(name, it->second.value);
            } else if (it->second.value > *known) {
                *known = it->second.value;
            }
        }
    }
    double RateOf(const std::string& name) const {
        for (const auto& [n, rate] : rates) {
            if (n == name) return rate;
        }
        return 0;
    }
    std::vector<std::pair<std::string, double>> rates;  // in the order the rows first ran

private:
    double* Find(const std::string& name) {
        for (auto& [n, rate] : rates) {
            if (n == name) return &rate;
        }
        return nullptr;
    }
};

const char* const kKeyNames[3] = {"AES-128", "AES-192", "AES-256"};
const int kSizes[] = {16, 1024, 65536};

std::string RowName(const char* op, int code, int size) {
    return std::string(op) + "/" + kKeyNames[code] + "/" + std::to_string(size);
}

bool IsSet(const char* value) { return value != nullptr && value[0] != '\0'; }

// rows: the row names without the implementation, in the order they were registered.
void PrintRatios(const SummaryReporter& reporter, const std::vector<std::string>& rows,
                 const std::string& sobrel, const std::string& openssl) {
    std::printf("\n%s throughput / %s throughput (best of the repetitions):\n", sobrel.c_str(),
                openssl.c_str());
    for (const std::string& row : rows) {
        const double rate = reporter.RateOf(row + "/" + sobrel);
        const double otherRate = reporter.RateOf(row + "/" + openssl);
        if (rate > 0 && otherRate > 0) std::printf("  %-36s %5.2fx\n", row.c_str(), rate / otherRate);
    }
    std::fflush(stdout);
}

// Runs this program again with both libraries on software, and waits for it.
int RunSoftwarePass(const std::vector<std::string>& args) {
    std::printf("\n");
    std::fflush(stdout);
    const pid_t child = fork();
    if (child < 0) {
        std::perror("fork");
        return 1;
    }
    if (child == 0) {
        setenv("OPENSSL_ia32cap", "~0x200000000000000", 1);
        setenv("SOBREL_SOFTWARE_AES", "1", 1);
        setenv("SOBREL_BENCH_PASS", "2", 1);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv("/proc/self/exe", argv.data());
        std::perror("execv");
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> originalArgs(argv, argv + argc);
    const bool secondPass = IsSet(std::getenv("SOBREL_BENCH_PASS"));
    const bool cpuHasAesNi = __builtin_cpu_supports("aes");
    const char* opensslMask = std::getenv("OPENSSL_ia32cap");
    const bool sobrelSoftware = IsSet(std::getenv("SOBREL_SOFTWARE_AES")) || !cpuHasAesNi;

    std::string openssl;
    if (secondPass) openssl = "OpenSSL_software";
    else if (IsSet(opensslMask)) openssl = std::string("OpenSSL_ia32cap=") + opensslMask;
    else openssl = cpuHasAesNi ? "OpenSSL_AESNI" : "OpenSSL_software";
    const std::string sobrel = sobrelSoftware ? "Sobrel_software" : "Sobrel_AESNI";

    std::vector<std::string> rows;
    for (int code = 0; code < 3; ++code) {
        for (const OpInfo& info : kOps) {
            for (int size : kSizes) {
                rows.push_back(RowName(info.name, code, size));
                benchmark::RegisterBenchmark((rows.back() + "/" + sobrel).c_str(), SobrelRun, &info,
                                             code, size);
                if (info.hasOpenSsl) {
                    benchmark::RegisterBenchmark((rows.back() + "/" + openssl).c_str(), OpenSslRun,
                                                 &info, code, size);
                }
            }
        }
    }
    rows.push_back("quenlo_message/AES-128/48");
    benchmark::RegisterBenchmark((rows.back() + "/" + sobrel).c_str(), SobrelMessage);
    benchmark::RegisterBenchmark((rows.back() + "/" + openssl).c_str(), OpenSslMessage);

    // A short default time per row, unless the caller gave one.
    std::vector<char*> args(argv, argv + argc);
    bool timeGiven = false;
    for (const std::string& a : originalArgs) {
        if (a.rfind("--benchmark_min_time", 0) == 0) timeGiven = true;
    }
    std::string defaultTime = "--benchmark_min_time=0.05";
    if (!timeGiven) args.insert(args.begin() + 1, defaultTime.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    std::printf("Pass %d: %s against %s\n", secondPass ? 2 : 1, sobrel.c_str(), openssl.c_str());
    std::fflush(stdout);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    PrintRatios(reporter, rows, sobrel, openssl);

    if (secondPass || sobrelSoftware || IsSet(opensslMask)) return 0;
    return RunSoftwarePass(originalArgs);
}
