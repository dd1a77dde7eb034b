// The Ethernet side of a gateway's configuration on the wire: the EthernetParamBlock byte buffer
// with its ModuleEntry list, its packing into the Ethernet-parameters write frame and its
// unpacking from the read-back reply or from the same image inside another report. What a
// program keeps in its records is mapped to and from this block by the program itself.
#pragma once

#include "gateway/byte_order.h"
#include "gateway/gateway_frame.h"

#include <array>
#include <cstdint>
#include <optional>

namespace gw {

// One PROFINET module, 12 bytes in the block: 0-1 zero, 2-3 module identifier, 4-7 slot number
// (32-bit), 8-9 input base address, 10-11 output base address; all big-endian.
struct ModuleEntry {
    static constexpr size_t kSize = 12;
    uint16_t moduleId = 0;
    uint32_t slot = 0;
    uint16_t inputBase = 0;
    uint16_t outputBase = 0;

    void Write(uint8_t* out) const;
    static ModuleEntry Read(const uint8_t* in);
    bool operator==(const ModuleEntry&) const = default;
};

// Kinds of a module, numbered as the data-block tables number the kinds of their slots.
enum : int {
    kModuleInputOutput = 1,
    kModuleInput = 2,
    kModuleOutput = 3,
};

// Module identifiers: 1000 + input size, 2000 + output size, 3000 + input size for a module with
// both, for the sizes 1, 2, 4, ... 512. Returns the kind (1..3) and the size, or kind 0.
struct ModuleKind {
    int kind = 0;
    int size = 0;
};
ModuleKind KindOfModuleId(uint16_t moduleId);

// A module whose slot cannot be taken: outside the table, or held by an earlier module.
struct SlotProblem {
    enum class Kind { OutsideTable, Twice } kind = Kind::OutsideTable;
    int module = 0;        // 0-based place of the module in the list
    uint32_t slot = 0;
    int firstModule = -1;  // Twice: the earlier module in that slot
};

class EthernetParamBlock {
public:
    static constexpr size_t kHeaderSize = 48;
    // The frame carries the module count in one byte.
    static constexpr int kMaxModules = 255;

    EthernetParamBlock() : m_bytes(kHeaderSize, 0) {}
    // An empty block with room for n modules (n clamped to 0..kMaxModules).
    explicit EthernetParamBlock(int modules);

    const std::vector<uint8_t>& bytes() const { return m_bytes; }
    std::vector<uint8_t>& mutableBytes() { return m_bytes; }
    size_t size() const { return m_bytes.size(); }

    int ipAssignment() const { return m_bytes[15]; }
    void setIpAssignment(uint8_t v) { m_bytes[15] = v; }
    // i: 0 IP address, 1 subnet mask, 2 gateway, 3 DNS1, 4 DNS2; network byte order.
    std::array<uint8_t, 4> address(int i) const;
    void setAddress(int i, const std::array<uint8_t, 4>& a);
    uint16_t inputTotal() const { return Be16(m_bytes.data() + 36); }
    uint16_t outputTotal() const { return Be16(m_bytes.data() + 38); }
    void setInputTotal(uint16_t v) { PutBe16(m_bytes.data() + 36, v); }
    void setOutputTotal(uint16_t v) { PutBe16(m_bytes.data() + 38, v); }
    int moduleCount() const { return int((size() - kHeaderSize) / ModuleEntry::kSize); }
    ModuleEntry module(int i) const;
    void setModule(int i, const ModuleEntry& e);
    // The builder's header: 00 00 00 06, then the block length minus 8.
    void setDownloadHeader();
    // The first module whose slot a data-block table cannot take: a slot outside 1..511 (the slots
    // a table has), or one that an earlier module holds already. The modules may come in any order.
    std::optional<SlotProblem> FindSlotProblem() const;
    bool SlotsValid() const { return !FindSlotProblem(); }

private:
    std::vector<uint8_t> m_bytes;
};

enum class EthernetBlockError {
    None,
    TooManyModules,  // more modules than the frame's count byte can carry
    BadTable,        // a slot table's counts lie outside its rows (found by the program's mapping)
    ShortReply,      // the reply ends before a field it claims
    WrongCommand,
    BadSlot,         // a slot number outside the table or given twice (SlotProblem)
};

// The GWCMD_WRITE_ETHERNET frame of a block: 36 + 8N bytes, summed with its length still zero.
// browsedMac fills frame bytes 27-32.
Bytes PackEthernetFrame(const EthernetParamBlock& block, const std::array<uint8_t, 6>& browsedMac);

// Unpacks a GWCMD_READ_ETHERNET reply (one whole frame, as the link read it). The reply is taken
// only when every module lies inside it and its slots are valid (SlotsValid); for BadSlot,
// *slotProblem (when given) tells which module and slot.
bool UnpackEthernetReply(const Bytes& reply, EthernetParamBlock* block, EthernetBlockError* error = nullptr,
                         SlotProblem* slotProblem = nullptr);
// The same layout from its byte 3 on (addresses, totals, MAC bytes, IP assignment, count, module
// records), as other reports of the gateway carry it: size is the number of image bytes at hand.
// Same checks as the reply.
bool UnpackEthernetImage(const uint8_t* image, size_t size, EthernetParamBlock* block,
                         EthernetBlockError* error = nullptr, SlotProblem* slotProblem = nullptr);
// The image as it stands, its slots unchecked (a reader that files module by module judges each
// slot itself): false (ShortReply) only when the fixed part or a module lies past size.
bool ReadEthernetImage(const uint8_t* image, size_t size, EthernetParamBlock* block,
                       EthernetBlockError* error = nullptr);

}  // namespace gw
