/*
 * Packs and unpacks the scanner's node-table pages. NodeTableEntry::Write and Read map one 14-byte
 * record, NodeTablePage::Frame lays 16 records into the write frame, BuildReadNodePageRequest asks
 * for one page, and ReadNodeTablePage walks the reply, keeping only the entries that are not
 * empty.
 */
#include "node_table_page.h"

#include "gateway/byte_order.h"

namespace gw {

void NodeTableEntry::Write(uint8_t* out) const
{
    out[0] = address;
    // Type t takes bytes 1+3t to 3+3t, a count and then a big-endian mapping; t = 3 ends at byte
    // 12, which leaves byte 13 for the swap bits.
    for (int t = 0; t < kTypes; ++t) {
        out[1 + 3 * t] = commands[size_t(t)].count;
        PutBe16(out + 2 + 3 * t, commands[size_t(t)].mapping);
    }
    out[13] = swapBits;
}

NodeTableEntry NodeTableEntry::Read(const uint8_t* in)
{
    NodeTableEntry e;
    e.address = in[0];
    for (int t = 0; t < kTypes; ++t) {
        e.commands[size_t(t)].count = in[1 + 3 * t];
        e.commands[size_t(t)].mapping = Be16(in + 2 + 3 * t);
    }
    e.swapBits = in[13];
    return e;
}

Bytes NodeTablePage::Frame() const
{
    Bytes f(kSize, 0);
    f[0] = GWCMD_WRITE_NODE_PAGE;
    f[1] = 0x00;
    // The long-form length word 00 E2 is 226, and 226 + 4 = 230 = kSize: a 5-byte head plus 16 x
    // 14 entry bytes gives 229, so byte 229 holds the sum.
    f[2] = 0xE2;
    f[3] = 0x04;
    f[4] = page;
    for (int i = 0; i < kEntries; ++i)
        entries[size_t(i)].Write(f.data() + 5 + NodeTableEntry::kSize * size_t(i));
    f[229] = Sum8(f.data(), 229);
    return f;
}

Bytes BuildReadNodePageRequest(int pages, int page)
{
    // Both numbers are cut to one byte each.
    const uint8_t body[2] = {uint8_t(pages), uint8_t(page)};
    return BuildShortFrame(GWCMD_READ_NODE_PAGE, body, 2);
}

bool ReadNodeTablePage(const Bytes& reply, std::vector<NodeTableEntry>* entries, NodePageError* error)
{
    entries->clear();
    auto fail = [&](NodePageError e) {
        if (error)
            *error = e;
        return false;
    };
    if (error)
        *error = NodePageError::None;
    // The command is checked before the size, so an empty reply counts as WrongCommand.
    if (reply.empty() || reply[0] != GWCMD_READ_NODE_PAGE)
        return fail(NodePageError::WrongCommand);
    if (reply.size() < 5)
        return fail(NodePageError::ShortReply);
    // The length field must match the bytes read exactly; a full page of 230 bytes carries 226.
    const size_t total = TotalFromHeader(FrameForm::Long, reply.data());
    if (total != reply.size())
        return fail(NodePageError::BadLength);
    // The entries end before the sum.
    const size_t places = 5 + NodeTableEntry::kSize * size_t(NodeTablePage::kEntries);
    // The test at + 14 <= total - 1 keeps every entry clear of the sum byte, and at < places stops
    // after 16. With total 230, at runs 5, 19 ... 215, and 215 + 14 = 229, so all 16 are read.
    for (size_t at = 5; at + NodeTableEntry::kSize <= total - 1 && at < places; at += NodeTableEntry::kSize) {
        const NodeTableEntry e = NodeTableEntry::Read(reply.data() + at);
        // An all-zero entry holds no node; a node without commands still carries its address.
        if (e == NodeTableEntry{})
            continue;
        entries->push_back(e);
    }
    return true;
}

}  // namespace gw
