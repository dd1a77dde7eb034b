/*
 * Packs node-table entries (one per node address, four command types each) into write frames that
 * end in a sum at byte 229, and unpacks read replies. BuildNodeTablePages groups the
 * configuration's nodes into pages of kEntries. It fills each entry from the commands whose node
 * address text matches. NodeTablePage::Frame serializes a page through NodeTableEntry::Write and
 * appends the sum. ReadNodeTablePage checks a reply and parses entries with NodeTableEntry::Read
 * until it meets an entry with no command. CommandsOfEntry turns an entry back into configuration
 * commands.
 */
#include "node_table_page.h"

#include "platform/texts.h"

#include <algorithm>

namespace gw {
namespace {

// The order of this array defines the type index t, which selects both the command slot and the
// pair of swap bits.
const char* const kTypeTexts[NodeTableEntry::kTypes] = {kTypePollInput, kTypePollOutput, kTypeCosInput, kTypeCosOutput};

int swapCode(const QByteArray& text)
{
    if (text == "Two-byte swap")
        return 1;
    if (text == "Four-byte swap")
        return 2;
    // An unknown or empty text means no swap.
    return 0;
}

const char* swapText(int code)
{
    switch (code) {
    case 0: return "No swap";
    case 1: return "Two-byte swap";
    // Any code other than 0 or 1, 3 included, reads as four-byte swap.
    default: return "Four-byte swap";
    }
}

}  // namespace

int NodeTableEntry::TypeIndex(const QByteArray& type)
{
    for (int i = 0; i < kTypes; ++i) {
        if (type == kTypeTexts[i])
            return i;
    }
    // -1 marks a type text that is not in the table; BuildNodeTablePages skips such commands.
    return -1;
}

const char* NodeTableEntry::TypeText(int index)
{
    return index >= 0 && index < kTypes ? kTypeTexts[index] : "";
}

// An entry counts as empty when all four counts are 0; its mapping and swap bits are not looked
// at.
bool NodeTableEntry::HasNoCommand() const
{
    for (const Command& c : commands) {
        if (c.count != 0)
            return false;
    }
    return true;
}

void NodeTableEntry::Write(uint8_t* out) const
{
    // Layout of bytes 0 to 13: the address, then for each type t a count at 1+3t and a big-endian
    // mapping at 2+3t and 3+3t, then the swap bits at 13. Example: type 2 with mapping 0x1234
    // writes 0x12 at byte 8 and 0x34 at byte 9.
    out[0] = address;
    for (int t = 0; t < kTypes; ++t) {
        out[1 + 3 * t] = commands[size_t(t)].count;
        out[2 + 3 * t] = uint8_t(commands[size_t(t)].mapping >> 8);
        out[3 + 3 * t] = uint8_t(commands[size_t(t)].mapping);
    }
    out[13] = swapBits;
}

NodeTableEntry NodeTableEntry::Read(const uint8_t* in)
{
    NodeTableEntry e;
    e.address = in[0];
    for (int t = 0; t < kTypes; ++t) {
        e.commands[size_t(t)].count = in[1 + 3 * t];
        e.commands[size_t(t)].mapping = uint16_t((in[2 + 3 * t] << 8) | in[3 + 3 * t]);
    }
    e.swapBits = in[13];
    return e;
}

Bytes NodeTablePage::Frame() const
{
    Bytes f(kSize, 0);
    f[0] = GWCMD_WRITE_NODE_PAGE;
    f[1] = 0x00;
    f[2] = 0xE2;
    f[3] = 0x04;
    f[4] = page;
    for (int i = 0; i < kEntries; ++i)
        entries[size_t(i)].Write(f.data() + 5 + NodeTableEntry::kSize * size_t(i));
    // The sum covers bytes 0 to 228.
    f[229] = Sum8(f.data(), 229);
    return f;
}

std::vector<NodeTablePage> BuildNodeTablePages(const CONFIG& c)
{
    std::vector<NodeTablePage> pages;
    // Negative counts become 0, which gives no pages, and oversized counts are cut to the array
    // maximum.
    const int nodes = std::clamp(c.nodeCount, 0, CONFIG::kMaxNodes);
    const int commands = std::clamp(c.commandCount, 0, CONFIG::kMaxCommands);
    // This is a ceiling division. Example: with 16 entries per page, 17 nodes give 2 pages and 0
    // nodes give none.
    const int p = (nodes + NodeTablePage::kEntries - 1) / NodeTablePage::kEntries;
    for (int page = 1; page <= p; ++page) {
        NodeTablePage pg;
        pg.page = uint8_t(page);
        const int first = NodeTablePage::kEntries * (page - 1);
        // Unused entries of the last page keep their default values.
        for (int k = first; k < std::min(first + NodeTablePage::kEntries, nodes); ++k) {
            NodeTableEntry& e = pg.entries[size_t(k - first)];
            const NodeEntry& node = c.nodes[size_t(k)];
            for (int i = 0; i < commands; ++i) {
                const INSTRUCTION& cmd = c.commands[size_t(i)];
                const int t = NodeTableEntry::TypeIndex(cmd.type);
                // Commands are matched to nodes by comparing address texts, so "5" and "05" do not
                // match. A node with no matching command keeps a default entry.
                if (cmd.nodeAddress != node.address || t < 0)
                    continue;
                e.address = uint8_t(plat::NumberOfText(node.address));
                e.commands[size_t(t)].count = uint8_t(plat::NumberOfText(cmd.byteCount));
                e.commands[size_t(t)].mapping = uint16_t(plat::NumberOfText(cmd.mappingAddress));
                // Each type owns two swap bits, from bits 7-6 for type 0 down to bits 1-0 for type
                // 3. Example: a two-byte swap on type 1 sets bit 4. A second command of the same
                // type for the same node replaces the count and mapping, but its swap bits are
                // ORed in.
                e.swapBits |= uint8_t(swapCode(cmd.byteSwap) << (6 - 2 * t));
            }
        }
        pages.push_back(pg);
    }
    return pages;
}

Bytes BuildReadNodePageRequest(int pages, int page)
{
    const uint8_t body[2] = {uint8_t(pages), uint8_t(page)};
    // Both values are cut to their low byte.
    return BuildShortFrame(GWCMD_READ_NODE_PAGE, body, 2);
}

bool ReadNodeTablePage(const Bytes& reply, std::vector<NodeTableEntry>* entries, NodePageError* error)
{
    // The list is cleared first, so a rejected reply leaves no entries.
    entries->clear();
    auto fail = [&](NodePageError e) {
        if (error)
            *error = e;
        return false;
    };
    if (error)
        *error = NodePageError::None;
    if (reply.empty() || reply[0] != GWCMD_READ_NODE_PAGE)
        return fail(NodePageError::WrongCommand);
    if (reply.size() < 5)
        return fail(NodePageError::ShortReply);
    // The header can be read only once the reply has at least 5 bytes. The total it declares must
    // then equal the received size exactly.
    const size_t total = TotalFromHeader(FrameForm::Long, reply.data());
    if (total != reply.size())
        return fail(NodePageError::BadLength);
    // The entries end before the sum.
    for (size_t at = 5; at + NodeTableEntry::kSize <= total - 1 && entries->size() < size_t(NodeTablePage::kEntries);
         at += NodeTableEntry::kSize) {
        const NodeTableEntry e = NodeTableEntry::Read(reply.data() + at);
        // The first entry without a command ends the list, so any entries after it are not
        // returned.
        if (e.HasNoCommand())
            break;
        entries->push_back(e);
    }
    return true;
}

std::vector<INSTRUCTION> CommandsOfEntry(const NodeTableEntry& e)
{
    std::vector<INSTRUCTION> out;
    for (int t = 0; t < NodeTableEntry::kTypes; ++t) {
        const auto& c = e.commands[size_t(t)];
        // A type with a count of 0 gives no command, so an entry yields between zero and four
        // commands.
        if (c.count == 0)
            continue;
        INSTRUCTION in;
        in.nodeAddress = QByteArray::number(e.address);
        in.type = NodeTableEntry::TypeText(t);
        in.byteCount = QByteArray::number(c.count);
        in.mappingAddress = QByteArray::number(c.mapping);
        in.byteSwap = swapText(e.swap(t));
        out.push_back(in);
    }
    return out;
}

}  // namespace gw
