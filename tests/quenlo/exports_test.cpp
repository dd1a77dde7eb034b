// libquenlo.so as a program loads it: every function of the link's export table is there under
// its own name, nothing else of the library shows (the gateway library and platform code it takes
// in stay inside), and the header is plain C. Calls with no link open return at once.
#include "quenlo/api/quenlo.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <set>
#include <string>

extern "C" int quenlo_c_header_check(void);

namespace {

// The link's exports as the programs name them (41).
const char* const kLinkExports[] = {
    "NetBrowse", "EtherNetBrowse", "EtherNetBrowse2", "CancelNetBrowse", "LinkBrowse", "CancelLinkBrowse",
    "SetCurrentLink", "NetDisconnect", "EtherNetDisconnect", "EtherNetDisconnect2", "GetPollInput",
    "EtherNetGetPollInput", "EtherNetGetPollInput2", "GetCosInput", "EtherNetGetCosInput", "EtherNetGetCosInput2",
    "SetPollOutput", "EtherNetSetPollOutput", "EtherNetSetPollOutput2", "ReadParam", "EtherNetReadParam",
    "EtherNetReadParam2", "EtherNetReadLen", "EtherNetReadLen2", "WriteParam", "EtherNetWriteParam",
    "EtherNetWriteParam2", "SaveScanList", "EtherNetSaveScanList", "SendExpMsg", "PostExpMsg", "EtherNetApply",
    "EtherNet2Apply", "EtherNeUpload", "ViewModeModbus", "ViewModeModbus2", "SendEthernetSlavePack",
    "SendEthernetMasterPack", "RemoteReset", "EtherNetConnect2", "Disconnect",
};
// The library's own: the host's prompt handler, the pause scale, giving up a request's wait, the
// port table, the settings check, and releasing what it handed over.
const char* const kOwnExports[] = {
    "QuenloSetPromptHandler", "QuenloSetPauseScale", "QuenloAbandonWait", "QuenloSerialPortName",
    "QuenloSettingsError", "QuenloFreeBrowseNode", "QuenloFreeScanEntry",
};

// The defined global functions of a shared object's dynamic symbol table.
std::set<std::string> exportedFunctions(const char* path)
{
    std::set<std::string> out;
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    struct stat st{};
    if (fd < 0 || fstat(fd, &st) != 0)
        return out;
    void* map = mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    if (map == MAP_FAILED)
        return out;
    const auto* base = static_cast<const uint8_t*>(map);
    const auto* eh = reinterpret_cast<const Elf64_Ehdr*>(base);
    const auto* sh = reinterpret_cast<const Elf64_Shdr*>(base + eh->e_shoff);
    for (int i = 0; i < eh->e_shnum; ++i) {
        if (sh[i].sh_type != SHT_DYNSYM)
            continue;
        const char* names = reinterpret_cast<const char*>(base + sh[sh[i].sh_link].sh_offset);
        const auto* sym = reinterpret_cast<const Elf64_Sym*>(base + sh[i].sh_offset);
        for (size_t k = 0; k < sh[i].sh_size / sizeof(Elf64_Sym); ++k) {
            if (sym[k].st_shndx != SHN_UNDEF && ELF64_ST_BIND(sym[k].st_info) == STB_GLOBAL
                && ELF64_ST_TYPE(sym[k].st_info) == STT_FUNC)
                out.insert(names + sym[k].st_name);
        }
    }
    munmap(map, size_t(st.st_size));
    return out;
}

TEST(Exports, EveryFunctionOfTheTableResolvesByName)
{
    void* lib = dlopen(QUENLO_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    for (const char* name : kLinkExports)
        EXPECT_NE(dlsym(lib, name), nullptr) << name;
    for (const char* name : kOwnExports)
        EXPECT_NE(dlsym(lib, name), nullptr) << name;
    // What the library takes in from elsewhere is not to be had from it.
    for (const char* name : {"_ZN4plat5PauseEi", "_ZN2gw10BuildQueryEh", "_ZN6quenlo9LinkState8InstanceEv"})
        EXPECT_EQ(dlsym(lib, name), nullptr) << name;
    dlclose(lib);
}

TEST(Exports, NothingElseIsExported)
{
    std::set<std::string> expected(std::begin(kLinkExports), std::end(kLinkExports));
    expected.insert(std::begin(kOwnExports), std::end(kOwnExports));
    EXPECT_EQ(expected.size(), 48u);
    EXPECT_EQ(exportedFunctions(QUENLO_LIBRARY_PATH), expected);
}

TEST(Exports, TheHeaderIsPlainC)
{
    EXPECT_EQ(quenlo_c_header_check(), 0);
}

TEST(Exports, WithNoLinkEveryCallReturnsAtOnce)
{
    QuenloSetPauseScale(0);
    EXPECT_EQ(NetDisconnect(1), 0);
    EXPECT_EQ(EtherNetDisconnect(1), 0);
    EXPECT_EQ(EtherNetDisconnect2(1), 0);
    EXPECT_EQ(Disconnect(), 0);
    EXPECT_EQ(SaveScanList(1), 0);
    EXPECT_EQ(EtherNetSaveScanList(1), 0);
    EXPECT_EQ(CancelNetBrowse(1), 0);
    EXPECT_EQ(LinkBrowse(nullptr), 0);
    EXPECT_EQ(CancelLinkBrowse(), 0);
    EXPECT_EQ(SetCurrentLink(3), 0);
    _DNetPath path{1, 1, 1, 1};
    _DNetVal value{0, 0, nullptr};
    EXPECT_EQ(SendExpMsg(0, 0, path, value, value, 0), 0);
    EXPECT_EQ(PostExpMsg(0, 0, path, value), 0);
    int values[QUENLO_MAX_IO_BYTES];
    unsigned count = 0;
    EXPECT_EQ(GetPollInput(1, 1, values, &count), 22);
    EXPECT_EQ(EtherNetGetPollInput(1, 1, values, &count), 20);
    EXPECT_EQ(EtherNetReadParam2(path, &value), 20);
    EXPECT_EQ(ViewModeModbus2(), -1);
    EXPECT_EQ(RemoteReset(), -1);
    char name[64];
    EXPECT_EQ(QuenloSerialPortName(0, name, sizeof name), int(std::strlen("/dev/ttyS0")));
    EXPECT_STREQ(name, "/dev/ttyS0");
    EXPECT_EQ(QuenloSerialPortName(15, name, 6), int(std::strlen("/dev/ttyUSB7")));
    EXPECT_STREQ(name, "/dev/");  // cut to the room given
    EXPECT_EQ(QuenloSerialPortName(16, name, sizeof name), -1);
    EXPECT_EQ(QuenloSettingsError(name, sizeof name), 0);
}

}  // namespace
