/*
 * Builds the mapping pages' rows and address texts from the working scan list. ListedConnections
 * returns pointers into the entries, so the rows are valid only while those entries live.
 */
#include "mapping_rules.h"

#include <cstdio>

std::vector<ListedConnection> ListedConnections(ScanList list, bool input)
{
    std::vector<ListedConnection> rows;
    if (list == nullptr)
        return rows;
    for (int mac = 0; mac < kScanListSize; ++mac) {
        tagSCANNODEINFO* entry = list[mac];
        if (entry == nullptr)
            continue;
        for (int kind = kKindStrobe; kind <= kKindCos; ++kind) {
            const int index = ConnectionIndex(kind, input);
            // This is a reference, so the row's pointer edits the entry itself.
            IoConnection& c = entry->connections[index];
            // Connections of unused kinds or of zero length are skipped.
            if (ConnectionInUse(*entry, index) && c.length != 0)
                rows.push_back({mac, kind, &c});
        }
    }
    return rows;
}

const char* KindTypeText(int kind)
{
    switch (kind) {
    case kKindStrobe: return "Strobed";
    case kKindPoll: return "Polled";
    // Any kind other than strobe or poll maps to CosCy, and KindOfTypeText maps any unknown text
    // back to change of state, so the three kinds round-trip.
    default: return "CosCy";
    }
}

int KindOfTypeText(const std::string& text)
{
    if (text == "Strobed")
        return kKindStrobe;
    if (text == "Polled")
        return kKindPoll;
    return kKindCos;
}

const char* TablePrefix(bool input, uint8_t table)
{
    if (input)
        return table == 0 ? "I" : "MI";
    return table == 0 ? "O" : "MO";
}

std::string AddressText(const IoConnection& connection, bool input, int tableUnit)
{
    if (!connection.mapped)
        return "No";
    // A unit of 0 or less falls back to 2 bytes, which avoids a division by zero; start 7 with
    // unit 2 gives .3.1.
    const int unit = tableUnit > 0 ? tableUnit : 2;
    char text[48];
    std::snprintf(text, sizeof text, "%s:1.%d.%d", TablePrefix(input, connection.table), connection.start / unit,
                  connection.start % unit);
    return text;
}
