// A gateway's settings blocks: its Ethernet/PROFINET side with the PROFINET data blocks, its
// DeviceNet scanner, its Modbus TCP side and its settings as a DeviceNet adapter. Texts are raw
// 8-bit bytes.
#pragma once

#include "profinet_block_table.h"

#include <cstdint>
#include <string>

// The gateway's Ethernet/PROFINET side: address settings and the PROFINET data blocks.
struct tagPROFIBUS {
    int32_t valid = 0;  // 1 once the block holds settings
    int32_t spare = 0;  // kept and stored, not interpreted
    int32_t ipAssignment = 0;  // 0 manual, 1 DHCP
    std::string ipAddress;
    std::string subnetMask;
    std::string gateway;
    std::string dns1;
    std::string dns2;
    std::string inputBytes;   // input byte total, decimal
    std::string outputBytes;  // output byte total, decimal
    ProfinetBlockTable blocks;  // what the data-block dialog edits
};

// The gateway's DeviceNet scanner settings.
struct tagDeviceNet {
    int32_t valid = 0;
    std::string protocol;
    int32_t baudRate = 0;  // 0 125k, 1 250k, 2 500k
    std::string nodeAddress;  // the gateway's own MAC id, decimal
    std::string explicitPacketTimeout;
    std::string inputClearTime;  // network input timeout clear time
    std::string scanPeriod;      // I/O scan period
    int32_t inputHold = 0;       // 1 hold, 0 clear
    std::string commandResends;
};

// The Modbus TCP gateway's Ethernet settings.
struct tagModbusTCP {
    int32_t valid = 0;
    int32_t spare = 0;
    int32_t ipAssignment = 0;  // 0 static, 1 DHCP
    std::string ipAddress;
    std::string subnetMask;
    std::string gateway;
    std::string dns1;
    std::string dns2;
    std::string port;
    std::string unitIdCheck;
    std::string unitId;
};

// The gateway's settings as a DeviceNet adapter.
struct tagDeviceNetSlave {
    int32_t valid = 0;
    int32_t slaveMode = 0;  // 1 the gateway runs as a DeviceNet slave
    std::string nodeAddress;  // decimal 0..63
    std::string baudRate;
    std::string inputBytes;
    std::string outputBytes;
};

inline void CopyDeviceNetSettings(tagDeviceNet& destination, const tagDeviceNet& source)
{
    destination = source;
}

inline void CopyProfibusSettings(tagPROFIBUS& destination, const tagPROFIBUS& source)
{
    destination = source;
}
