/*
 * Converts an EthernetParamBlock between its image, made of a header and then 12-byte module
 * entries, and its compact wire form. The wire payload is 24 header bytes from offset 16, the
 * 6-byte MAC, header byte 15, the module count, and then 8 bytes per module, rearranged through
 * kFrameOrder. ReadEthernetImage does the reverse, UnpackEthernetImage adds the slot check, and
 * UnpackEthernetReply first strips the command, length word and sum. The header keeps the module
 * count big-endian at offset 44.
 */
#include "ethernet_param_block.h"
#include "gateway/byte_order.h"

#include <algorithm>
#include <cstring>

namespace gw {
namespace {

// Rows of a data-block table, the header row included: a module in a later slot has no place there.
constexpr int kMaxSlots = 512;

// Where the 8 bytes of a module in the frame lie in its 12-byte entry: the slot's low word, the
// module identifier, the input and the output base.
constexpr int kFrameOrder[8] = {6, 7, 2, 3, 8, 9, 10, 11};

void putBe32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

uint32_t getBe32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }

void setError(EthernetBlockError* error, EthernetBlockError e)
{
    if (error)
        *error = e;
}

}  // namespace

void ModuleEntry::Write(uint8_t* out) const
{
    // Entry bytes 0 and 1 are always zero; the frame does not carry them.
    out[0] = out[1] = 0;
    gw::PutBe16(out + 2, moduleId);
    putBe32(out + 4, slot);
    gw::PutBe16(out + 8, inputBase);
    gw::PutBe16(out + 10, outputBase);
}

ModuleEntry ModuleEntry::Read(const uint8_t* in)
{
    ModuleEntry e;
    e.moduleId = Be16(in + 2);
    e.slot = getBe32(in + 4);
    e.inputBase = Be16(in + 8);
    e.outputBase = Be16(in + 10);
    return e;
}

ModuleKind KindOfModuleId(uint16_t id)
{
    // For example, 1016 is an input module of 16, 3512 is an input-output module of 512, and 1003
    // matches no size, so it gives the default kind.
    static const int sizes[] = {1, 2, 4, 8, 16, 32, 64, 128, 256, 512};
    for (int base = 1; base <= 3; ++base) {
        for (int size : sizes) {
            if (id == base * 1000 + size) {
                // 1000 + size is an input module (kind 2), 2000 + size output (3), 3000 both (1).
                static const int kinds[] = {0, kModuleInput, kModuleOutput, kModuleInputOutput};
                return {kinds[base], size};
            }
        }
    }
    return {};
}

EthernetParamBlock::EthernetParamBlock(int modules)
{
    // The count is clamped to the range 0 to kMaxModules, and the image is sized for the clamped
    // count.
    if (modules < 0)
        modules = 0;
    if (modules > kMaxModules)
        modules = kMaxModules;
    m_bytes.assign(kHeaderSize + size_t(modules) * ModuleEntry::kSize, 0);
    putBe32(m_bytes.data() + 44, uint32_t(modules));
}

std::array<uint8_t, 4> EthernetParamBlock::address(int i) const
{
    std::array<uint8_t, 4> a{};
    // Five 4-byte addresses lie at offsets 16 to 35. An index outside 0 to 4 reads as zeros or is
    // ignored.
    if (i >= 0 && i < 5)
        std::memcpy(a.data(), m_bytes.data() + 16 + 4 * i, 4);
    return a;
}

void EthernetParamBlock::setAddress(int i, const std::array<uint8_t, 4>& a)
{
    if (i >= 0 && i < 5)
        std::memcpy(m_bytes.data() + 16 + 4 * i, a.data(), 4);
}

ModuleEntry EthernetParamBlock::module(int i) const
{
    // An index outside the modules gives a default entry; setModule ignores such an index.
    if (i < 0 || i >= moduleCount())
        return {};
    return ModuleEntry::Read(m_bytes.data() + kHeaderSize + size_t(i) * ModuleEntry::kSize);
}

void EthernetParamBlock::setModule(int i, const ModuleEntry& e)
{
    if (i >= 0 && i < moduleCount())
        e.Write(m_bytes.data() + kHeaderSize + size_t(i) * ModuleEntry::kSize);
}

void EthernetParamBlock::setDownloadHeader()
{
    putBe32(m_bytes.data(), 6);
    // The second word counts the bytes after the first two words, so it grows by 12 with each
    // module.
    putBe32(m_bytes.data() + 4, uint32_t(size() - 8));
}

std::optional<SlotProblem> EthernetParamBlock::FindSlotProblem() const
{
    // Holder is indexed by slot, and the range test just below keeps every index inside it.
    std::vector<int> holder(kMaxSlots, -1);  // module in each slot
    for (int i = 0; i < moduleCount(); ++i) {
        const uint32_t s = module(i).slot;
        // Slot 0 and slots from 512 up are rejected.
        if (s < 1 || s >= uint32_t(kMaxSlots))
            return SlotProblem{SlotProblem::Kind::OutsideTable, i, s};
        if (holder[s] >= 0)
            return SlotProblem{SlotProblem::Kind::Twice, i, s, holder[s]};
        holder[s] = i;
    }
    return std::nullopt;
}

Bytes PackEthernetFrame(const EthernetParamBlock& block, const std::array<uint8_t, 6>& mac)
{
    const int n = block.moduleCount();
    if (n < 0 || n > EthernetParamBlock::kMaxModules)
        return {};
    const auto& b = block.bytes();
    // The fixed part is 32 bytes plus 8 per module, so 3 modules give 56 bytes.
    Bytes payload(32 + 8 * size_t(n), 0);
    std::copy_n(b.begin() + 16, 24, payload.begin());  // frame bytes 3-26
    std::copy(mac.begin(), mac.end(), payload.begin() + 24);  // frame bytes 27-32
    payload[30] = b[15];                                // frame byte 33
    payload[31] = uint8_t(n);                           // frame byte 34
    for (int i = 0; i < n; ++i) {
        const uint8_t* e = b.data() + EthernetParamBlock::kHeaderSize + size_t(i) * ModuleEntry::kSize;
        uint8_t* f = payload.data() + 32 + 8 * size_t(i);
        for (int k = 0; k < 8; ++k)
            f[k] = e[kFrameOrder[k]];
    }
    return BuildLongFrame(GWCMD_WRITE_ETHERNET, payload.data(), payload.size(), SumRule::LengthZeroed);
}

bool UnpackEthernetReply(const Bytes& reply, EthernetParamBlock* block, EthernetBlockError* error,
                         SlotProblem* slotProblem)
{
    setError(error, EthernetBlockError::None);
    if (reply.empty() || reply[0] != GWCMD_READ_ETHERNET) {
        setError(error, EthernetBlockError::WrongCommand);
        return false;
    }
    // The image lies between the length word and the sum.
    if (reply.size() < 4) {
        setError(error, EthernetBlockError::ShortReply);
        return false;
    }
    return UnpackEthernetImage(reply.data() + 3, reply.size() - 4, block, error, slotProblem);
}

bool UnpackEthernetImage(const uint8_t* image, size_t size, EthernetParamBlock* block, EthernetBlockError* error,
                         SlotProblem* slotProblem)
{
    EthernetParamBlock b;
    if (!ReadEthernetImage(image, size, &b, error))
        return false;
    if (const auto problem = b.FindSlotProblem()) {
        setError(error, EthernetBlockError::BadSlot);
        if (slotProblem)
            *slotProblem = *problem;
        return false;
    }
    *block = std::move(b);
    return true;
}

bool ReadEthernetImage(const uint8_t* image, size_t size, EthernetParamBlock* block, EthernetBlockError* error)
{
    setError(error, EthernetBlockError::None);
    // Fixed part: frame bytes 3-34.
    if (!image || size < 32) {
        setError(error, EthernetBlockError::ShortReply);
        return false;
    }
    // The count comes from the image itself, so the image must hold 32 + 8n bytes: 2 modules need
    // 48, and any bytes beyond that are ignored.
    const int n = image[31];
    if (32 + 8 * size_t(n) > size) {
        setError(error, EthernetBlockError::ShortReply);
        return false;
    }
    // The block is built apart and moved into *block only on success, so a failure leaves the
    // caller's block as it was.
    EthernetParamBlock b(n);
    auto& bytes = b.mutableBytes();
    std::memcpy(bytes.data() + 16, image, 24);  // frame bytes 3-26
    bytes[15] = image[30];                      // frame byte 33
    for (int i = 0; i < n; ++i) {
        uint8_t* e = bytes.data() + EthernetParamBlock::kHeaderSize + size_t(i) * ModuleEntry::kSize;
        const uint8_t* f = image + 32 + 8 * size_t(i);  // frame byte 35 + 8i
        for (int k = 0; k < 8; ++k)
            e[kFrameOrder[k]] = f[k];
    }
    *block = std::move(b);
    return true;
}

}  // namespace gw
