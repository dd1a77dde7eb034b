/*
 * Holds the state of one device selection. LoadAdapters fills adapterNames from a lister,
 * BeginDeviceTable and RecordFoundDevice build the rows of a search, and TakeQuery keeps the
 * result of an information query. MakeUniqueStationNameFor draws a temporary name through
 * MakeTemporaryStationName, using the object's Mersenne Twister and the kept station names as the
 * in-use test. LocalAddressOf looks up an adapter anew on each call.
 */
#include "device_selection.h"

namespace gw {
namespace {

std::string nameBase(const std::string& deviceName, const std::string& fallbackBase)
{
    const std::string fallback = fallbackBase + '-';
    // The limit of 11 keeps the base, with its added "-", at 12 characters or fewer; for example,
    // "gateway" gives "gateway-".
    if (deviceName.empty() || deviceName.size() > 11)
        return fallback;
    for (char c : deviceName) {
        if (!IsStationNameCharacter(uint8_t(c)))
            return fallback;
    }
    const size_t dash = deviceName.rfind('-');
    std::string base = dash == std::string::npos ? deviceName : deviceName.substr(0, dash + 1);
    base += '-';
    // A station name never begins with "-".
    return base[0] == '-' ? fallback : base;
}

void drawSuffix(std::string* name, size_t baseLength, const std::function<uint32_t()>& draw)
{
    // Cutting back to the base drops any earlier suffix, so a redraw replaces the suffix rather
    // than adding to it.
    name->resize(baseLength);
    for (int i = 0; i < 8; ++i) {
        // Letters twice as likely as digits.
        if (draw() % 3 < 2)
            name->push_back(char('a' + draw() % 26));
        else
            name->push_back(char('0' + draw() % 10));
    }
}

}  // namespace

DeviceSelection::DeviceSelection() : m_random(std::random_device{}()) {}

bool DeviceSelection::LoadAdapters(std::vector<plat::NetAdapter>* adapters, std::string* error)
{
    // The names are emptied before the listing, so a failed listing leaves no names from an
    // earlier one.
    for (std::string& name : adapterNames)
        name.clear();
    adapters->clear();
    const bool ok = adapterLister ? adapterLister(adapters, error)
                                  : plat::ListEthernetAdapters(adapters, error, size_t(kAdapterSlots));
    if (!ok) {
        // A lister that fails after partly filling the list leaves nothing behind.
        adapters->clear();
        return false;
    }
    // The cut keeps every index below kAdapterSlots, so the copy into adapterNames stays in range.
    if (adapters->size() > size_t(kAdapterSlots))
        adapters->resize(size_t(kAdapterSlots));
    for (size_t i = 0; i < adapters->size(); ++i)
        adapterNames[i] = (*adapters)[i].name;
    return true;
}

void DeviceSelection::BeginDeviceTable()
{
    foundDevices = 0;
}

int DeviceSelection::RecordFoundDevice(const dcp::FoundDevice& d)
{
    if (foundDevices < 0 || foundDevices >= kMaxFoundDevices)
        return -1;
    const int row = foundDevices++;
    listed[size_t(row)] = {d.response.mac, d.adapter, d.response.ip, d.response.mask, d.response.gateway};
    // A row is below 100, which fits the 300 name slots; slots past the current rows keep names
    // from earlier searches.
    stationNames[size_t(row)] = d.response.stationName;
    return row;
}

int DeviceSelection::ValidRow(int row) const
{
    return row >= 0 && row < foundDevices && row < kMaxFoundDevices ? row : -1;
}

void DeviceSelection::TakeQuery(const DeviceModeResult& result)
{
    lastQuery = result;
    if (result.status != QueryStatus::Ok)
        return;
    deviceScannerMode = result.scannerMode ? 1 : 0;
    firmwareMajor = result.firmwareMajor;
}

std::string DeviceSelection::MakeUniqueStationNameFor(const std::string& deviceName, const std::string& fallbackBase)
{
    originalStationName = deviceName;
    auto taken = [this](const std::string& name) {
        // All 300 slots are compared, empty ones included. A drawn name is never empty, so empty
        // slots never match.
        for (const std::string& n : stationNames) {
            if (n == name)
                return true;
        }
        return false;
    };
    int retries = 0;
    const std::string name =
        MakeTemporaryStationName(originalStationName, fallbackBase, taken, [this] { return uint32_t(m_random()); }, &retries);
    nameRetry = retries;
    return name;
}

std::string MakeTemporaryStationName(const std::string& deviceName, const std::string& fallbackBase,
                                     const std::function<bool(const std::string&)>& taken,
                                     const std::function<uint32_t()>& draw, int* retries)
{
    std::string name = nameBase(deviceName, fallbackBase);
    const size_t baseLength = name.size();
    drawSuffix(&name, baseLength, draw);
    int count = 0;
    // With no taken function, the first draw is kept. After 200 redraws, the last name is returned
    // whether or not it is taken.
    while (taken && taken(name) && count < 200) {
        ++count;
        drawSuffix(&name, baseLength, draw);
    }
    if (retries)
        *retries = count;
    return name;
}

bool IsStationNameCharacter(unsigned ch)
{
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '-';
}

bool LocalAddressOf(const std::string& adapter, plat::NetAdapter* out)
{
    if (adapter.empty())
        return false;
    std::vector<plat::NetAdapter> list;
    std::string error;
    if (!plat::ListEthernetAdapters(&list, &error))
        return false;
    // The first adapter with a matching name decides the result; one whose MAC equals a
    // default-constructed MacAddress gives false.
    for (const plat::NetAdapter& a : list) {
        if (a.name != adapter)
            continue;
        if (a.mac == plat::MacAddress{})
            return false;
        *out = a;
        return true;
    }
    return false;
}

}  // namespace gw
