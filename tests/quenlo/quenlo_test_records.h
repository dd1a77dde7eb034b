// Records and frames the link library's tests share: the command and parameters of a golden
// plaintext, and a gateway's PROFINET side with three data blocks in slots 1 to 3 (8 bytes in and
// out, 4 bytes in at 8, 16 bytes out at 8).
#pragma once

#include "quenlo/api/quenlo_records.h"

#include <cstdint>
#include <vector>

namespace quenlotest {

// The PL bytes after the PL field of a plaintext.
inline std::vector<uint8_t> BodyOf(const std::vector<uint8_t>& plain)
{
    const size_t pl = (size_t(plain[0]) << 8) | plain[1];
    return std::vector<uint8_t>(plain.begin() + 2, plain.begin() + 2 + long(pl));
}

inline tagPROFIBUS ThreeBlockProfinet()
{
    tagPROFIBUS p;
    p.ipAddress = "192.168.0.20";
    p.subnetMask = "255.255.255.0";
    p.gateway = "192.168.0.1";
    p.dns1 = "0.0.0.0";
    p.dns2 = "0.0.0.0";
    p.inputBytes = "12";
    p.outputBytes = "24";
    ProfinetBlockTable& t = p.blocks;
    t.nSlotCount = 4;
    t.SlotModuleType[1] = kSlotInputOutput;
    t.SlotModuleType[2] = kSlotInput;
    t.SlotModuleType[3] = kSlotOutput;
    t.InputBlockBytes[0] = 8;
    t.InputBlockBytes[1] = 4;
    t.InputBlockBase[1] = 8;
    t.OutputBlockBytes[0] = 8;
    t.OutputBlockBytes[1] = 16;
    t.OutputBlockBase[1] = 8;
    return p;
}

// Scanner settings: 500k, scan period 5, explicit timeout 15, clear time 20, node 0, input hold.
inline tagDeviceNet ScannerSettings()
{
    tagDeviceNet d;
    d.valid = 1;
    d.baudRate = 2;
    d.scanPeriod = "5";
    d.explicitPacketTimeout = "15";
    d.inputClearTime = "20";
    d.nodeAddress = "0";
    d.inputHold = 1;
    d.commandResends = "3";
    return d;
}

// Modbus TCP settings: 192.168.1.20/24, gateway .1, DNS 8.8.8.8 and 8.8.4.4, static.
inline tagModbusTCP ModbusTcpSettings()
{
    tagModbusTCP m;
    m.ipAssignment = 0;
    m.ipAddress = "192.168.1.20";
    m.subnetMask = "255.255.255.0";
    m.gateway = "192.168.1.1";
    m.dns1 = "8.8.8.8";
    m.dns2 = "8.8.4.4";
    return m;
}

// Every address of the golden network's browse in order (gateway at 0, slaves at 3, 5 and 9)
// and the end: "N0 E1 E2 N3 ... D".
inline std::string GoldenBrowseTrace()
{
    std::string s;
    for (int mac = 0; mac < 64; ++mac) {
        const bool node = mac == 0 || mac == 3 || mac == 5 || mac == 9;
        s += (mac ? " " : "") + std::string(node ? "N" : "E") + std::to_string(mac);
    }
    return s + " D";
}

}  // namespace quenlotest
