/*
 * Checks and defaults for the node and gateway pages that keep no state. Each function works only
 * on its arguments and on the size and baud tables from the header, so the pages can call them in
 * any order.
 */
#include "settings_rules.h"

#include "platform/core/texts.h"

#include <algorithm>

bool IsIpv4Text(std::string_view text)
{
    // Checking for exactly three dots first means the loop can cut the first three parts at a dot
    // and the last at the end, and never fails to find a dot.
    if (std::count(text.begin(), text.end(), '.') != 3)
        return false;
    size_t begin = 0;
    for (int part = 0; part < 4; ++part) {
        const size_t end = part < 3 ? text.find('.', begin) : text.size();
        const std::string_view p = text.substr(begin, end - begin);
        if (p.empty() || (part < 3 && p.size() > 3))
            return false;
        long long value = 0;
        for (char c : p) {
            if (c < '0' || c > '9')
                return false;
            // The cap at 1000 stops a long last part from overflowing and still fails the 255
            // test: "1.2.3.99999999999999999999" stops at 1000 and is refused.
            value = std::min(value * 10 + (c - '0'), 1000LL);
        }
        if (value > 255)
            return false;
        begin = end + 1;
    }
    return true;
}

std::string KeptIpText(const std::string& text, const std::string& fieldDefault)
{
    if (!IsIpv4Text(text) || text == "0.0.0.0")
        return fieldDefault;
    return text;
}

bool ResendsAccepted(const std::string& text)
{
    const int value = plat::NumberOfText(QByteArray::fromStdString(text));
    return value >= kMinResends && value <= kMaxResends;
}

int StepFreeMac(const std::array<int, 64>& used, int ownMac, int position, int delta)
{
    if (delta == 0)
        return ownMac;
    const auto isFree = [&](int mac) { return mac == ownMac || used[size_t(mac)] == 0; };
    const int step = delta > 0 ? 1 : -1;
    // Clamping lets a position outside 0..63 still search: position 70 with delta -1 starts at 63,
    // and position -5 with delta +1 starts at 0. Position 63 with +1 tries 64, leaves the loop and
    // returns ownMac.
    for (int mac = std::clamp(position, -1, 64) + step; mac >= 0 && mac < 64; mac += step)
        if (isFree(mac))
            return mac;
    return ownMac;
}

void SetModbusTcpDefaults(tagModbusTCP& block, const std::string& unitIdCheckText)
{
    block.valid = 1;
    block.spare = 0;
    block.ipAssignment = 0;
    block.ipAddress = std::string("192.168.0.10");
    block.subnetMask = std::string("255.255.255.0");
    block.gateway = std::string("192.168.0.1");
    block.dns1 = std::string("0.0.0.0");
    block.dns2 = std::string("0.0.0.0");
    block.port = std::string("502");
    block.unitIdCheck = unitIdCheckText;
    block.unitId = std::string("1");
}

int PolledSizeIndex(const std::string& text)
{
    // The match is exact, so "08" or " 8" gives -1.
    for (size_t i = 0; i < kPolledSizes.size(); ++i)
        if (text == kPolledSizes[i])
            return int(i);
    return -1;
}

int BaudTextIndex(const std::string& text)
{
    for (size_t i = 0; i < kBaudTexts.size(); ++i)
        if (text == kBaudTexts[i])
            return int(i);
    return -1;
}
