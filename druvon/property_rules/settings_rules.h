// Rules of the node and gateway pages that need no window: the address typed for an IPv4 field,
// the command resends range, the next free MAC id for the address spin, the defaults a settings
// block gets when a page first shows it, and the adapter-mode dialog's lists.
#pragma once

#include "druvon/texts.h"
#include "records/gateway_settings.h"

#include <array>
#include <string>
#include <string_view>

// An IPv4 text: exactly three dots; the first three parts 1 to 3 digits, the last part not empty
// and all digits; every part at most 255.
bool IsIpv4Text(std::string_view text);

// The text a left IP, mask or gateway field keeps: the text itself when it is an IPv4 text other
// than "0.0.0.0", else the field's default.
std::string KeptIpText(const std::string& text, const std::string& fieldDefault);

// Command resends: the decimal value of the text within 2..254 (both pages, the range their
// message names).
inline constexpr int kMinResends = 2;
inline constexpr int kMaxResends = 254;
bool ResendsAccepted(const std::string& text);

// Texts the pages share: the MAC-id range message and the gateway's static-configuration caption.
inline constexpr int kTextAddressRange = druvon::texts::kMacAddressRange;
inline constexpr int kTextStaticConfiguration = druvon::texts::kStaticConfiguration;

// The MAC id the address spin moves to from position by delta (+1 up, -1 down): the first id in
// that direction, within 0..63, that no other node holds (ownMac counts as free). No such id, or
// a delta of 0: ownMac.
int StepFreeMac(const std::array<int, 64>& used, int ownMac, int position, int delta);

// The Modbus TCP settings a gateway gets before its first download or when its page first shows
// them: static 192.168.0.10/255.255.255.0, gateway 192.168.0.1, DNS 0.0.0.0, port 502, unit-id
// check "open" (its text as given), unit id 1.
void SetModbusTcpDefaults(tagModbusTCP& block, const std::string& unitIdCheckText);

// The adapter-mode dialog's polled sizes and baud rates.
inline constexpr std::array<const char*, 11> kPolledSizes = {"8",  "16", "32",  "48",  "64", "72",
                                                            "96", "112", "160", "192", "224"};
inline constexpr std::array<const char*, 3> kBaudTexts = {"125k", "250k", "500k"};
// Index of the text among the sizes, or -1.
int PolledSizeIndex(const std::string& text);
// Index of the text among the baud rates, or -1.
int BaudTextIndex(const std::string& text);
