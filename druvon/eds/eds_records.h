// What the EDS parser makes of an electronic data sheet: tokens, the error record, the records of
// the [File], [Device] and [IO_Info] sections, and the parameters with their typed values,
// enumerations and groups. Texts are raw 8-bit bytes as the file holds them.
#pragma once

#include "records/node_identity.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// ---- Tokens and errors ----

enum EdsTokenKind : int16_t {
    kEdsWord = 0,
    kEdsString = 1,
    kEdsSeparator = 2,  // one of "," ";" "="
};

struct EdsToken {
    int16_t kind = kEdsWord;
    int32_t line = 0;  // the line on which the token ended
    std::string text;
};

struct EdsParseError {
    std::string message;
    int32_t line = 0;
};

// ---- A typed value, as the parameter editors hold it ----

// The kind codes are those of an OLE VARIANT's type, which the stored values follow.
enum EdsValueKind : uint16_t {
    kEdsEmpty = 0,
    kEdsInt16 = 2,
    kEdsInt32 = 3,
    kEdsFloat = 4,
    kEdsDouble = 5,
    kEdsBool = 11,
    kEdsInt8 = 16,
    kEdsUInt8 = 17,
    kEdsUInt16 = 18,
    kEdsUInt32 = 19,
    kEdsInt64 = 20,   // only the low 32 bits are kept
    kEdsUInt64 = 21,  // only the low 32 bits are kept
};

// A kind and an 8-byte payload; the payload is read and written at the width the kind uses.
struct EdsValue {
    uint16_t kind = kEdsEmpty;
    uint8_t payload[8] = {};

    template <typename T>
    T As() const
    {
        static_assert(sizeof(T) <= sizeof payload);
        T v;
        std::memcpy(&v, payload, sizeof v);
        return v;
    }
    template <typename T>
    void Set(uint16_t newKind, T v)
    {
        static_assert(sizeof(T) <= sizeof payload);
        kind = newKind;
        std::memset(payload, 0, sizeof payload);
        std::memcpy(payload, &v, sizeof v);
    }
};

// ---- [File] ----

struct EdsDate {
    int32_t year = 0;
    int32_t month = 0;
    int32_t day = 0;
};

struct EdsTime {
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t second = 0;
};

struct EdsFileInfo {
    std::string description;
    EdsDate creationDate;
    EdsTime creationTime;
    EdsDate modificationDate;
    EdsTime modificationTime;
    int32_t majorRevision = 0;
    int32_t minorRevision = 0;
};

// ---- [Device] ----

struct EdsDeviceInfo {
    NodeIdentity identity;          // names cut to 39 characters
    std::string vendorName;
    std::string productTypeText;
};

// ---- [IO_Info] ----

struct EdsIoEntry {
    int32_t size = 0;             // bytes
    int32_t significantBits = 0;
    uint16_t connectionBits = 0;
    std::string name;
    int32_t pathSize = 0;         // bytes in path; 0 or less: no path
    std::vector<uint8_t> path;
    std::string help;
    int32_t number = 0;           // n of Input<n> / Output<n>
};

// The four I/O connection types in the order the records keep them.
enum EdsConnectionType { kEdsPoll = 0, kEdsStrobe = 1, kEdsChangeOfState = 2, kEdsCyclic = 3 };

struct EdsConnectionInfo {
    uint16_t connectionBits = 0;
    int32_t defaultInput = 1;     // number of its Input<n>
    int32_t defaultOutput = 1;    // number of its Output<n>
    const EdsIoEntry* inputEntry = nullptr;   // into EdsIoInfo::inputs
    const EdsIoEntry* outputEntry = nullptr;  // into EdsIoInfo::outputs
    uint8_t present = 0;
};

struct EdsIoInfo {
    // Bit 0 poll, bit 1 strobe, bit 2 change of state, bit 3 cyclic.
    uint16_t defaultConnections = 0;
    std::array<EdsConnectionInfo, 4> connections;  // by EdsConnectionType
    std::vector<std::unique_ptr<EdsIoEntry>> inputs;
    std::vector<std::unique_ptr<EdsIoEntry>> outputs;
};

// ---- [ParamClass], [Params], [EnumPar], [Groups] ----

struct EdsEnumEntry {
    std::string text;
    EdsValue value;
};

struct EdsParam {
    int32_t reserved = 0;
    int32_t linkPathSize = 0;
    std::vector<uint8_t> linkPath;
    int32_t descriptor = 0;
    int32_t dataType = 0;
    int32_t dataSize = 1;
    std::string name;
    std::string units;
    std::string help;
    EdsValue minimum;         // empty until the entry gives one
    EdsValue maximum;
    EdsValue defaultValue;
    EdsValue currentValue;    // a copy of the default, made when the default is read
    int32_t scalingMultiplier = 0;
    int32_t scalingDivisor = 0;
    int32_t scalingBase = 0;
    int32_t scalingOffset = 0;
    int32_t multiplierLink = 0;
    int32_t divisorLink = 0;
    int32_t baseLink = 0;
    int32_t offsetLink = 0;
    int32_t decimalPrecision = 0;
    int32_t readOnly = 0;     // descriptor bit 0x10
    std::vector<EdsEnumEntry> enumEntries;
    int32_t number = 0;       // n of Param<n>
    int32_t enumDefault = 0;  // with descriptor bit 0x02, for the boolean and 8-bit types
};

struct EdsGroup {
    std::string name;
    int32_t memberCount = 0;
    std::vector<int32_t> members;  // parameter numbers
    int32_t number = 0;            // n of Group<n>
};

struct EdsParamClass {
    int32_t maxInst = 0;
    int32_t descriptor = 0;
    int32_t cfgAssembly = 0;
    std::vector<std::unique_ptr<EdsParam>> params;
    std::vector<std::unique_ptr<EdsGroup>> groups;
};
