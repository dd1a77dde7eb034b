// Hand-built "*.chg" images for the file tests: each field appended with its own encoding,
// independently of the program's archive writer.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <initializer_list>

class Golden {
public:
    Golden& i32(int32_t v)
    {
        for (int k = 0; k < 4; ++k)
            m_b.append(char((uint32_t(v) >> (8 * k)) & 0xFF));
        return *this;
    }
    // A short archive string: one length byte, then the characters.
    Golden& str(const QByteArray& s)
    {
        m_b.append(char(s.size()));
        m_b.append(s);
        return *this;
    }
    Golden& strs(std::initializer_list<const char*> list)
    {
        for (const char* s : list)
            str(s);
        return *this;
    }
    // New-class tag FFFF, schema 1, name length, name.
    Golden& object(const char* name)
    {
        m_b.append("\xFF\xFF\x01\x00", 4);
        const QByteArray n(name);
        m_b.append(char(n.size()));
        m_b.append('\0');
        m_b.append(n);
        return *this;
    }
    Golden& raw(const QByteArray& b)
    {
        m_b.append(b);
        return *this;
    }
    QByteArray bytes() const { return m_b; }

private:
    QByteArray m_b;
};

// The block table part of FIELDBUS: 512 groups of (input base, output base, input size, output
// size, slot kind), then slot count, input block count, output block count. Rows given as
// {in base, out base, in size, out size, kind} for the first entries; the rest are zero.
struct BlockRow {
    int32_t inBase, outBase, inSize, outSize, kind;
};
inline Golden& blockTable(Golden& g, std::initializer_list<BlockRow> rows, int32_t slotRows, int32_t inCount,
                          int32_t outCount)
{
    int n = 0;
    for (const BlockRow& r : rows) {
        g.i32(r.inBase).i32(r.outBase).i32(r.inSize).i32(r.outSize).i32(r.kind);
        ++n;
    }
    for (; n < 512; ++n)
        g.i32(0).i32(0).i32(0).i32(0).i32(0);
    return g.i32(slotRows).i32(inCount).i32(outCount);
}

// A new configuration saved at once, for the given model flag.
inline QByteArray NewConfigurationFile(int32_t model)
{
    Golden g;
    g.i32(2000)                  // file version
        .i32(model)              // model flag
        .str("DeviceNet Scanner")  // role; no adapter block follows the scanner role
        .i32(0)                  // configuration variant
        .object("FIELDBUS")
        .strs({"DeviceNet",        // fieldbus type
               "0",                // reserved
               "0", "0",           // PROFINET input and output byte totals
               "Manually Assign",  // IP assignment mode
               "192.168.0.10", "255.255.255.0", "192.168.0.1",  // address, mask, gateway
               "0.0.0.0", "0.0.0.0"});                          // DNS1, DNS2
    blockTable(g, {}, 1, 0, 0);  // empty table: one (header) slot row, no blocks
    g.object("CONFIG")
        .strs({"250K",   // baud rate
               "250",    // explicit packet timeout
               "63",     // gateway node address
               "",       // reserved
               "20",     // network input timeout clear time
               "5",      // I/O scan time period
               "Clear",  // input data clear/hold
               "3"})     // command resend
        .i32(0)          // node count
        .i32(0);         // command count
    return g.bytes();
}

// A scanner configuration of the 200-series model with two nodes, commands of all four types
// (reserved texts, and a mnemonic with a byte above 0x7F) and four data blocks.
inline QByteArray FilledScannerFile()
{
    Golden g;
    g.i32(2000).i32(0).str("DeviceNet Scanner").i32(0);
    g.object("FIELDBUS")
        .strs({"DeviceNet", "0",
               "24", "12",  // input total 8 + 4 + 12, output total 4 + 8
               "Manually Assign", "10.1.2.3", "255.255.0.0", "10.1.0.1", "8.8.8.8", "8.8.4.4"});
    // Slots: 1 input 8 bytes; 2 input+output 4 bytes; 3 output 8 bytes; 4 input 12 bytes.
    // Input blocks 256/8, 264/4, 268/12; output blocks 256/4, 260/8.
    blockTable(g,
               {
                   {256, 256, 8, 4, 0},  // index 0: first blocks; kind of the header row
                   {264, 260, 4, 8, 2},  // index 1; slot 1 is an input slot
                   {268, 0, 12, 0, 1},   // index 2; slot 2 input+output
                   {0, 0, 0, 0, 3},      // slot 3 output
                   {0, 0, 0, 0, 2},      // slot 4 input
               },
               5, 3, 2);  // slot rows (header + 4), input blocks, output blocks
    g.object("CONFIG")
        .strs({"500K", "250", "0", "", "20", "5", "Hold", "3"})
        .i32(2)   // nodes
        .i32(4);  // commands
    g.strs({"5", "Node-5", "12", "Node-12"});
    // Per command: node address, type, mapping address, byte count, byte swap, reserved 1-3,
    // mnemonic, then the node index.
    g.strs({"5", "3", "0", "8", "No swap", "", "", "", "Temp \xB0" "C"}).i32(1);
    g.strs({"5", "4", "0", "4", "Two-byte swap", "", "", "", ""}).i32(1);
    g.strs({"12", "15", "8", "2", "No swap", "r1", "r2", "r3", ""}).i32(2);
    g.strs({"12", "16", "4", "4", "Four-byte swap", "", "", "", "Ventil"}).i32(2);
    return g.bytes();
}

// An adapter configuration: the six adapter settings follow the role, address first.
inline QByteArray AdapterFile()
{
    Golden g;
    g.i32(2000).i32(1).str("DeviceNet Adapter");
    g.strs({"7",       // DeviceNet address
            "500K",    // baud rate
            "16",      // input bytes
            "32",      // output bytes
            "Hold",    // input data clear/hold
            "Two-byte swap"});  // byte swapping
    g.i32(0);
    g.object("FIELDBUS").strs({"DeviceNet", "0", "0", "0", "DHCP", "192.168.0.10", "255.255.255.0", "192.168.0.1",
                              "0.0.0.0", "0.0.0.0"});
    blockTable(g, {}, 1, 0, 0);
    g.object("CONFIG").strs({"250K", "250", "63", "", "20", "5", "Clear", "3"}).i32(0).i32(0);
    return g.bytes();
}

// A file of the earlier form (version 1999): no role block.
inline QByteArray OldScannerFile()
{
    Golden g;
    g.i32(1999).i32(1).i32(0);
    g.object("FIELDBUS").strs({"DeviceNet", "0", "0", "0", "Static Configuration", "192.168.0.10", "255.255.255.0",
                              "192.168.0.1", "0.0.0.0", "0.0.0.0"});
    blockTable(g, {}, 1, 0, 0);
    g.object("CONFIG").strs({"125K", "250", "1", "", "20", "5", "Clear", "3"}).i32(1).i32(1);
    g.strs({"9", "Node-9"});
    g.strs({"9", "3", "0", "2", "No swap", "", "", "", ""}).i32(1);
    return g.bytes();
}
